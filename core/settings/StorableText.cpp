// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/StorableText.h"

#include "settings/SettingsFile.h"
#include "text/Cp1251.h"

#include <cstdio>

namespace quorvit::settings {

namespace {

constexpr Bilingual kNotInCodePage{"Символ \"%c\" (%u) нельзя сохранить в кодировке Windows-1251. "
                                   "Удалите или замените его.",
                                   "The character \"%c\" (%u) cannot be stored in the Windows-1251 code page. "
                                   "Please remove or replace it."};
constexpr Bilingual kNotUtf8{"Текст содержит байты, которые не являются UTF-8.",
                             "The text holds bytes that are not UTF-8."};
constexpr Bilingual kLineEnd{"Значение настройки не может содержать перевод строки.",
                             "A setting cannot hold a line break."};
constexpr Bilingual kBadName{"Имя раздела не может содержать \"]\", а имя ключа не может содержать \"=\" "
                             "и начинаться с \";\" или \"[\".",
                             "A section name cannot hold \"]\", and a key cannot hold \"=\" or begin with \";\" "
                             "or \"[\"."};

std::string_view utf8Of(MessageLanguage language, const Bilingual &message)
{
    return language == MessageLanguage::English ? message.en : message.ru;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool holdsLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::string notInWindows1251(MessageLanguage language, char32_t codePoint)
{
    if (codePoint == U'\uFFFD')
        return std::string(utf8Of(language, kNotUtf8));
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
    std::string out;
    const std::string_view pattern = utf8Of(language, kNotInCodePage);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'c') {
            appendUtf8(out, codePoint);
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'u') {
            out += code;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

Windows1251Text toWindows1251(MessageLanguage language, std::string_view utf8)
{
    text::Conversion converted = text::fromUtf8(utf8);
    if (converted.text)
        return {std::move(converted.text), {}};
    return {std::nullopt, notInWindows1251(language, converted.badCodePoint)};
}

SettingCheck checkSetting(MessageLanguage language, std::string_view section, std::string_view key,
                          std::string_view value)
{
    StorableSetting setting;
    for (auto [utf8, target] :
         {std::pair{section, &setting.section}, std::pair{key, &setting.key}, std::pair{value, &setting.value}}) {
        Windows1251Text converted = toWindows1251(language, utf8);
        if (!converted.text)
            return {std::nullopt, std::move(converted.problem)};
        *target = std::move(*converted.text);
    }
    if (!SettingsFile::canStore(setting.section, setting.key, setting.value)) {
        const bool lineEnd = holdsLineEnd(section) || holdsLineEnd(key) || holdsLineEnd(value);
        return {std::nullopt, std::string(utf8Of(language, lineEnd ? kLineEnd : kBadName))};
    }
    return {std::move(setting), {}};
}

} // namespace quorvit::settings
