// SPDX-License-Identifier: GPL-2.0-or-later
#include "SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorvit::settings {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Lock waits are bounded, so that a process holding the lock forever cannot
// hang the window: a reader then reads without it, a writer fails.
constexpr auto kReadLockWait = std::chrono::seconds(2);
constexpr auto kWriteLockWait = std::chrono::seconds(10);

constexpr Bilingual kTooLarge{"Файл настроек {file} больше 16 МиБ ({limit} байт) и не читается; используются "
                              "встроенные настройки.",
                              "The settings file {file} is larger than 16 MiB ({limit} bytes) and is not read; "
                              "the built-in settings are used."};

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd;
};

// Takes an flock within the time given; the lock goes with the descriptor.
bool lockWithin(int fd, int operation, Clock::duration wait)
{
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::microseconds(200);
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    return true;
}

// The file a path names after following its symbolic links, also when the
// last one dangles. Nothing for a loop or an unreadable link.
std::optional<fs::path> resolveLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return path;
        if (!S_ISLNK(st.st_mode))
            return path;
        std::error_code ec;
        const fs::path to = fs::read_symlink(path, ec);
        if (ec)
            return std::nullopt;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return std::nullopt;
}

fs::path folderOf(const fs::path &file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

fs::path lockPathOf(const fs::path &target)
{
    return folderOf(target) / ("." + target.filename().string() + ".lock");
}

// The lock file, opened for locking: created where the folder allows it.
// Anything but a regular file there is not used.
FileDescriptor openLockFile(const fs::path &target, bool create)
{
    const fs::path path = lockPathOf(target);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    FileDescriptor fd(create ? ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666) : -1);
    if (!fd)
        fd = FileDescriptor(::open(path.c_str(), O_RDONLY | flags));
    struct stat st {};
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        fd.reset();
    return fd;
}

FileDescriptor openWithoutBlocking(const fs::path &path, int flags)
{
    return FileDescriptor(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

// The content behind an open descriptor (or the state of a failed open).
SettingsContent readOpened(const FileDescriptor &fd, int openErrno)
{
    using State = SettingsContent::State;
    if (!fd)
        return SettingsContent({}, openErrno == ENOENT || openErrno == ENOTDIR ? State::Missing : State::Unreadable);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return SettingsContent({}, State::Unreadable);
    if (!S_ISREG(st.st_mode))
        return SettingsContent({}, State::NotRegular);
    if (static_cast<std::uint64_t>(st.st_size) > SettingsFile::kMaxFileSize)
        return SettingsContent({}, State::TooLarge);

    // One read of the whole file, a little more in case it grew since fstat.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (bytes.size() > SettingsFile::kMaxFileSize)
                return SettingsContent({}, State::TooLarge);
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, SettingsFile::kMaxFileSize + 1));
        }
        const ssize_t n = ::pread(fd.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SettingsContent({}, State::Unreadable);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return SettingsContent(std::move(bytes));
}

bool holdsLineEnd(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The form in which a value is stored so that it reads back unchanged: bare
// where it can be, in double quotes where trimming or unquoting would alter it.
std::string storedValue(std::string_view text)
{
    const bool needsQuotes =
        !text.empty() &&
        (isSettingsBlank(text.front()) || isSettingsBlank(text.back()) ||
         (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()));
    if (!needsQuotes)
        return std::string(text);
    return '"' + std::string(text) + '"';
}

bool writeAllAt(int fd, const std::string &bytes, off_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary files of the settings file are named ".<name>.<digits>.tmp".
bool isTemporaryOf(const std::string &candidate, const std::string &name)
{
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".tmp";
    if (candidate.size() <= prefix.size() + suffix.size() || !candidate.starts_with(prefix) ||
        !candidate.ends_with(suffix))
        return false;
    for (std::size_t i = prefix.size(); i < candidate.size() - suffix.size(); ++i) {
        if (candidate[i] < '0' || candidate[i] > '9')
            return false;
    }
    return true;
}

// Removes the temporary files that writers killed halfway left behind. A live
// writer holds a lock on its temporary file, so only orphans are unlocked.
void removeOrphans(const fs::path &dir, const std::string &name)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (!isTemporaryOf(candidate.filename().string(), name))
            continue;
        const FileDescriptor fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(candidate.c_str());
    }
}

