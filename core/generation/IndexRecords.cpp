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

} // namespace quorvit::generation
