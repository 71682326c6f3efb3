// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <utility>

namespace quorvit::text {

// The 18 Windows-1251 Cyrillic letters that look like Latin ones. Page bodies
// and split parts write them as those Latin letters: the phone's font draws
// them without a Cyrillic glyph.
inline constexpr std::array<std::pair<unsigned char, char>, 18> kLookAlikes{{
    {0xC0, 'A'},
    {0xC2, 'B'},
    {0xC5, 'E'},
    {0xCA, 'K'},
    {0xCC, 'M'},
    {0xCD, 'H'},
    {0xCE, 'O'},
    {0xD0, 'P'},
    {0xD1, 'C'},
    {0xD2, 'T'},
    {0xD5, 'X'},
    {0xE0, 'a'},
    {0xE5, 'e'},
    {0xEE, 'o'},
    {0xF0, 'p'},
    {0xF1, 'c'},
    {0xF3, 'y'},
    {0xF5, 'x'},
}};

} // namespace quorvit::text
