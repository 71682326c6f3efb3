// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "phone/PhoneLibrary.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvit::test {

// A phone access library whose answers a test sets. Its file system is a map
// from phone path to bytes; every call is logged.
class ScriptedPhone : public phone::PhoneLibrary {
  public:
    std::int32_t status = 1;          // what getStatus answers
    std::int32_t freeSpace = 1800000; // what volumeInfo answers
    std::set<std::string> failCreate; // phone paths whose createFile fails
    std::set<std::string> failWrite;  // phone paths whose writeFile fails
    std::set<std::string> failDelete; // phone paths whose deleteFile fails
    // As over USB when the phone does not answer the search: the delete of a
    // missing name, and of these paths, is refused without saying whether the
    // phone holds the name.
    bool cannotTellMissing = false;
    std::set<std::string> refuseDelete;
    std::map<std::string, std::string> files; // the phone's files
    std::vector<std::string> calls;           // "File_Create /a/l_p0 0", "File_Write 12", ...
    // Runs after a call has been logged, with its log line; lets a test
    // unplug the phone at a chosen moment.
    std::function<void(const std::string &call)> afterCall;

    std::int32_t init(std::int32_t zero) override;
    std::int32_t getStatus() override;
    std::int32_t volumeInfo(void *volumeInfoBuffer) override;
    std::int32_t createFile(const char *phonePath, std::int32_t attributes) override;
    std::int32_t writeFile(const void *data, std::uint32_t count) override;
    std::int32_t closeFile() override;
    std::int32_t deleteFile(const char *phonePath) override;

    // The log without the status readings, which only add noise.
    std::vector<std::string> fileCalls() const;

  private:
    void logged(const std::string &call);
    std::string m_current;
    bool m_open = false;
};

} // namespace quorvit::test
