// SPDX-License-Identifier: GPL-2.0-or-later
#include "HtmlConverter.h"

#include "Cp1251.h"
#include "LookAlike.h"

#include <array>
#include <cstring>
#include <string>

namespace quorvit::text {

namespace {

constexpr unsigned char kEndOfText = 0x1A;

// What every byte becomes when it has no rule of its own (LF, a breaking full
// stop and 0x1A have): up to three bytes, stored four at a time, and how many
// of them count. CR counts none.
struct ByteTable {
    std::array<std::uint32_t, 256> bytes{};
    std::array<std::size_t, 256> length{};
};

ByteTable makeByteTable()
{
    ByteTable table;
    for (unsigned b = 0; b < 256; ++b) {
        std::string utf8;
        appendUtf8(utf8, static_cast<unsigned char>(b));
        std::memcpy(&table.bytes[b], utf8.data(), utf8.size());
        table.length[b] = utf8.size();
    }
    for (const auto &[byte, latin] : kLookAlikes) {
        table.bytes[byte] = 0;
        std::memcpy(&table.bytes[byte], &latin, 1);
        table.length[byte] = 1;
    }
    table.length['\r'] = 0;
    return table;
}

const ByteTable kByteTable = makeByteTable();

// The bytes from in to end, none of them LF or 0x1A, by the table alone. The
// hot loop of every conversion: per byte one load of the byte, one of its
// bytes, one store and one add of its length; eight bytes a round.
char *convertPlain(const unsigned char *in, const unsigned char *end, char *out)
{
    const auto &bytes = kByteTable.bytes;
    const auto &length = kByteTable.length;
    const auto put = [&](unsigned char byte) {
        std::memcpy(out, &bytes[byte], 4);
        out += length[byte];
    };
    for (auto rounds = static_cast<std::size_t>(end - in) / 8; rounds > 0; --rounds, in += 8) {
        const unsigned char b0 = in[0], b1 = in[1], b2 = in[2], b3 = in[3];
        const unsigned char b4 = in[4], b5 = in[5], b6 = in[6], b7 = in[7];
        put(b0);
        put(b1);
        put(b2);
        put(b3);
        put(b4);
        put(b5);
        put(b6);
        put(b7);
    }
    for (; in < end; ++in)
        put(*in);
    return out;
}

const unsigned char *find(const unsigned char *from, const unsigned char *end, unsigned char byte)
{
    const void *at = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return at ? static_cast<const unsigned char *>(at) : end;
}

} // namespace

HtmlConverter::HtmlConverter(LineEnd lineEnd)
    : m_lineBreak(lineEnd == LineEnd::Break ? kLineBreak : std::string_view("<br>\r\n"))
{
}

std::size_t HtmlConverter::convert(const char *data, std::size_t size, char *out)
{
    if (m_ended || size == 0)
        return 0;
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = find(in, in + size, kEndOfText);
    m_ended = end != in + size;

    // Line by line: the stretch up to the next LF goes through the table
    // except for the full stops that break it.
    const std::int64_t start = m_position; // position of in[0]
    char *o = out;
    const unsigned char *p = in;
    while (true) {
        const unsigned char *lineFeed = find(p, end, '\n');
        while (true) {
            // A full stop breaks from this offset in `in` on.
            const std::int64_t breakFrom = m_breakAt + kBreakAfter + 1 - start;
            if (breakFrom >= lineFeed - in)
                break;
            const unsigned char *stop = find(breakFrom <= p - in ? p : in + breakFrom, lineFeed, '.');
            if (stop == lineFeed)
                break;
            o = convertPlain(p, stop, o);
            std::memcpy(o, kStopBreak.data(), kStopBreak.size());
            o += kStopBreak.size();
            m_breakAt = start + (stop - in);
            p = stop + 1;
        }
        o = convertPlain(p, lineFeed, o);
        if (lineFeed == end)
            break;
        std::memcpy(o, m_lineBreak.data(), m_lineBreak.size());
        o += m_lineBreak.size();
        m_breakAt = start + (lineFeed - in);
        p = lineFeed + 1;
    }
    m_position = start + (end - in);
    return static_cast<std::size_t>(o - out);
}

} // namespace quorvit::text
