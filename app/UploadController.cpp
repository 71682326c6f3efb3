// SPDX-License-Identifier: GPL-2.0-or-later
#include "UploadController.h"

#include "Workbench.h"
#include "WorkerReporter.h"

#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <memory>

namespace quorvit::gui {

namespace {
constexpr int kIdleMaximum = 10;
} // namespace

UploadController::UploadController(QWidget *window, Workbench &bench, Reporter &lines, QProgressBar *progressBar,
                                   QPushButton *uploadButton, QPushButton *cancelButton)
    : QObject(window), m_window(window), m_bench(bench), m_lines(lines), m_progressBar(progressBar),
      m_uploadButton(uploadButton), m_cancelButton(cancelButton)
{
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &UploadController::cancel);
}

UploadController::~UploadController()
{
    if (!m_worker)
        return;
    disconnect(m_worker, nullptr, this, nullptr);
    m_closing = true;
    m_bench.phone().stop();
    // The upload may wait for a call it sent to the window: answer those
    // (dropped) until it ends.
    WorkerReporter::answerUntil(m_window, [this] { return m_worker->isFinished(); });
    m_worker->wait();
    delete m_worker;
}

bool UploadController::upload()
{
    if (m_worker || !m_bench.beginUpload())
        return false;
    return start([this](bool) { m_bench.endUpload(); });
}

bool UploadController::uploadTurn(std::function<void(bool uploaded)> then)
{
    if (m_worker || !m_bench.phoneFree())
        return false;
    return start(std::move(then));
}

bool UploadController::start(std::function<void(bool uploaded)> then)
{
    auto reporter = std::make_shared<WorkerReporter>(
        m_window, m_lines,
        [this](const std::string &title, const std::string &text, BoxOwner owner) {
            m_lines.errorBox(title, text, owner);
        },
        m_closing);
    m_cancel = false;
    setRunning(true);
    auto uploaded = std::make_shared<bool>(false);
    m_worker = QThread::create([this, reporter, uploaded] {
        *uploaded = m_bench.runUpload(*reporter, [this](const phone::UploadProgress &progress) {
            QMetaObject::invokeMethod(
                this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
            return !m_cancel;
        });
    });
    connect(m_worker, &QThread::finished, this, [this, then = std::move(then), uploaded] {
        m_worker->deleteLater();
        m_worker = nullptr;
        then(*uploaded); // the workbench is free again: Upload comes back before it takes the focus
        setRunning(false);
    });
    m_worker->start();
    return true;
}

void UploadController::cancel()
{
    m_cancel = true;
}

void UploadController::setRunning(bool running)
{
    // The bar counts the upload's files while it runs and is empty after it:
    // a count left from the generation would pass for the upload's.
    m_progressBar->setRange(0, running ? m_progressBar->maximum() : kIdleMaximum);
    m_progressBar->setValue(0);
    const bool hadFocus = m_cancelButton->hasFocus();
    m_cancelButton->setVisible(running);
    if (running)
        m_cancelButton->setFocus();
    else if (hadFocus)
        m_uploadButton->setFocus();
}

void UploadController::showProgress(const phone::UploadProgress &progress)
{
    if (!m_worker)
        return;
    m_progressBar->setRange(0, static_cast<int>(progress.files));
    m_progressBar->setValue(static_cast<int>(progress.filesDone));
}

} // namespace quorvit::gui
