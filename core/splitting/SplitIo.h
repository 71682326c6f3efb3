// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

// Plain files for the split, straight on the system's calls: the split reads
// and writes whole blocks, so a buffer in between would only copy them.
namespace quorvit::splitting::detail {

class File {
  public:
    enum class Mode {
        Read,  // a regular file only
        Write, // made under a fresh name, put in place by close(); dropped without it
    };
    File(const std::string &path, Mode mode);
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Reads up to size bytes; fewer only at the end or on an error.
    std::size_t read(void *data, std::size_t size);
    bool readFailed() const { return m_readFailed; }
    // Moves to a byte offset from the start; false on failure.
    bool seek(std::uint64_t offset);
    // Writes up to eight pieces one after the other, in one call where the system
    // takes them all at once.
    bool write(std::initializer_list<std::string_view> pieces);
    // Closes the file (and puts it in place); false when the system reports a failure.
    bool close();
    // Write: close() failed to put the file under its name.
    bool placeFailed() const { return m_placeFailed; }

  private:
    int m_fd = -1;
    bool m_readFailed = false;
    bool m_placeFailed = false;
    std::filesystem::path m_path;      // Write: the name the file takes at close()
    std::filesystem::path m_temporary; // Write: where it is written until then
};

// "prefix path: reason", Windows-1251; path and reason are UTF-8.
std::string ioMessage(MessageLanguage language, const Bilingual &prefix, const std::string &path,
                      const std::string &reason);

// The reason of the last failed system call.
std::string lastReason();

} // namespace quorvit::splitting::detail
