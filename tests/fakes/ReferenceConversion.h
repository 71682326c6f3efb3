// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Cp1251.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvit::test {

// The split's conversion written out plainly, one source byte at a time: the
// oracle the streamed conversion is checked against.
inline std::string referenceConvert(std::string_view source)
{
    static const std::string_view from = "\xC0\xC2\xC5\xCA\xCC\xCD\xCE\xD0\xD1\xD2\xD5\xE0\xE5\xEE\xF0\xF1\xF3\xF5";
    static const std::string_view to = "ABEKMHOPCTXaeopcyx";
    std::string out;
    std::int64_t lineCharCount = 0;
    for (const char c : source) {
        if (c == '\x1A')
            break;
        if (c != '\r' && c != '\n') {
            if (const auto at = from.find(c); at != std::string_view::npos) {
                out += to[at];
            } else if (c == '.' && lineCharCount > 1000) {
                out += ".<br>";
                lineCharCount = 0;
            } else {
                text::appendUtf8(out, static_cast<unsigned char>(c));
            }
        }
        if (c == '\n') {
            out += "<br>\r\n";
            lineCharCount = 0;
        }
        ++lineCharCount;
    }
    return out;
}

} // namespace quorvit::test
