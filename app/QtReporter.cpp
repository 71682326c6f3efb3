// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtReporter.h"

#include "MessageBox.h"
#include "QtText.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>

namespace quorvit::gui {

QtReporter::QtReporter(QWidget *mainWindow, QStatusBar *statusLine, QPlainTextEdit *console)
    : m_mainWindow(mainWindow), m_statusLine(statusLine), m_console(console),
      m_logPath(qEnvironmentVariable("QUORVIT_CONSOLE_LOG"))
{
}

void QtReporter::status(const std::string &text)
{
    m_statusLine->showMessage(fromW1251(text));
}

void QtReporter::console(const std::string &line)
{
    const QString text = fromW1251(line);
    m_console->appendPlainText(text);
    showNewestLine(m_console);
    if (m_logPath.isEmpty())
        return;
    QFile log(m_logPath);
    // The log is a convenience for scripts; a log that cannot be written
    // must not disturb the program.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(text.toUtf8() + '\n');
}

void QtReporter::errorBox(const std::string &title, const std::string &text, BoxOwner owner)
{
    QWidget *parent = nullptr;
    switch (owner) {
    case BoxOwner::MainWindow: parent = m_mainWindow; break;
    case BoxOwner::Dialog: parent = QApplication::activeWindow() ? QApplication::activeWindow() : m_mainWindow; break;
    case BoxOwner::None: break;
    }
    MessageBox::error(parent, fromW1251(title), fromW1251(text));
}

void showNewestLine(QPlainTextEdit *console)
{
    QScrollBar *bar = console->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace quorvit::gui
