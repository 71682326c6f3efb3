// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two languages built into the program, and the one a start takes where
// quorvit.ini does not name one.
namespace quorvit::settings {

inline constexpr std::string_view kRussian = "Russian";
inline constexpr std::string_view kEnglish = "English";

// Whether a language section falls back on the built-in English texts: the
// section English in any letter case does; every other name falls back on
// the Russian ones.
bool speaksBuiltInEnglish(std::string_view language);

// The language the desktop's locale asks for: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides. Russian for ru, uk
// and be; English for any other language; nothing for a locale that names no
// language (C, POSIX, none at all), which keeps the program's own default.
std::optional<std::string> desktopLanguage(const char *lcAll, const char *lcMessages, const char *lang);

// What Settings::load and the settings dialog take for the keys Language and
// EnError when quorvit.ini lacks them: by default an empty Language (the
// built-in Russian texts) and Russian messages. The window sets the
// desktop's language here; forced, as the command line's --lang does, it
// replaces the stored keys too.
struct StartLanguage {
    std::string language;
    bool forced = false;
};
void setStartLanguage(std::optional<StartLanguage> start);
const std::optional<StartLanguage> &startLanguage();

} // namespace quorvit::settings
