#pragma once

#include "Report.h"

#include <QString>

#include <functional>

class QPlainTextEdit;
class QStatusBar;
class QWidget;

namespace quorvit::gui {

// The core's reporter on the main window: the status line is StatusBar1, the
// console is Console, boxes go through MessageBox and a fatal stop through
// fatalStop(). When the environment variable QUORVIT_CONSOLE_LOG names a file,
// every console line is also appended to it (UTF-8, one line each), so that a
// script can follow the program without reading its window. stopWork runs
// first at a fatal stop: the running upload or removal must end before its
// next file, since the stop may come while one of its boxes waits.
class QtReporter : public Reporter {
  public:
    QtReporter(QWidget *mainWindow, QStatusBar *statusLine, QPlainTextEdit *console,
               std::function<void()> stopWork = {});

    void status(const std::string &text) override;
    void console(const std::string &line) override;
    void errorBox(const std::string &title, const std::string &text, BoxOwner owner) override;
    void fatalStop() override;

  private:
    QWidget *m_mainWindow;
    QStatusBar *m_statusLine;
    QPlainTextEdit *m_console;
    QString m_logPath;
    std::function<void()> m_stopWork;
};

} // namespace quorvit::gui
