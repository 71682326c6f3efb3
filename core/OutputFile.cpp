// SPDX-License-Identifier: GPL-2.0-or-later
#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvit {

namespace {

std::error_code lastError()
{
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

} // namespace

bool removeName(const std::filesystem::path &path, std::error_code &error)
{
    error.clear();
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = lastError();
    return false;
}

int createBeside(const std::filesystem::path &path, std::filesystem::path &temporary, std::error_code &error)
{
    error.clear();
    static std::atomic<unsigned> counter{0};
    // A name taken already (by a link, or a file a killed run left) is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".new";
        const int fd =
            ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = lastError();
            return -1;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return -1;
}

bool isBesideName(std::string_view name, std::string_view of)
{
    // <of>.<pid>-<n>.new
    constexpr std::string_view kEnd = ".new";
    if (!name.ends_with(kEnd))
        return false;
    name.remove_suffix(kEnd.size());
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || !digits(name.substr(dash + 1)))
        return false;
    const std::size_t dot = name.rfind('.', dash);
    if (dot == std::string_view::npos || dot == 0 || !digits(name.substr(dot + 1, dash - dot - 1)))
        return false;
    return of.empty() || name.substr(0, dot) == of;
}

bool putInPlace(const std::filesystem::path &temporary, const std::filesystem::path &path, std::error_code &error)
{
    error.clear();
    if (::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = lastError();
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}

bool replaceWhole(const std::filesystem::path &path, std::string_view bytes, std::error_code &error,
                  std::filesystem::path *failedName)
{
    std::filesystem::path temporary;
    const int fd = createBeside(path, temporary, error);
    if (fd < 0) {
        if (failedName)
            *failedName = temporary;
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = lastError();
            ::close(fd);
            ::unlink(temporary.c_str());
            if (failedName)
                *failedName = temporary;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) {
        error = lastError();
        ::unlink(temporary.c_str());
        if (failedName)
            *failedName = temporary;
        return false;
    }
    if (!putInPlace(temporary, path, error)) {
        if (failedName)
            *failedName = path;
        return false;
    }
    return true;
}

OutputFile::~OutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

OutputFile::OutputFile(OutputFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(std::exchange(other.m_size, 0)), m_path(std::move(other.m_path)),
      m_temporary(std::exchange(other.m_temporary, {}))
{
}

OutputFile &OutputFile::operator=(OutputFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
        m_path = std::move(other.m_path);
        m_temporary = std::exchange(other.m_temporary, {});
    }
    return *this;
}

OutputFile OutputFile::create(const std::filesystem::path &path, std::error_code &error)
{
    OutputFile file;
    std::filesystem::path temporary;
    file.m_fd = createBeside(path, temporary, error);
    if (file.m_fd >= 0) {
        file.m_path = path;
        file.m_temporary = std::move(temporary);
    }
    return file;
}

bool OutputFile::write(std::string_view bytes, std::error_code &error)
{
    error.clear();
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(m_size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = lastError();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        m_size += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::size_t OutputFile::readAt(std::uint64_t offset, char *buffer, std::size_t size, std::error_code &error) const
{
    error.clear();
    while (true) {
        const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            error = lastError();
            return 0;
        }
    }
}

bool OutputFile::sync(std::error_code &error)
{
    error.clear();
    if (::fsync(m_fd) == 0)
        return true;
    error = lastError();
    return false;
}

bool OutputFile::close(std::error_code &error)
{
    error.clear();
    const int fd = std::exchange(m_fd, -1);
    const std::filesystem::path temporary = std::exchange(m_temporary, {});
    if (fd >= 0 && ::close(fd) != 0) {
        error = lastError();
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return false;
    }
    return temporary.empty() || putInPlace(temporary, m_path, error);
}

} // namespace quorvit
