// SPDX-License-Identifier: GPL-2.0-or-later
#include "IndexRecords.h"

namespace quorvit::generation {

std::string captionUtf16(std::string_view caption)
{
    std::string out;
    out.reserve(caption.size() * 2 + 10);
    for (char ch : caption) {
        const auto c = static_cast<unsigned char>(ch);
        char high = 0x04;
        char low = 0;
        if (c < 0x80) {
            high = 0x00;
            low = ch;
        } else if (c == 0xA8) { // Ё
            low = 0x01;
        } else if (c == 0xB8) { // ё
            low = 0x51;
        } else if (c == 0xCA) { // К as the Latin K
            high = 0x00;
            low = 'K';
        } else {
            // Right for А…я; the rest of 0x80…0xBF follows the same arithmetic.
            low = static_cast<char>(static_cast<unsigned char>(c - 0xB0));
        }
        out += high;
        out += low;
    }
    while (out.size() < 10) {
        out += '\x00';
        out += ' ';
    }
    return out;
}

std::string lcdInRecord(std::int32_t entryIndex, std::string_view url, std::string_view captionUtf16Form)
{
    std::string record = std::to_string(url.size()) + ' ' + std::to_string(captionUtf16Form.size()) + ' ' +
                         std::to_string(entryIndex) + " 0   ";
    record += url;
    record += ' ';
    record += captionUtf16Form;
    return record;
}

std::size_t lcdInPadding(std::uint64_t fileLength)
{
    const auto rest = static_cast<std::size_t>(fileLength % kLcdSlot);
    return rest == 0 ? 0 : kLcdSlot - rest;
}

std::string lInRecord(std::int32_t entryIndex, std::string_view url, std::string_view captionUtf8)
{
    std::string record;
    record.reserve(url.size() + captionUtf8.size() + 7);
    record += static_cast<char>(static_cast<unsigned char>(entryIndex));
    record += static_cast<char>(static_cast<unsigned char>(url.size() + 1));
    record += url;
    record += '\x00';
    record += static_cast<char>(static_cast<unsigned char>(captionUtf8.size() + 1));
    record += captionUtf8;
    record += '\x00';
    record += '\x00';
    record += '\xFE';
    return record;
}

namespace {

// Reads a decimal number of at most 9 digits at pos, then one space.
std::optional<std::size_t> numberThenSpace(std::string_view bytes, std::size_t &pos)
{
    std::size_t value = 0;
    const std::size_t start = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos - start < 9)
        value = value * 10 + static_cast<std::size_t>(bytes[pos++] - '0');
    if (pos == start || pos >= bytes.size() || bytes[pos] != ' ')
        return std::nullopt;
    ++pos;
    return value;
}

} // namespace

std::optional<std::vector<std::int32_t>> lcdInEntries(std::string_view bytes)
{
    std::vector<std::int32_t> entries;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto urlLength = numberThenSpace(bytes, pos);
        const auto captionLength = urlLength ? numberThenSpace(bytes, pos) : std::nullopt;
        const auto entry = captionLength ? numberThenSpace(bytes, pos) : std::nullopt;
        if (!entry || bytes.substr(pos, 4) != "0   ")
            return std::nullopt;
        pos += 4;
        if (*urlLength > bytes.size() - pos || bytes.substr(pos + *urlLength, 1) != " ")
            return std::nullopt;
        pos += *urlLength + 1;
        if (*captionLength > bytes.size() - pos)
            return std::nullopt;
        pos += *captionLength;
        entries.push_back(static_cast<std::int32_t>(*entry));
        if (pos == bytes.size())
            return entries;
        // Spaces up to the next slot, where the next record must start.
        const std::size_t next = pos + lcdInPadding(pos);
        if (next >= bytes.size() || bytes.substr(pos, next - pos).find_first_not_of(' ') != std::string_view::npos)
            return std::nullopt;
        pos = next;
    }
    return std::nullopt; // an empty file holds no record
}

std::optional<std::vector<std::int32_t>> lInEntries(std::string_view bytes)
{
    std::vector<std::int32_t> entries;
    std::size_t pos = 0;
    // A counted string: its count (length + 1), its bytes, 0x00.
    const auto counted = [&]() {
        if (pos >= bytes.size() || bytes[pos] == 0)
            return false;
        const std::size_t length = static_cast<unsigned char>(bytes[pos]) - 1u;
        if (length + 2 > bytes.size() - pos || bytes[pos + 1 + length] != '\0')
            return false;
        pos += length + 2;
        return true;
    };
    while (bytes.substr(pos) != kLInEnd) {
        if (pos >= bytes.size())
            return std::nullopt;
        const auto entry = static_cast<std::int32_t>(static_cast<unsigned char>(bytes[pos++]));
        if (!counted() || !counted() || bytes.substr(pos, 2) != std::string_view("\0\xFE", 2))
            return std::nullopt;
        pos += 2;
        entries.push_back(entry);
    }
    if (entries.empty())
        return std::nullopt;
    return entries;
}

} // namespace quorvit::generation
