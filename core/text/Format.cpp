// SPDX-License-Identifier: GPL-2.0-or-later
#include "Format.h"

namespace quorvit::text {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads decimal digits; false when the number passes the limit.
bool readNumber(std::string_view pattern, std::size_t &pos, std::size_t &value)
{
    value = 0;
    while (pos < pattern.size() && isDigit(pattern[pos])) {
        value = value * 10 + static_cast<std::size_t>(pattern[pos] - '0');
        if (value > kMaxFormatWidth)
            return false;
        ++pos;
    }
    return true;
}

FormatResult invalid()
{
    return {std::nullopt, FormatError::Invalid};
}

FormatResult missing()
{
    return {std::nullopt, FormatError::NoArgument};
}

} // namespace

FormatResult formatPattern(std::string_view pattern, std::string_view argument)
{
    std::string out;
    std::size_t nextArgument = 0;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (pos < pattern.size() && pattern[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        // Index: digits followed by ':'.
        std::size_t start = pos;
        std::size_t number = 0;
        if (!readNumber(pattern, pos, number))
            return invalid();
        if (pos < pattern.size() && pattern[pos] == ':' && pos > start) {
            nextArgument = number;
            ++pos;
        } else {
            pos = start;
        }
        bool leftAlign = false;
        if (pos < pattern.size() && pattern[pos] == '-') {
            leftAlign = true;
            ++pos;
        }
        std::size_t width = 0;
        if (!readNumber(pattern, pos, width))
            return invalid();
        std::optional<std::size_t> precision;
        if (pos < pattern.size() && pattern[pos] == '.') {
            ++pos;
            std::size_t p = 0;
            if (!readNumber(pattern, pos, p))
                return invalid();
            precision = p;
        }
        if (pos >= pattern.size() || (pattern[pos] != 's' && pattern[pos] != 'S'))
            return invalid();
        ++pos;
        if (nextArgument != 0)
            return missing();
        ++nextArgument;

        std::string_view text = argument;
        if (precision && text.size() > *precision)
            text = text.substr(0, *precision);
        const std::size_t padding = width > text.size() ? width - text.size() : 0;
        if (!leftAlign)
            out.append(padding, ' ');
        out.append(text);
        if (leftAlign)
            out.append(padding, ' ');
        if (out.size() > kMaxFormatResult)
            return invalid();
    }
    if (out.size() > kMaxFormatResult)
        return invalid();
    return {std::move(out)};
}

} // namespace quorvit::text
