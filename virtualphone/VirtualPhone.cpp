// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual phone: the phone access library's seven functions over a
// folder. The phone is connected exactly while its root folder exists.

#include "VirtualPhonePath.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define P2K_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kDefaultCapacity = 1800000;

struct Phone {
    std::mutex mutex;
    bool initialised = false;
    fs::path root;
    std::int64_t capacity = kDefaultCapacity;
    int file = -1; // the file of the last File_Create
};

Phone &phone()
{
    static Phone instance;
    return instance;
}

std::int64_t capacityFromEnvironment()
{
    const char *text = std::getenv("P2KAPI_CAPACITY");
    if (!text || !*text)
        return kDefaultCapacity;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0)
        return kDefaultCapacity;
    return value;
}

bool connected(const Phone &p)
{
    struct stat st {};
    return p.initialised && ::stat(p.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void closeCurrent(Phone &p)
{
    if (p.file >= 0)
        ::close(p.file);
    p.file = -1;
}

// Bytes of the plain files below the root; links are not followed, so
// nothing outside the root counts.
std::int64_t usedBytes(const Phone &p)
{
    std::int64_t used = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(p.root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        if (it->is_symlink(entryError) || !it->is_regular_file(entryError))
            continue;
        const auto size = it->file_size(entryError);
        if (!entryError)
            used += static_cast<std::int64_t>(size);
    }
    return used;
}

std::int64_t freeBytes(const Phone &p)
{
    return p.capacity - usedBytes(p);
}

std::int32_t clampToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Opens the folder that holds the last component, walking from the root
// without following links, so that no path leaves the root. Missing folders
// are made when create is set. Returns the folder's descriptor or -1.
int openParent(const Phone &p, const std::vector<std::string> &components, bool create)
{
    int folder = ::open(p.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; folder >= 0 && i + 1 < components.size(); ++i) {
        const char *name = components[i].c_str();
        int next = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create && ::mkdirat(folder, name, 0777) == 0)
            next = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    return folder;
}

// Anything there must be a plain file (not a folder, link or device).
bool absentOrPlainFile(int folder, const std::string &name)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

} // namespace

P2K_EXPORT std::int32_t P2K_Init(std::int32_t)
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    closeCurrent(p);
    const char *dir = std::getenv("P2KAPI_PHONE_DIR");
    std::error_code ec;
    // Fixed now, so that a later change of the working directory moves no phone.
    p.root = fs::absolute(dir && *dir ? fs::path(dir) : fs::path("phone"), ec);
    p.capacity = capacityFromEnvironment();
    p.initialised = !ec;
    return 0;
}

P2K_EXPORT std::int32_t P2K_GetStatus()
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    return connected(p) ? 1 : 0;
}

P2K_EXPORT std::int32_t File_VolInfo(void *)
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    return connected(p) ? clampToInt32(freeBytes(p)) : 0;
}

P2K_EXPORT std::int32_t File_Create(const char *phonePath, std::int32_t)
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    closeCurrent(p);
    if (!phonePath || !connected(p))
        return -1;
    const auto components = quorvit::virtualphone::vp_resolve(phonePath);
    if (!components)
        return -1;
    const int folder = openParent(p, *components, true);
    if (folder < 0)
        return -1;
    const std::string &name = components->back();
    int file = -1;
    if (absentOrPlainFile(folder, name)) {
        // O_NONBLOCK: a FIFO put there in between must not hang the caller.
        file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat st {};
        if (file >= 0 && (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(file);
            file = -1;
        }
    }
    ::close(folder);
    if (file < 0)
        return -1;
    p.file = file;
    return 0;
}

P2K_EXPORT std::int32_t File_Write(const void *data, std::uint32_t count)
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    const std::uint32_t length = count & 0xFFFFu; // only the low 16 bits are defined
    if (p.file < 0 || !connected(p))
        return -1;
    if (static_cast<std::int64_t>(length) > freeBytes(p))
        return -1;
    if (length > 0 && !data)
        return -1;
    const auto *bytes = static_cast<const unsigned char *>(data);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(p.file, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

P2K_EXPORT std::int32_t File_Close()
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    if (p.file < 0)
        return -1;
    const int rc = ::close(p.file);
    p.file = -1;
    return rc == 0 ? 0 : -1;
}

P2K_EXPORT std::int32_t File_Delete(const char *phonePath)
{
    Phone &p = phone();
    std::lock_guard lock(p.mutex);
    if (!phonePath || !connected(p))
        return -1;
    const auto components = quorvit::virtualphone::vp_resolve(phonePath);
    if (!components)
        return -1;
    // A missing file (or folder on the way) is told apart from a failure.
    constexpr std::int32_t kNoSuchFile = 2;
    const int folder = openParent(p, *components, false);
    if (folder < 0)
        return errno == ENOENT ? kNoSuchFile : -1;
    const std::string &name = components->back();
    struct stat st {};
    std::int32_t result = -1;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        result = errno == ENOENT ? kNoSuchFile : -1;
    else if (S_ISREG(st.st_mode) && ::unlinkat(folder, name.c_str(), 0) == 0)
        result = 0;
    ::close(folder);
    return result;
}
