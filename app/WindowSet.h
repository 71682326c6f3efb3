// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "AboutDialog.h"
#include "AutofillDialog.h"
#include "MainWindow.h"
#include "SettingsDialog.h"
#include "SplitDialog.h"

#include <memory>
#include <string>

namespace quorvit::gui {

// The program's six windows, made in the order they need: the dialogs work on
// the main window's entry lists, settings and texts, read the language section
// that its set-up chose, and report through it.
struct WindowSet {
    // library: the phone access library, or nullptr when none could be loaded
    // (libraryProblem then tells why).
    explicit WindowSet(phone::PhoneLibrary *library, std::string libraryProblem = {});
    ~WindowSet();
    WindowSet(const WindowSet &) = delete;
    WindowSet &operator=(const WindowSet &) = delete;

    std::unique_ptr<MainWindow> main;
    std::unique_ptr<AboutDialog> about;
    std::unique_ptr<AutofillDialog> urlAutofill;
    std::unique_ptr<AutofillDialog> captionAutofill;
    std::unique_ptr<SplitDialog> split;
    std::unique_ptr<SettingsDialog> settings;
};

} // namespace quorvit::gui
