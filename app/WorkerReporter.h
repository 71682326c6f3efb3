// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Report.h"

#include <atomic>
#include <functional>

class QObject;

namespace quorvit::gui {

// The reporter of work that runs on a thread of its own (a split, an upload):
// every call is carried to the thread of the window that receives it and
// waits there, so that a box has been answered before the work goes on. Once
// closing is set (the window goes), calls are dropped.
class WorkerReporter final : public Reporter {
  public:
    // receiver: the window, on whose thread the calls run. boxes: shows an
    // error box there.
    using BoxShower = std::function<void(const std::string &title, const std::string &text, BoxOwner owner)>;
    WorkerReporter(QObject *receiver, Reporter &lines, BoxShower boxes, const std::atomic<bool> &closing);

    void status(const std::string &text) override;
    void console(const std::string &line) override;
    void errorBox(const std::string &title, const std::string &text, BoxOwner owner) override;

    // Answers the calls waiting for the receiver's thread until done() is
    // true; for a window that goes while its work still runs.
    static void answerUntil(QObject *receiver, const std::function<bool()> &done);

  private:
    void onReceiverThread(const std::function<void()> &call);

    QObject *m_receiver;
    Reporter &m_lines;
    BoxShower m_boxes;
    const std::atomic<bool> &m_closing;
};

} // namespace quorvit::gui
