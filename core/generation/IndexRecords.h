// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The per-entry records of the two index files and the caption forms they use.
namespace quorvit::generation {

// The C350 index lcd_in keeps each record at the start of a slot of this size.
inline constexpr std::size_t kLcdSlot = 313;
// A counted string of l_in holds at most this many bytes (its count is one byte).
inline constexpr std::size_t kMaxCounted = 254;

// The C350 caption: UTF-16 big-endian from Windows-1251, with the capital К
// written as the Latin K (its regular form would hold the byte 0x1A), padded
// with spaces to at least 10 bytes.
std::string captionUtf16(std::string_view caption);

// One record of lcd_in: "<url length> <caption length> <entry> 0   <url> <caption>",
// numbers in decimal, the caption in its C350 form. Not padded.
std::string lcdInRecord(std::int32_t entryIndex, std::string_view url, std::string_view captionUtf16Form);

// Spaces that bring a file of the given length to the next slot boundary.
std::size_t lcdInPadding(std::uint64_t fileLength);

// One record of l_in: the entry number, the URL and the UTF-8 caption as
// counted strings, then 0x00 0xFE. The caller checks the counted limits.
std::string lInRecord(std::int32_t entryIndex, std::string_view url, std::string_view captionUtf8);

// What follows the last record of l_in.
inline constexpr std::string_view kLInEnd = "\xFF\xFF";

// The entry numbers of the records of a whole index file, in file order:
// lcd_in (records at slot boundaries, spaces between) or l_in (records, then
// 0xFF 0xFF). Nothing when the bytes are no whole index of that form, as a
// stopped run leaves them.
std::optional<std::vector<std::int32_t>> lcdInEntries(std::string_view bytes);
std::optional<std::vector<std::int32_t>> lInEntries(std::string_view bytes);

} // namespace quorvit::generation
