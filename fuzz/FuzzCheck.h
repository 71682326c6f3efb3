// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of a fuzz target: when it fails, the line says which, and the
// abort makes libFuzzer keep the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

#include "Report.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

inline std::string fileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of this process's own, removed at exit. tmpfs where there is one:
// the programs sync what they write.
inline const std::filesystem::path &scratchDirectory(const char *name)
{
    namespace fs = std::filesystem;
    // Never destroyed, so that the clean-up at exit can still name it.
    static const fs::path *dir = [name] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto *made = new fs::path(base / ("quorvit-fuzz-" + std::string(name) + "-" + std::to_string(::getpid())));
        fs::create_directories(*made);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*dir, ec);
        });
        return made;
    }();
    return *dir;
}

// Makes the scratch folder the working directory, once.
inline void enterScratchDirectory(const char *name)
{
    static const bool entered = [name] {
        std::filesystem::current_path(scratchDirectory(name));
        return true;
    }();
    (void)entered;
}

// Counts what the user would have been shown.
class QuietReporter : public quorvit::Reporter {
  public:
    void status(const std::string &) override {}
    void console(const std::string &) override {}
    void errorBox(const std::string &, const std::string &, quorvit::BoxOwner) override { ++boxes; }
    int boxes = 0;
};

} // namespace fuzzsupport
