// SPDX-License-Identifier: GPL-2.0-or-later
#include "Messages.h"

#include "text/Cp1251.h"

namespace quorvit {

std::string w1251(std::string_view utf8)
{
    return text::fromUtf8Lossy(utf8);
}

std::string localized(MessageLanguage language, const Bilingual &message)
{
    return w1251(language == MessageLanguage::English ? message.en : message.ru);
}

std::string localized(MessageLanguage language, const Bilingual &message, std::initializer_list<std::string_view> args)
{
    const std::string pattern = localized(language, message);
    std::string out;
    out.reserve(pattern.size() + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const auto index = static_cast<std::size_t>(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            out += *(args.begin() + index);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string formatErrorText(MessageLanguage language, text::FormatError error, std::string_view pattern)
{
    return localized(language, error == text::FormatError::NoArgument ? msg::FormatNoArgument : msg::FormatInvalid,
                     {pattern});
}

} // namespace quorvit
