// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Windows-1251, the single-byte code page of every text the program keeps.
// The byte 0x98, undefined in the code page, maps to U+0098 and back.
namespace quorvit::text {

// The Unicode code point of one Windows-1251 byte.
char32_t toUnicode(unsigned char byte);

// The Windows-1251 byte of a code point, or nothing when the code page cannot hold it.
std::optional<unsigned char> fromUnicode(char32_t codePoint);

// Appends the UTF-8 form of one Windows-1251 byte (one to three bytes) to out.
void appendUtf8(std::string &out, unsigned char byte);

// The UTF-8 form of a Windows-1251 text.
std::string toUtf8(std::string_view text);

// The Windows-1251 form of a UTF-8 text.
struct Conversion {
    std::optional<std::string> text; // set on success
    std::size_t badOffset = 0;       // byte offset in the input of the first bad character
    char32_t badCodePoint = 0;       // that character, or U+FFFD for broken UTF-8
};
Conversion fromUtf8(std::string_view utf8);

// For texts that are known to convert (the program's own messages): the
// Windows-1251 form, with '?' for anything the code page cannot hold.
std::string fromUtf8Lossy(std::string_view utf8);

} // namespace quorvit::text
