// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "WorkFolders.h"
#include "text/Messages.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// One run at a time on what two runs in one working folder would both write:
// a book (a split, a set step write the same part files and position) or the
// upload set. The second waits for the first; runs on other books go on
// beside it.
namespace quorvit {

// The lock file of a base name, temp/book.<base>.lock, there while a run
// holds it. Neither this nor the scratch file can be a base name: those hold
// a dot only at their start.
std::string bookLockPath(const std::string &base);
// Where a book's text is decoded before the split cuts it.
std::string bookScratchPath(const std::string &base);

class RunLock {
  public:
    // Waits up to `wait` for the lock of the book with that base name.
    static std::shared_ptr<RunLock> forBook(const std::string &base, std::chrono::milliseconds wait,
                                            const std::function<void()> &onWait, std::string &reason,
                                            const std::function<bool()> &keepWaiting = {})
    {
        return take(bookLockPath(base), wait, onWait, reason, keepWaiting);
    }
    // Waits up to `wait` for the lock file at path; onWait is called
    // once when another run holds it, keepWaiting (when given) now and then
    // while it waits. Nothing, with the system's reason (or "" when the wait
    // ran out or keepWaiting said no), when it is not had.
    static std::shared_ptr<RunLock> take(const std::string &path, std::chrono::milliseconds wait,
                                         const std::function<void()> &onWait, std::string &reason,
                                         const std::function<bool()> &keepWaiting = {});
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

  private:
    RunLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1; // -1: temp takes no lock file, the run goes unlocked
    std::string m_path;
};

// How long a run waits for another one on the same book.
inline constexpr std::chrono::minutes kBookLockWait{10};
// How long Generate waits for another run making the set: a short wait, since
// the window waits on its own thread.
inline constexpr std::chrono::seconds kSetLockWait{10};

namespace msg {
// %1 the base name, %2 the lock file, %3 the system's reason or the wait.
inline constexpr Bilingual BookLockFailed{"Книга %1 занята другим запуском (%2: %3). Повторите позже.",
                                          "The book %1 is held by another run (%2: %3). Try again later."};
inline constexpr Bilingual BookLockTimeout{"ожидание истекло", "the wait ran out"};
// %1 the lock file, %2 the system's reason or the wait.
inline constexpr Bilingual SetLockFailed{
    "Набор в upload/ сейчас делает другой запуск (%1: %2). Повторите позже.",
    "The upload set in upload/ is being made by another run (%1: %2). Try again later."};
} // namespace msg

} // namespace quorvit
