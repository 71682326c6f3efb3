// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/StartLanguage.h"

#include <algorithm>
#include <cctype>

namespace quorvit::settings {

namespace {

bool sameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<StartLanguage> &current()
{
    static std::optional<StartLanguage> start;
    return start;
}

} // namespace

bool speaksBuiltInEnglish(std::string_view language)
{
    return sameLetters(language, kEnglish);
}

std::optional<std::string> desktopLanguage(const char *lcAll, const char *lcMessages, const char *lang)
{
    std::string_view locale;
    for (const char *variable : {lcAll, lcMessages, lang}) {
        if (variable && *variable) {
            locale = variable;
            break;
        }
    }
    // language[_territory][.codeset][@modifier]
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
    if (code.empty() || code == "C" || code == "POSIX")
        return std::nullopt;
    for (const std::string_view slavic : {"ru", "uk", "be"}) {
        if (sameLetters(code, slavic))
            return std::string(kRussian);
    }
    return std::string(kEnglish);
}

void setStartLanguage(std::optional<StartLanguage> start)
{
    current() = std::move(start);
}

const std::optional<StartLanguage> &startLanguage()
{
    return current();
}

} // namespace quorvit::settings
