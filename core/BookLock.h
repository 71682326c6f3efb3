// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// One run at a time on a book: a split, a set step. Two runs on the same base
// name in one working folder would write the same part files and position;
// the second waits for the first. Runs on other books go on beside it.
namespace quorvit {

// The lock file of a base name, temp/book.<base>.lock, there while a run
// holds it. Neither this nor the scratch file can be a base name: those hold
// a dot only at their start.
std::string bookLockPath(const std::string &base);
// Where a book's text is decoded before the split cuts it.
std::string bookScratchPath(const std::string &base);

class BookLock {
  public:
    // Waits up to `wait` for the lock of the base name; onWait is called
    // once when another run holds it, keepWaiting (when given) now and then
    // while it waits. Nothing, with the system's reason (or "" when the wait
    // ran out or keepWaiting said no), when it is not had.
    static std::shared_ptr<BookLock> take(const std::string &base, std::chrono::milliseconds wait,
                                          const std::function<void()> &onWait, std::string &reason,
                                          const std::function<bool()> &keepWaiting = {});
    ~BookLock();
    BookLock(const BookLock &) = delete;
    BookLock &operator=(const BookLock &) = delete;

  private:
    BookLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1; // -1: temp takes no lock file, the run goes unlocked
    std::string m_path;
};

// How long a run waits for another one on the same book.
inline constexpr std::chrono::minutes kBookLockWait{10};

namespace msg {
// %1 the base name, %2 the lock file, %3 the system's reason or the wait.
inline constexpr Bilingual BookLockFailed{"Книга %1 занята другим запуском (%2: %3). Повторите позже.",
                                          "The book %1 is held by another run (%2: %3). Try again later."};
inline constexpr Bilingual BookLockTimeout{"ожидание истекло", "the wait ran out"};
} // namespace msg

} // namespace quorvit