void syncFolder(const fs::path &dir)
{
    const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

enum class Replaced { Done, NotAllowed, Failed };

// Replaces target by a file holding bytes: a temporary file beside it, synced,
// then renamed over it, so that the old file stays whole until the new one is.
// NotAllowed when the folder takes no new file or the old owner cannot be
// kept; the caller then writes in place.
Replaced replaceFile(const fs::path &target, const std::string &bytes, const struct stat *old, int &reason)
{
    reason = 0;
    const fs::path dir = folderOf(target);
    std::random_device seed;
    std::mt19937 rng(seed());
    fs::path temp;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temp = dir / ("." + target.filename().string() + "." + std::to_string(rng() % 1000000u) + ".tmp");
        fd = FileDescriptor(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) {
            reason = errno;
            return errno == EACCES || errno == EPERM || errno == EROFS ? Replaced::NotAllowed : Replaced::Failed;
        }
    }
    if (!fd)
        return Replaced::Failed;
    // Held until the rename: marks the file as in use for removeOrphans.
    (void)::flock(fd.get(), LOCK_EX);

    const auto drop = [&](Replaced outcome) {
        reason = errno;
        ::unlink(temp.c_str());
        return outcome;
    };
    if (old) {
        struct stat made {};
        if (::fstat(fd.get(), &made) != 0)
            return drop(Replaced::Failed);
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(fd.get(), old->st_uid, old->st_gid) != 0)
            return drop(Replaced::NotAllowed);
        if (::fchmod(fd.get(), old->st_mode & 07777) != 0)
            return drop(Replaced::Failed);
    }
    if (!writeAllAt(fd.get(), bytes, 0) || ::fsync(fd.get()) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
        return drop(Replaced::Failed);
    fd.reset();
    removeOrphans(dir, target.filename().string());
    syncFolder(dir);
    return Replaced::Done;
}

// Rewrites an open file from its start: longer content first, then the cut.
bool rewriteInPlace(int fd, const std::string &bytes)
{
    return writeAllAt(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

bool digitValue(char c, bool hex, unsigned &out)
{
    if (c >= '0' && c <= '9') {
        out = static_cast<unsigned>(c - '0');
        return true;
    }
    if (hex && c >= 'a' && c <= 'f') {
        out = static_cast<unsigned>(c - 'a' + 10);
        return true;
    }
    if (hex && c >= 'A' && c <= 'F') {
        out = static_cast<unsigned>(c - 'A' + 10);
        return true;
    }
    return false;
}

} // namespace

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    const std::uint64_t base = hex ? 16 : 10;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (!digitValue(c, hex, digit))
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

SettingsFile::SettingsFile(std::filesystem::path path, std::string displayName)
    : m_path(std::move(path)), m_displayName(std::move(displayName))
{
}

SettingsContent SettingsFile::read() const
{
    // A writer that rewrites the file in place holds the lock until it is
    // whole; a replaced file is whole at any moment.
    FileDescriptor lock;
    const FileDescriptor fd = openWithoutBlocking(m_path, O_RDONLY);
    const int openErrno = fd ? 0 : errno;
    if (fd) {
        lock = openLockFile(resolveLinks(m_path).value_or(m_path), false);
        (void)lockWithin(lock ? lock.get() : fd.get(), LOCK_SH, kReadLockWait);
    }
    return readOpened(fd, openErrno);
}

std::optional<std::string> SettingsFile::readProblem(MessageLanguage language) const
{
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize)
        return std::nullopt;
    std::string message = localized(language, kTooLarge);
    message.replace(message.find("{file}"), 6, m_displayName);
    message.replace(message.find("{limit}"), 7, std::to_string(kMaxFileSize));
    return message;
}

std::optional<std::string> SettingsFile::readTextIfPresent(std::string_view section, std::string_view key) const
{
    return read().readTextIfPresent(section, key);
}

