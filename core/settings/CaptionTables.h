// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The captions that the windows take from the language section: for each
// window, the language key, the control it captions and its built-in
// Windows-1251 text. The windows apply these and hold no caption key or text
// of their own.
namespace quorvit::settings {

class SettingsFile;

enum class CaptionWindow { Main, Settings, AutofillUrl, AutofillCaption, Split };

// Targets that are not the object name of a control.
inline constexpr std::string_view kWindowTitle = "windowTitle";
// The split dialog's size label is composed: start words, the size, end words.
inline constexpr std::string_view kPartSizeStart = "FilePartSizeLabel:start";
inline constexpr std::string_view kPartSizeEnd = "FilePartSizeLabel:end";

struct Caption {
    std::string_view key;
    std::string_view target;    // Qt object name of the control, or one of the targets above
    std::string builtIn;        // Windows-1251
    std::string builtInEnglish; // the same in the built-in English (ASCII)
    // Read where the section lacks key: the key the caption was once stored
    // under. Empty for none.
    std::string_view formerKey = {};
};

// In reading order. Main: 32 captions. Settings: 15. Each autofill dialog:
// its title (AutofillURL or AutofillCaption), Mask, Num1, Num2, Fill, Cancel.
// Split: SplitFileForm, File, Browse, Split, NextSet, ByChapter, Cancel,
// PartSize1, PartSize2.
const std::vector<Caption> &captionTable(CaptionWindow window);

struct CaptionText {
    std::string_view target;
    std::string text; // Windows-1251
};

// What a window applies after reading the language section, in table order:
// every caption, the stored text where its key exists (an empty one
// included), else the built-in text: English for the language English,
// Russian for any other. So a window switched to another language keeps
// nothing of the one before, and an absent or empty language section gives
// the built-in captions.
std::vector<CaptionText> readCaptions(const SettingsFile &file, std::string_view language, CaptionWindow window);

// Every caption's built-in text: what a window shows before its first read.
std::vector<CaptionText> builtInCaptions(CaptionWindow window);

// The split dialog's size label: start + " " + kilobytes + " " + end.
std::string partSizeLabel(std::string_view start, int kilobytes, std::string_view end);

} // namespace quorvit::settings
