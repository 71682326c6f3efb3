// SPDX-License-Identifier: GPL-2.0-or-later
#include "WindowSet.h"

namespace quorvit::gui {

WindowSet::WindowSet(phone::PhoneLibrary *library, std::string libraryProblem)
    : main(std::make_unique<MainWindow>(library, std::move(libraryProblem))),
      about(std::make_unique<AboutDialog>(main.get())),
      urlAutofill(std::make_unique<AutofillDialog>(main.get(), main->workbench(), EntryLists::List::Url)),
      captionAutofill(std::make_unique<AutofillDialog>(main.get(), main->workbench(), EntryLists::List::Caption)),
      split(std::make_unique<SplitDialog>(main.get(), main->workbench())),
      settings(std::make_unique<SettingsDialog>(main.get(), main->workbench()))
{
    main->setDialogs(about.get(), urlAutofill.get(), captionAutofill.get(), split.get(), settings.get());
}

WindowSet::~WindowSet()
{
    // The dialogs go first; the main window must not reach them meanwhile.
    main->setDialogs(nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace quorvit::gui