std::string SettingsFile::readText(std::string_view section, std::string_view key, std::string_view defaultText) const
{
    return read().readText(section, key, defaultText);
}

std::int32_t SettingsFile::readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    return read().readInteger(section, key, defaultValue);
}

bool SettingsFile::readFlag(std::string_view section, std::string_view key, bool defaultValue) const
{
    return read().readFlag(section, key, defaultValue);
}

bool SettingsFile::hasKey(std::string_view section, std::string_view key) const
{
    return read().hasKey(section, key);
}

std::vector<std::string> SettingsFile::sectionNames() const
{
    return read().sectionNames();
}

bool SettingsFile::canStore(std::string_view section, std::string_view key, std::string_view text)
{
    section = trimmedSettingsName(section);
    key = trimmedSettingsName(key);
    if (holdsLineEnd(section) || holdsLineEnd(key) || holdsLineEnd(text))
        return false;
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
        return false;
    // Kept out although they would read back: a key line that begins like a
    // comment or a section header would mislead whoever edits the file.
    if (!key.empty() && (key.front() == ';' || key.front() == '['))
        return false;
    return true;
}

std::optional<std::string> SettingsFile::writeText(std::string_view section, std::string_view key,
                                                   std::string_view text)
{
    const std::string failure = "Unable to write to " + m_displayName;
    if (!canStore(section, key, text))
        return failure;

    // A symbolic link stays; the file it names is written.
    const auto target = resolveLinks(m_path);
    if (!target)
        return failure;

    // Every writer takes the lock before it reads, so that no change made
    // between its read and its write is lost. Where no lock file can be kept
    // the file itself is locked, and then it is never renamed.
    FileDescriptor lock = openLockFile(*target, true);
    if (lock && !lockWithin(lock.get(), LOCK_EX, kWriteLockWait))
        return failure;

    FileDescriptor readFd = openWithoutBlocking(*target, O_RDONLY);
    const int openErrno = readFd ? 0 : errno;
    FileDescriptor writeFd;
    struct stat old {};
    if (readFd) {
        if (::fstat(readFd.get(), &old) != 0 || !S_ISREG(old.st_mode))
            return failure;
        // The file's own permission decides, not the folder's.
        writeFd = openWithoutBlocking(*target, O_WRONLY);
        if (!writeFd)
            return failure;
        if (!lock && !lockWithin(writeFd.get(), LOCK_EX, kWriteLockWait))
            return failure;
    } else if (!lock) {
        return failure; // a folder that takes no lock file takes no new file either
    }

    const SettingsContent content = readOpened(readFd, openErrno);
    switch (content.state()) {
    case SettingsContent::State::Read:
    case SettingsContent::State::Missing: break;
    case SettingsContent::State::TooLarge:
        return failure + ": it is larger than " + std::to_string(kMaxFileSize) + " bytes";
    default: return failure;
    }
    const std::string bytes = content.withValue(section, key, storedValue(text));

    // Where the system refused the bytes themselves (a full disk), its reason follows.
    const auto withReason = [&](int reason) { return reason != 0 ? failure + ": " + std::strerror(reason) : failure; };
    if (lock) {
        int reason = 0;
        switch (replaceFile(*target, bytes, writeFd ? &old : nullptr, reason)) {
        case Replaced::Done: return std::nullopt;
        case Replaced::Failed: return withReason(reason);
        case Replaced::NotAllowed: break;
        }
    }
    if (!writeFd)
        return failure;
    errno = 0;
    if (!rewriteInPlace(writeFd.get(), bytes))
        return withReason(errno);
    return std::nullopt;
}

std::optional<std::string> SettingsFile::writeInteger(std::string_view section, std::string_view key,
                                                      std::int32_t value)
{
    return writeText(section, key, std::to_string(value));
}

std::optional<std::string> SettingsFile::writeFlag(std::string_view section, std::string_view key, bool value)
{
    return writeText(section, key, value ? "1" : "0");
}

} // namespace quorvit::settings
