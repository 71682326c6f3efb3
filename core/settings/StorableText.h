// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <optional>
#include <string>
#include <string_view>

// Texts typed in UTF-8 (in a window or on the command line) that the program
// is to keep in Windows-1251. The problems come back as UTF-8 texts in the
// message language: the character at fault has no Windows-1251 form, so the
// caller shows them as they are.
namespace quorvit::settings {

// "The character "X" (U+XXXX) cannot be stored in the Windows-1251 code
// page. ..."; for U+FFFD, which stands for bytes that are not UTF-8, a text
// that says so.
std::string notInWindows1251(MessageLanguage language, char32_t codePoint);

struct Windows1251Text {
    std::optional<std::string> text; // the Windows-1251 form, when there is one
    std::string problem;             // otherwise: notInWindows1251 of the first character at fault
};
Windows1251Text toWindows1251(MessageLanguage language, std::string_view utf8);

// A setting as the settings file is to keep it: Windows-1251.
struct StorableSetting {
    std::string section;
    std::string key;
    std::string value;
};

struct SettingCheck {
    std::optional<StorableSetting> setting; // when it can be stored and read back unchanged
    std::string problem;                    // otherwise why not (UTF-8, message language)
};

// The one check before a setting is written, for the settings dialog and the
// command line alike: each part converts to Windows-1251, and the file can
// keep it (SettingsFile::canStore: no line end anywhere, no "=" in the key,
// no "]" in the section, no key beginning with ";" or "[").
SettingCheck checkSetting(MessageLanguage language, std::string_view section, std::string_view key,
                          std::string_view value);

} // namespace quorvit::settings
