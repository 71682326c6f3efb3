// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What a character that Windows-1251 lacks becomes, so that a reader sees
// "e" for "é", "ss" for "ß", "<=" for "≤" rather than "?".
namespace quorvit::text {

// A longer form (a ligature spelled out as a phrase) reads worse than "?".
inline constexpr std::size_t kMaxNearestBytes = 8;

struct Nearest {
    enum class Kind {
        Dropped,        // shows nothing (a variation selector, a zero-width space, a mark over a letter)
        Transliterated, // its nearest readable form, one or more Windows-1251 bytes
        Unknown,        // nothing fits: the caller writes its replacement
    };
    Kind kind = Kind::Unknown;
    std::string bytes; // Transliterated: Windows-1251
};

// For a code point that fromUnicode() cannot map. Look-alikes of the code page
// (dashes, spaces) first, then ICU's Latin transliteration, then iconv's. The
// answer depends on the code point alone, whatever the locale.
Nearest nearest(char32_t codePoint);

// Characters that take no room on a page: dropped even where the code page
// holds them (the soft hyphen).
bool isInvisible(char32_t codePoint);

// A combining mark over a Cyrillic letter that the code page holds composed
// ("и" and a breve make "й"): the composed byte, else nothing.
std::optional<unsigned char> composed(unsigned char letter, char32_t mark);

bool isCombiningMark(char32_t codePoint);

} // namespace quorvit::text
