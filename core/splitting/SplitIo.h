#pragma once

#include "settings/Messages.h"

#include <cstddef>
#include <cstdio>
#include <string>

// Plain files for the split, without a stdio buffer: the split's own loops
// read and write whole blocks.
namespace quorvit::splitting::detail {

class File {
public:
    File(const std::string &path, const char *mode);
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Reads up to size bytes; fewer only at the end or on an error.
    std::size_t read(void *data, std::size_t size);
    bool readFailed() const;
    bool write(const void *data, std::size_t size);
    // Closes the file; false when buffered data could not be written.
    bool close();

private:
    std::FILE *m_file = nullptr;
};

// "prefix path: reason", Windows-1251; path and reason are UTF-8.
std::string ioMessage(MessageLanguage language, const Bilingual &prefix, const std::string &path,
                      const std::string &reason);

// The reason of the last failed C library call.
std::string lastReason();

} // namespace quorvit::splitting::detail
