// SPDX-License-Identifier: GPL-2.0-or-later
#include "WorkerReporter.h"

#include <QCoreApplication>
#include <QThread>

namespace quorvit::gui {

WorkerReporter::WorkerReporter(QObject *receiver, Reporter &lines, BoxShower boxes, const std::atomic<bool> &closing)
    : m_receiver(receiver), m_lines(lines), m_boxes(std::move(boxes)), m_closing(closing)
{
}

void WorkerReporter::status(const std::string &text)
{
    onReceiverThread([&] { m_lines.status(text); });
}

void WorkerReporter::console(const std::string &line)
{
    onReceiverThread([&] { m_lines.console(line); });
}

void WorkerReporter::errorBox(const std::string &title, const std::string &text, BoxOwner owner)
{
    onReceiverThread([&] { m_boxes(title, text, owner); });
}

void WorkerReporter::onReceiverThread(const std::function<void()> &call)
{
    const auto guarded = [this, &call] {
        if (!m_closing)
            call();
    };
    if (QThread::currentThread() == m_receiver->thread())
        guarded();
    else
        QMetaObject::invokeMethod(m_receiver, guarded, Qt::BlockingQueuedConnection);
}

void WorkerReporter::answerUntil(QObject *receiver, const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
        QThread::msleep(5);
    }
}

} // namespace quorvit::gui
