// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QProgressBar;
class QPushButton;
class QThread;
class QWidget;

namespace quorvit {
class Reporter;
class Workbench;
} // namespace quorvit

namespace quorvit::phone {
struct UploadProgress;
}

namespace quorvit::gui {

// Runs the workbench's upload on a thread of its own, so that the window goes
// on answering: the progress bar counts the set's files, and the Cancel
// button beside Upload stops the upload before its next file.
class UploadController : public QObject {
    Q_OBJECT
  public:
    // window: receives the upload's reports on its thread; lines: the window's
    // reporter. The progress bar and the buttons are the window's; Cancel
    // shows while an upload runs, and gives the focus back to Upload.
    UploadController(QWidget *window, Workbench &bench, Reporter &lines, QProgressBar *progressBar,
                     QPushButton *uploadButton, QPushButton *cancelButton);
    // The window goes: a running upload is stopped before its next file and
    // waited for.
    ~UploadController() override;

    // Upload: false when the workbench refused it (it said why).
    bool upload();
    // The upload of a set step, whose workbench is busy with the step
    // already; then(uploaded) follows on the window's thread. False when it
    // could not start.
    bool uploadTurn(std::function<void(bool uploaded)> then);
    bool running() const { return m_worker != nullptr; }

  public slots:
    void cancel();

  private:
    bool start(std::function<void(bool uploaded)> then);
    void setRunning(bool running);
    void showProgress(const phone::UploadProgress &progress);

    QWidget *m_window;
    Workbench &m_bench;
    Reporter &m_lines;
    QProgressBar *m_progressBar;
    QPushButton *m_uploadButton;
    QPushButton *m_cancelButton;
    QThread *m_worker = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_closing{false}; // the window goes: the upload's calls are dropped
};

} // namespace quorvit::gui
