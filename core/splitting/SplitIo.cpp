#include "splitting/SplitIo.h"

#include "text/Cp1251.h"

#include <cerrno>
#include <cstring>

namespace quorvit::splitting::detail {

File::File(const std::string &path, const char *mode) : m_file(std::fopen(path.c_str(), mode))
{
    // The callers move whole blocks; a stdio buffer would only split them.
    if (m_file)
        std::setvbuf(m_file, nullptr, _IONBF, 0);
}

File::~File()
{
    if (m_file)
        std::fclose(m_file);
}

std::size_t File::read(void *data, std::size_t size)
{
    return std::fread(data, 1, size, m_file);
}

bool File::readFailed() const
{
    return std::ferror(m_file) != 0;
}

bool File::write(const void *data, std::size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, m_file) == size;
}

bool File::close()
{
    std::FILE *file = m_file;
    m_file = nullptr;
    return file == nullptr || std::fclose(file) == 0;
}

std::string ioMessage(MessageLanguage language, const Bilingual &prefix, const std::string &path,
                      const std::string &reason)
{
    return text(language, prefix) + cp1251::fromUtf8Lossy(path) + ": " + cp1251::fromUtf8Lossy(reason);
}

std::string lastReason()
{
    const int error = errno;
    return error != 0 ? std::strerror(error) : "input/output error";
}

} // namespace quorvit::splitting::detail
