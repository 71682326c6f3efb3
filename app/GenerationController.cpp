// SPDX-License-Identifier: GPL-2.0-or-later
#include "GenerationController.h"

#include "Workbench.h"
#include "WorkerReporter.h"
#include "entries/EntryLists.h"

#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <memory>

namespace quorvit::gui {

GenerationController::GenerationController(QWidget *window, Workbench &bench, Reporter &lines,
                                           QProgressBar *progressBar, QPushButton *generateButton,
                                           QPushButton *cancelButton)
    : QObject(window), m_window(window), m_bench(bench), m_lines(lines), m_progressBar(progressBar),
      m_generateButton(generateButton), m_cancelButton(cancelButton)
{
    connect(m_cancelButton, &QPushButton::clicked, this, &GenerationController::cancel);
}

GenerationController::~GenerationController()
{
    if (!m_worker)
        return;
    disconnect(m_worker, nullptr, this, nullptr);
    m_closing = true;
    m_cancel = true;
    WorkerReporter::answerUntil(m_window, [this] { return m_worker->isFinished(); });
    m_worker->wait();
    delete m_worker;
}

bool GenerationController::generate()
{
    if (m_worker || !m_bench.beginGenerate())
        return false;
    auto reporter = std::make_shared<WorkerReporter>(
        m_window, m_lines,
        [this](const std::string &title, const std::string &text, BoxOwner owner) {
            m_lines.errorBox(title, text, owner);
        },
        m_closing);
    m_cancel = false;
    setRunning(true);
    auto end = std::make_shared<Workbench::GenerationEnd>();
    const int entries = m_bench.lists().count(EntryLists::List::File);
    m_worker = QThread::create([this, reporter, end, entries] {
        *end = m_bench.runGenerate(
            *reporter,
            [this, entries](int entriesDone) {
                QMetaObject::invokeMethod(
                    this,
                    [this, entries, entriesDone] {
                        if (!m_worker)
                            return;
                        m_progressBar->setRange(0, entries);
                        m_progressBar->setValue(entriesDone);
                    },
                    Qt::QueuedConnection);
            },
            [this] { return !m_cancel; });
    });
    connect(m_worker, &QThread::finished, this, [this, end] {
        m_worker->deleteLater();
        m_worker = nullptr;
        setRunning(false);
        // As after a Generate on the window's thread: the entries written.
        m_progressBar->setRange(0, EntryLists::kRows);
        m_progressBar->setValue(end->generated);
        m_bench.endGenerate(*end);
    });
    m_worker->start();
    return true;
}

void GenerationController::cancel()
{
    m_cancel = true;
}

void GenerationController::setRunning(bool running)
{
    // A bar without a range moves on its own while the sources are read.
    if (running)
        m_progressBar->setRange(0, 0);
    const bool hadFocus = m_cancelButton->hasFocus();
    m_cancelButton->setVisible(running);
    if (running)
        m_cancelButton->setFocus();
    else if (hadFocus)
        m_generateButton->setFocus();
}

} // namespace quorvit::gui
