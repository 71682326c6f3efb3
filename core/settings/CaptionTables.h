#pragma once

#include <string>
#include <string_view>
#include <vector>

// The captions that the windows take from the language section: for each, the
// language key, the Qt object name of the control it captions ("windowTitle"
// for the window's own title) and the built-in Windows-1251 caption.
namespace quorvit::captions {

struct CaptionEntry {
    std::string_view key;
    std::string_view objectName;
    std::string builtIn;
};

inline constexpr std::string_view kWindowTitle = "windowTitle";

// Main window: 29 captions, read if present, in reading order.
const std::vector<CaptionEntry> &mainWindow();

// Settings dialog: 11 texts, read with default, in reading order.
const std::vector<CaptionEntry> &settingsDialog();

// Both autofill dialogs: 6 captions, read if present. The first entry
// (AutofillURL) titles only the URL dialog, the second (AutofillCaption) only
// the caption dialog; the other four serve both.
const std::vector<CaptionEntry> &autofillDialogs();
// The 5 captions of one autofill dialog: its own title, then the shared four.
std::vector<CaptionEntry> autofillDialog(bool urlDialog);

// Split dialog: 4 captions read if present.
const std::vector<CaptionEntry> &splitDialog();
// Split dialog: the words around the part size, read with default; they
// compose the label FilePartSizeLabel.
const CaptionEntry &partSizeStart();
const CaptionEntry &partSizeEnd();

// The main window's start message, read with default under the key StartMessage.
inline constexpr std::string_view kStartMessageKey = "StartMessage";
const std::string &startMessage();

} // namespace quorvit::captions
