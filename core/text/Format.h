// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvit::text {

// Why a pattern cannot be filled; the message language words it
// (formatErrorText in text/Messages.h).
enum class FormatError {
    Invalid,    // a directive other than %s with its modifiers, or a width or result past the limits
    NoArgument, // a directive that names an argument other than the one (index above 0, a second %s)
};

// The outcome of filling a pattern: the text, or why there is none.
struct FormatResult {
    std::optional<std::string> text;
    FormatError error = FormatError::Invalid; // only when there is no text

    explicit operator bool() const { return text.has_value(); }
};

// Fills a pattern that takes one text argument, as the default URL and caption
// patterns and the autofill masks do. A directive is "%" [index ":"] ["-"]
// [width] ["." precision] "s": the width sets the text right-aligned (left with
// "-") and pads with blanks, the precision cuts it, the index 0 names the one
// argument again. "%%" is one percent sign; every other byte is copied.
// Any other directive, or a second directive without an index, is an error.
// A user's pattern never reaches printf.
FormatResult formatPattern(std::string_view pattern, std::string_view argument);

// Widths and precisions above this are refused, so that no pattern can make a
// text of megabytes.
inline constexpr std::size_t kMaxFormatWidth = 4096;
// Nor can a result grow past this.
inline constexpr std::size_t kMaxFormatResult = 65536;

} // namespace quorvit::text
