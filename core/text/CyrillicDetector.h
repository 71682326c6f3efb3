// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/SourceEncoding.h"

#include <optional>
#include <string_view>

namespace quorvit::text {

// Step 5 of EncodingDetector: tells Windows-1251, KOI8-R, CP866 and
// ISO-8859-5 apart in a sample of 8-bit Cyrillic text. The sample is read in
// each of the four, every byte through a table of 256 characters taken from
// iconv, and each reading is scored as Russian text: how often its letters
// occur in Russian, whether its words are written in lower case, capitalised
// or in capitals rather than in a mix of cases (a text read in the wrong
// Cyrillic code page turns lower case into upper case, or letters into
// box-drawing characters and punctuation), common pairs of letters, and pairs
// that Russian spelling does not allow. A byte that is no letter in a reading
// counts against it. The best reading wins; nothing when it holds no Russian
// letter, or when two readings score the same.
std::optional<SourceEncoding> detectCyrillic(std::string_view text);

} // namespace quorvit::text
