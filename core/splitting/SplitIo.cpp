#include "splitting/SplitIo.h"

#include "text/Cp1251.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace quorvit::splitting::detail {

File::File(const std::string &path, Mode mode)
    : m_fd(mode == Mode::Read ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                              : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
{
}

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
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
    return fd < 0 || ::close(fd) == 0;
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
