// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Report.h"

#include <QString>

class QPlainTextEdit;
class QStatusBar;
class QWidget;

namespace quorvit::gui {

// The core's reporter on the main window: the status line is StatusBar1, the
// console is Console and boxes go through MessageBox. When the environment
// variable QUORVIT_CONSOLE_LOG names a file, every console line is also
// appended to it (UTF-8, one line each), so that a script can follow the
// program without reading its window.
class QtReporter : public Reporter {
  public:
    QtReporter(QWidget *mainWindow, QStatusBar *statusLine, QPlainTextEdit *console);

    void status(const std::string &text) override;
    void console(const std::string &line) override;
    void errorBox(const std::string &title, const std::string &text, BoxOwner owner) override;

  private:
    QWidget *m_mainWindow;
    QStatusBar *m_statusLine;
    QPlainTextEdit *m_console;
    QString m_logPath;
};

// Scrolls the console to its last line.
void showNewestLine(QPlainTextEdit *console);

} // namespace quorvit::gui
