// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>

#include <atomic>

class QProgressBar;
class QPushButton;
class QThread;
class QWidget;

namespace quorvit {
class Reporter;
class Workbench;
} // namespace quorvit

namespace quorvit::gui {

// Runs a long Generate (a book, large texts) on a thread of its own, so that
// the window goes on answering: the progress bar moves while the sources are
// read and then counts the entries written. Cancel (the one beside Upload,
// shown while the run goes) stops it while the sources are read; upload/ is
// then as it was.
class GenerationController : public QObject {
    Q_OBJECT
  public:
    GenerationController(QWidget *window, Workbench &bench, Reporter &lines, QProgressBar *progressBar,
                         QPushButton *generateButton, QPushButton *cancelButton);
    // The window goes: a running Generate is cancelled and waited for.
    ~GenerationController() override;

    // False when the workbench refused it (it said why).
    bool generate();
    bool running() const { return m_worker != nullptr; }

  public slots:
    void cancel();

  private:
    void setRunning(bool running);

    QWidget *m_window;
    Workbench &m_bench;
    Reporter &m_lines;
    QProgressBar *m_progressBar;
    QPushButton *m_generateButton;
    QPushButton *m_cancelButton;
    QThread *m_worker = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_closing{false}; // the window goes: the run's calls are dropped
};

} // namespace quorvit::gui
