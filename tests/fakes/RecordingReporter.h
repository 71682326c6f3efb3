// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Report.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvit::test {

// Keeps everything the core says, in order. Texts stay Windows-1251.
class RecordingReporter : public Reporter {
  public:
    struct Box {
        std::string title;
        std::string text;
        BoxOwner owner;
    };
    std::vector<std::string> statuses;
    std::vector<std::string> lines; // console lines
    std::vector<Box> boxes;
    // Runs inside every box, as an event loop would while the box is open.
    std::function<void()> whileBoxOpen;

    void status(const std::string &text) override { statuses.push_back(text); }
    void console(const std::string &line) override { lines.push_back(line); }
    void errorBox(const std::string &title, const std::string &text, BoxOwner owner) override
    {
        boxes.push_back({title, text, owner});
        if (whileBoxOpen)
            whileBoxOpen();
    }
};

} // namespace quorvit::test
