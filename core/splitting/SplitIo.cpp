// SPDX-License-Identifier: GPL-2.0-or-later
#include "splitting/SplitIo.h"

#include "OutputFile.h"
#include "text/Cp1251.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace quorvit::splitting::detail {

File::File(const std::string &path, Mode mode)
{
    if (mode == Mode::Read) {
        // Never waits on a FIFO put in the source's place since it was checked.
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
            errno = EINVAL;
        }
        return;
    }
    // Written under a fresh name and renamed into place when whole: nothing
    // standing under either name is written through, and a full disk leaves
    // no cut file under the real one.
    m_path = path;
    std::error_code ec;
    m_fd = createBeside(path, m_temporary, ec);
    if (m_fd < 0) {
        m_temporary.clear();
        errno = ec.value();
    }
}

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty()) {
        const int error = errno;
        ::unlink(m_temporary.c_str());
        errno = error;
    }
}

std::size_t File::read(void *data, std::size_t size)
{
    auto *bytes = static_cast<char *>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::read(m_fd, bytes + done, size - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            m_readFailed = true;
            break;
        }
    }
    return done;
}

bool File::seek(std::uint64_t offset)
{
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool File::write(std::initializer_list<std::string_view> pieces)
{
    std::array<iovec, 8> vectors{};
    std::size_t count = 0;
    for (const std::string_view piece : pieces) {
        if (piece.empty())
            continue;
        if (count == vectors.size())
            return false;
        vectors[count++] = {const_cast<char *>(piece.data()), piece.size()};
    }
    iovec *next = vectors.data();
    while (count > 0) {
        const ssize_t written = ::writev(m_fd, next, static_cast<int>(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write: go on after the bytes that went out.
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

bool File::close()
{
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0)
        return false;
    if (m_temporary.empty())
        return true;
    const std::filesystem::path temporary = std::exchange(m_temporary, {});
    std::error_code ec;
    if (!putInPlace(temporary, m_path, ec)) {
        m_placeFailed = true;
        errno = ec.value();
        return false;
    }
    return true;
}

std::string ioMessage(MessageLanguage language, const Bilingual &prefix, const std::string &path,
                      const std::string &reason)
{
    return localized(language, prefix) + text::fromUtf8Lossy(path) + ": " + text::fromUtf8Lossy(reason);
}

std::string lastReason()
{
    const int error = errno;
    return error != 0 ? std::strerror(error) : "input/output error";
}

} // namespace quorvit::splitting::detail
