// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace quorvit {

// Who owns a message box. The phone link shows most of its boxes without an
// owner, so the main window stays usable while they are open.
enum class BoxOwner { MainWindow, None, Dialog };

// How the core speaks to the user. Every text is Windows-1251; the GUI and the
// command line convert at their edge.
class Reporter {
  public:
    virtual ~Reporter() = default;

    // The main window's status line.
    virtual void status(const std::string &text) = 0;
    // One new line at the end of the console.
    virtual void console(const std::string &line) = 0;
    // A message box with the error icon and one OK button; returns when it is
    // answered (or at once, where boxes do not block).
    virtual void errorBox(const std::string &title, const std::string &text, BoxOwner owner) = 0;
};

// To report a text: status line first, then the same text as a console line.
inline void report(Reporter &reporter, const std::string &text)
{
    reporter.status(text);
    reporter.console(text);
}

// The standard error box: titled with the application title, its text the
// error message with "." appended when the last character sorts above ".".
std::string standardErrorText(const std::string &message);
void standardError(Reporter &reporter, const std::string &message, BoxOwner owner = BoxOwner::MainWindow);

} // namespace quorvit
