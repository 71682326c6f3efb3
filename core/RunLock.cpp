// SPDX-License-Identifier: GPL-2.0-or-later
#include "RunLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorvit {

std::string bookLockPath(const std::string &base)
{
    return std::string(kTempFolder) + "/book." + base + ".lock";
}

std::string bookScratchPath(const std::string &base)
{
    return std::string(kTempFolder) + "/book." + base + ".tmp";
}

std::shared_ptr<RunLock> RunLock::take(const std::string &path, std::chrono::milliseconds wait,
                                       const std::function<void()> &onWait, std::string &reason,
                                       const std::function<bool()> &keepWaiting)
{
    reason.clear();
    const auto until = std::chrono::steady_clock::now() + wait;
    bool told = false;
    bool linkRemoved = false;
    while (true) {
        // Only ever locked, never written: a link in its place is removed.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == ELOOP && !linkRemoved && ::unlink(path.c_str()) == 0) {
            linkRemoved = true;
            continue;
        }
        // A temp that takes no new file: the run goes on unlocked, as it
        // goes on without temp/current.book there.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            return std::shared_ptr<RunLock>(new RunLock(-1, {}));
        if (fd < 0) {
            reason = std::strerror(errno);
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before removes the file as it lets go: a lock on a
            // file no longer under the name is no lock.
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino)
                return std::shared_ptr<RunLock>(new RunLock(fd, path));
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            reason = std::strerror(error);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= until || (keepWaiting && !keepWaiting()))
            return nullptr;
        if (!told && onWait) {
            told = true;
            onWait();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

RunLock::~RunLock()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

} // namespace quorvit
