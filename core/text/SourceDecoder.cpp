// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/SourceDecoder.h"

#include "text/Cp1251.h"
#include "text/DecodeRuns.h"
#include "text/Nearest.h"
#include "text/SourceMessages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorvit::text {

namespace {

// What iconv_open() gives when it cannot convert.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// iconv's name of an encoding that needs decoding; nothing for Windows-1251.
const char *iconvName(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf8: return "UTF-8";
    case SourceEncoding::Utf16Le: return "UTF-16LE";
    case SourceEncoding::Utf16Be: return "UTF-16BE";
    case SourceEncoding::Koi8R: return "KOI8-R";
    case SourceEncoding::Cp866: return "CP866";
    case SourceEncoding::Iso88595: return "ISO-8859-5";
    case SourceEncoding::Auto:
    case SourceEncoding::Utf16:
    case SourceEncoding::Windows1251: return nullptr;
    }
    return nullptr;
}

bool singleByte(SourceEncoding encoding)
{
    return encoding == SourceEncoding::Koi8R || encoding == SourceEncoding::Cp866 ||
           encoding == SourceEncoding::Iso88595;
}

std::string_view byteOrderMark(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf8: return "\xEF\xBB\xBF";
    case SourceEncoding::Utf16Le: return "\xFF\xFE";
    case SourceEncoding::Utf16Be: return "\xFE\xFF";
    default: return {};
    }
}

SourceEncoding resolved(SourceEncoding encoding)
{
    if (encoding == SourceEncoding::Auto)
        return SourceEncoding::Windows1251;
    if (encoding == SourceEncoding::Utf16)
        return SourceEncoding::Utf16Le;
    return encoding;
}

// Above every code point Windows-1251 holds (U+2122 is its highest).
constexpr char32_t kReverseEnd = 0x2200;

// The Windows-1251 byte of every code point below kReverseEnd, 0 where it has
// none, and 0 for U+001A as well: the end of the text takes the slow way.
// Made from the code page's own table, so that it cannot differ from fromUnicode.
const std::array<unsigned char, kReverseEnd> &reverseTable()
{
    static const auto table = [] {
        std::array<unsigned char, kReverseEnd> bytes{};
        for (unsigned b = 1; b < 256; ++b)
            if (const char32_t codePoint = toUnicode(static_cast<unsigned char>(b)); codePoint < kReverseEnd)
                bytes[codePoint] = static_cast<unsigned char>(b);
        bytes[0x1A] = 0;
        return bytes;
    }();
    return table;
}

// The Windows-1251 byte of every two-byte UTF-8 character it holds, indexed
// by the character's two bytes as a little-endian word; 0 for any other pair
// of bytes. One look-up both checks the sequence and maps it.
const std::array<unsigned char, 0x10000> &pairTable()
{
    static const auto table = [] {
        std::array<unsigned char, 0x10000> bytes{};
        const auto &reverse = reverseTable();
        for (char32_t cp = 0x80; cp < 0x800; ++cp) {
            const unsigned lead = 0xC0 | cp >> 6;
            const unsigned trail = 0x80 | (cp & 0x3F);
            bytes[lead | trail << 8] = reverse[cp];
        }
        return bytes;
    }();
    return table;
}

// What a UTF-8 byte gives after the byte before it: the Windows-1251 byte in
// the low bits, kKeep when it gives one (a lead byte gives none until its
// trail byte), kBroken when the pair is anything but ASCII (without U+001A)
// and the two-byte characters Windows-1251 holds. Checking each pair of
// neighbours checks the whole run without a branch per character. A row per
// lead byte and one for every other byte keep the table small enough for the
// processor's nearest cache.
constexpr std::uint16_t kKeep = 0x100;
constexpr std::uint16_t kBroken = 0x200;

struct NeighbourTable {
    std::array<std::uint16_t, 256> row{};        // of the byte before: where its row starts
    std::array<std::uint16_t, 65 * 256> entry{}; // by row and byte
};

const NeighbourTable &neighbourTable()
{
    static const auto table = [] {
        NeighbourTable t;
        const auto &pairs = pairTable();
        for (unsigned before = 0; before < 256; ++before) {
            const unsigned row = before < 0xC0 ? 0 : before - 0xBF;
            t.row[before] = static_cast<std::uint16_t>(row * 256);
            for (unsigned byte = 0; byte < 256; ++byte) {
                std::uint16_t entry = kBroken;
                if (before >= 0xC0) {
                    if (const unsigned char w = pairs[before | byte << 8])
                        entry = kKeep | w;
                } else if (byte < 0x80 && byte != 0x1A) {
                    entry = kKeep | static_cast<std::uint16_t>(byte);
                } else if (byte >= 0xC0) {
                    entry = 0; // a lead byte, checked with the byte after it
                }
                t.entry[row * 256 + byte] = entry;
            }
        }
        return t;
    }();
    return table;
}

// Bytes of UTF-8 tried at once on the fast way; a run it refuses goes the
// slow way, so that no byte is decoded more than twice.
constexpr std::ptrdiff_t kUtf8Run = 64;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Whether any of the eight bytes of word is 0x80 or above, or 0x1A.
bool notPlainAscii(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const std::uint64_t end = word ^ (kOnes * 0x1A);
    return ((word | ((end - kOnes) & ~end)) & kHigh) != 0;
}

} // namespace

std::array<char32_t, 256> byteCharacters(const char *encoding)
{
    std::array<char32_t, 256> table{};
    table.fill(kNotACharacter);
    const iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == kNoIconv)
        return table;
    for (unsigned b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        std::array<unsigned char, 8> buffer{};
        char *from = &in;
        std::size_t fromLeft = 1;
        char *to = reinterpret_cast<char *>(buffer.data());
        std::size_t room = buffer.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &from, &fromLeft, &to, &room) == static_cast<std::size_t>(-1) || room != 4)
            continue;
        table[b] = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<char32_t>(buffer[3]) << 24;
    }
    iconv_close(cd);
    return table;
}

// What iconv makes of each byte of a single-byte encoding: its code point
// (kInvalid for a byte that is no character) and, where Windows-1251 holds
// it, the Windows-1251 byte; kSlow where the byte needs a closer look (no
// Windows-1251 byte, no character, or the end of the text).
struct SourceDecoder::ByteTable {
    static constexpr std::uint16_t kSlow = 0x100;
    static constexpr char32_t kInvalid = kNotACharacter;
    std::array<std::uint16_t, 256> byte{};
    std::array<char32_t, 256> codePoint{};

    explicit ByteTable(const char *encoding) : codePoint(byteCharacters(encoding))
    {
        byte.fill(kSlow);
        for (unsigned b = 0; b < 256; ++b) {
            const char32_t cp = codePoint[b];
            if (cp == kInvalid || cp == 0x1A)
                continue;
            if (const auto w = fromUnicode(cp))
                byte[b] = *w;
        }
    }
};

SourceDecoder::SourceDecoder(SourceEncoding encoding, std::optional<char> replacement)
    : m_encoding(resolved(encoding)), m_replacement(replacement)
{
    m_reverse = reverseTable().data();
    if (singleByte(m_encoding)) {
        static const ByteTable koi8r(iconvName(SourceEncoding::Koi8R));
        static const ByteTable cp866(iconvName(SourceEncoding::Cp866));
        static const ByteTable iso88595(iconvName(SourceEncoding::Iso88595));
        m_table = m_encoding == SourceEncoding::Koi8R   ? &koi8r
                  : m_encoding == SourceEncoding::Cp866 ? &cp866
                                                        : &iso88595;
    } else if (const char *from = iconvName(m_encoding)) {
        m_iconv = iconv_open("UTF-32LE", from);
    }
}

SourceDecoder::~SourceDecoder()
{
    if (m_iconv != nullptr && m_iconv != kNoIconv)
        iconv_close(m_iconv);
}

bool SourceDecoder::feed(std::string_view bytes, std::string &out)
{
    if (m_ended || m_problem)
        return false;
    if (m_encoding == SourceEncoding::Windows1251) {
        const std::size_t end = bytes.find('\x1A');
        if (end == std::string_view::npos) {
            out.append(bytes);
            return true;
        }
        out.append(bytes.substr(0, end + 1));
        m_ended = true;
        return false;
    }
    if (m_atStart) {
        // Only as many bytes are held as the mark has.
        const std::string_view mark = byteOrderMark(m_encoding);
        const std::size_t take = std::min(bytes.size(), mark.size() - std::min(mark.size(), m_input.size()));
        m_input.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_input.size() < mark.size() && mark.starts_with(m_input))
            return true; // too little yet to tell a mark
        if (!mark.empty() && std::string_view(m_input).starts_with(mark))
            m_input.erase(0, mark.size());
        m_atStart = false;
    }
    return decodeAll(bytes, out, false);
}

bool SourceDecoder::finish(std::string &out)
{
    if (m_problem)
        return false;
    if (m_ended || m_encoding == SourceEncoding::Windows1251)
        return true;
    m_atStart = false;
    decodeAll({}, out, true);
    return !m_problem;
}

bool SourceDecoder::decodeAll(std::string_view bytes, std::string &out, bool last)
{
    const std::size_t start = out.size();
    // Every character takes at least one byte and gives one, or with a
    // replacement up to kMaxNearestBytes of its nearest form.
    const std::size_t perByte = m_replacement ? kMaxNearestBytes : 1;
    out.resize(start + (m_input.size() + bytes.size()) * perByte);
    char *o = out.data() + start;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    if (!m_input.empty()) {
        // A character cut by the end of the piece before: joined with enough of
        // this one to hold the longest character.
        const std::size_t held = m_input.size();
        const std::size_t borrowed = std::min<std::size_t>(bytes.size(), 4);
        const std::string head = m_input + std::string(bytes.substr(0, borrowed));
        m_input.clear();
        // Only the characters that start in the held bytes: a problem further
        // on is seen with the whole piece behind it.
        std::size_t at = 0;
        while (at < held) {
            const std::size_t used =
                throughIconv(head.data() + at, head.data() + head.size(), o, last && borrowed == bytes.size());
            if (used == 0)
                break;
            at += used;
        }
        if (!m_ended && !m_problem && at < held) {
            // Still cut: this piece was too short to complete it.
            m_input = head.substr(at);
            p = end;
        } else if (at >= held) {
            p += at - held; // the borrowed bytes the last character took
        }
    }
    if (!m_ended && !m_problem && p < end) {
        const char *stop = decode(p, end, o, last);
        if (!m_ended && !m_problem && stop < end)
            m_input.assign(stop, end);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    countLines(std::string_view(out).substr(start));
    if (m_problem) {
        m_problem->line = m_line;
        m_problem->column = m_column;
    }
    return !m_ended && !m_problem;
}

// Every character written is one byte, a line feed only for U+000A: the place
// in the source follows from what was written.
void SourceDecoder::countLines(std::string_view written)
{
    const char *at = written.data();
    const char *const end = at + written.size();
    const char *lastLineFeed = nullptr;
    if (m_firstReplacedAt) {
        // Every character before the first replaced one was one byte.
        const std::uint64_t line = m_line + static_cast<std::uint64_t>(std::count(at, m_firstReplacedAt, '\n'));
        const char *lineStart = m_firstReplacedAt;
        while (lineStart > at && lineStart[-1] != '\n')
            --lineStart;
        m_replacements.firstLine = line;
        m_replacements.firstColumn =
            static_cast<std::uint64_t>(m_firstReplacedAt - lineStart) + 1 + (line == m_line ? m_column - 1 : 0);
        m_firstReplacedAt = nullptr;
    }
    while (const void *found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
        lastLineFeed = static_cast<const char *>(found);
        ++m_line;
        at = lastLineFeed + 1;
    }
    if (lastLineFeed)
        m_column = static_cast<std::uint64_t>(end - lastLineFeed);
    else
        m_column += written.size();
}

const char *SourceDecoder::decode(const char *p, const char *end, char *&o, bool last)
{
    if (m_table)
        return decodeTable(p, end, o);
    switch (m_encoding) {
    case SourceEncoding::Utf8: return decodeUtf8(p, end, o, last);
    case SourceEncoding::Utf16Le: return decodeUtf16<false>(p, end, o, last);
    case SourceEncoding::Utf16Be: return decodeUtf16<true>(p, end, o, last);
    default: unreadable(p, end); return p;
    }
}

// The loops keep the output pointer in a local, where it stays in a register;
// o is brought up to date wherever they leave.
const char *SourceDecoder::decodeTable(const char *p, const char *end, char *&o)
{
    const ByteTable &table = *m_table;
    char *q = o;
    for (;;) {
        // Four bytes at a time while none needs a closer look.
        while (end - p >= 4) {
            const std::uint16_t w0 = table.byte[static_cast<unsigned char>(p[0])];
            const std::uint16_t w1 = table.byte[static_cast<unsigned char>(p[1])];
            const std::uint16_t w2 = table.byte[static_cast<unsigned char>(p[2])];
            const std::uint16_t w3 = table.byte[static_cast<unsigned char>(p[3])];
            if ((w0 | w1 | w2 | w3) & ByteTable::kSlow)
                break;
            q[0] = static_cast<char>(w0);
            q[1] = static_cast<char>(w1);
            q[2] = static_cast<char>(w2);
            q[3] = static_cast<char>(w3);
            q += 4;
            p += 4;
        }
        if (p >= end)
            break;
        const auto b = static_cast<unsigned char>(*p);
        if (const std::uint16_t w = table.byte[b]; w != ByteTable::kSlow) {
            *q++ = static_cast<char>(w);
            ++p;
            continue;
        }
        o = q;
        if (table.codePoint[b] == ByteTable::kInvalid) {
            unreadable(p, end);
            return p;
        }
        if (!put(table.codePoint[b], o))
            return p;
        q = o;
        ++p;
    }
    o = q;
    return p;
}

const char *SourceDecoder::decodeUtf8(const char *p, const char *end, char *&o, bool last)
{
    const unsigned char *const reverse = m_reverse;
    const unsigned char *const pairs = pairTable().data();
    const NeighbourTable &neighbours = neighbourTable();
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    const auto *const uEnd = reinterpret_cast<const unsigned char *>(end);
    const bool fastRuns = detail::fastRuns() != detail::FastRuns::None;
    char *q = o;
    while (u < uEnd) {
        const unsigned char *slowUntil = uEnd;
        if (fastRuns) {
            // A block the fast runs refuse goes the slow way.
            slowUntil = detail::utf8Runs(u, uEnd, q);
        } else if (uEnd - u >= kUtf8Run) {
            // A run of ASCII and two-byte characters decodes without a branch
            // per character: the word boundaries of a Cyrillic text would
            // mispredict.
            const unsigned char *stop = u + kUtf8Run;
            if (stop[-1] >= 0xC0)
                --stop; // a run ends between characters
            char *w = q;
            unsigned row = 0;
            unsigned broken = 0;
            for (const unsigned char *b = u; b < stop; ++b) {
                const unsigned byte = *b; // read once: the store below may alias it
                const std::uint16_t entry = neighbours.entry[row + byte];
                row = neighbours.row[byte];
                *w = static_cast<char>(entry);
                w += entry >> 8 & 1;
                broken |= entry;
            }
            if ((broken & kBroken) == 0) {
                q = w;
                u = stop;
                continue;
            }
            slowUntil = stop;
        }
        while (u < slowUntil) {
            // Runs of two-byte characters, the letters of a Cyrillic text.
            while (uEnd - u >= 2) {
                const unsigned char w = pairs[u[0] | unsigned{u[1]} << 8];
                if (w == 0)
                    break;
                *q++ = static_cast<char>(w);
                u += 2;
            }
            if (u >= uEnd)
                break;
            const unsigned c = *u;
            if (c < 0x80) {
                if (c != 0x1A) {
                    *q++ = static_cast<char>(c);
                    ++u;
                    // Runs of plain ASCII eight bytes at a time.
                    std::uint64_t word;
                    while (uEnd - u >= 8 && *u < 0x80 && (std::memcpy(&word, u, 8), !notPlainAscii(word))) {
                        std::memcpy(q, &word, 8);
                        q += 8;
                        u += 8;
                    }
                    continue;
                }
            } else if (c >= 0xE0 && c < 0xF0 && uEnd - u >= 3 && isContinuation(u[1]) && isContinuation(u[2])) {
                const unsigned cp = (c & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
                // Below U+0800 it is overlong; that and the rest go to iconv.
                if (cp >= 0x800 && cp < kReverseEnd && reverse[cp] != 0) {
                    *q++ = static_cast<char>(reverse[cp]);
                    u += 3;
                    continue;
                }
            }
            o = q;
            const std::size_t used = throughIconv(reinterpret_cast<const char *>(u), end, o, last);
            q = o;
            if (used == 0)
                return reinterpret_cast<const char *>(u);
            u += used;
        }
    }
    o = q;
    return reinterpret_cast<const char *>(u);
}

template <bool BigEndian> const char *SourceDecoder::decodeUtf16(const char *p, const char *end, char *&o, bool last)
{
    const unsigned char *const reverse = m_reverse;
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    const auto *const uEnd = reinterpret_cast<const unsigned char *>(end);
    const bool fastRuns = detail::fastRuns() != detail::FastRuns::None;
    char *q = o;
    while (u < uEnd) {
        // A block the fast runs refuse goes the slow way.
        const unsigned char *const slowUntil = fastRuns ? detail::utf16Runs(BigEndian, u, uEnd, q) : uEnd;
        while (u < slowUntil) {
            if (uEnd - u >= 2) {
                const unsigned unit = BigEndian ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]);
                // Below kReverseEnd there are no surrogates.
                if (unit < kReverseEnd && (reverse[unit] != 0 || unit == 0)) {
                    *q++ = static_cast<char>(reverse[unit]);
                    u += 2;
                    continue;
                }
            }
            o = q;
            const std::size_t used = throughIconv(reinterpret_cast<const char *>(u), end, o, last);
            q = o;
            if (used == 0)
                return reinterpret_cast<const char *>(u);
            u += used;
        }
    }
    o = q;
    return reinterpret_cast<const char *>(u);
}

// One character through iconv. The bytes it took; 0 where decoding stopped
// (the end of the text, a problem) or, unless last, at a character cut by end.
std::size_t SourceDecoder::throughIconv(const char *p, const char *end, char *&o, bool last)
{
    if (m_iconv == nullptr || m_iconv == kNoIconv) {
        unreadable(p, end);
        return 0;
    }
    // No character is longer than four bytes; iconv given more would decode
    // ahead into its own buffer and then do it again for the one that fits.
    char *in = const_cast<char *>(p);
    std::size_t inLeft = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4);
    std::array<unsigned char, 4> buffer{}; // UTF-32LE: room for exactly one character
    char *produced = reinterpret_cast<char *>(buffer.data());
    std::size_t room = buffer.size();
    const std::size_t result = iconv(m_iconv, &in, &inLeft, &produced, &room);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    if (room == 0) {
        const char32_t cp = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<char32_t>(buffer[3]) << 24;
        if (!put(cp, o))
            return 0;
        return static_cast<std::size_t>(in - p);
    }
    if (error == EINVAL && !last)
        return 0; // a character cut by the end of the piece: wait for the rest
    unreadable(p, end);
    return 0;
}

bool SourceDecoder::put(char32_t codePoint, char *&o)
{
    if (codePoint == 0x1A) {
        *o++ = '\x1A';
        m_ended = true;
        return false;
    }
    if (const auto byte = fromUnicode(codePoint)) {
        *o++ = static_cast<char>(*byte);
    } else if (m_replacement) {
        // The replacement stands only for what has no readable form.
        const Nearest form = nearest(codePoint);
        if (m_replaced++ == 0)
            m_firstReplacedAt = o;
        auto &examples = m_replacements.examples;
        if (std::find(examples.begin(), examples.end(), codePoint) == examples.end()) {
            if (examples.size() < Replacements::kMaxExamples)
                examples.push_back(codePoint);
            else
                m_replacements.moreKinds = true;
        }
        if (form.kind == Nearest::Kind::Transliterated && form.bytes.size() <= kMaxNearestBytes) {
            o = std::copy(form.bytes.begin(), form.bytes.end(), o);
            ++m_replacements.nearest;
        } else if (form.kind != Nearest::Kind::Dropped) {
            *o++ = *m_replacement;
            ++m_replacements.replaced;
        } else {
            ++m_replacements.dropped;
        }
    } else {
        m_problem = DecodeProblem{DecodeProblem::Kind::Unwritable, 0, 0, codePoint, {}};
        return false;
    }
    return true;
}

void SourceDecoder::unreadable(const char *p, const char *end)
{
    m_problem = DecodeProblem{DecodeProblem::Kind::Unreadable, 0, 0, 0,
                              std::string(p, std::min<std::size_t>(4, static_cast<std::size_t>(end - p)))};
}

std::string problemMessage(MessageLanguage language, const DecodeProblem &problem, SourceEncoding encoding,
                           const std::string &fileName)
{
    const std::string file = fromUtf8Lossy(fileName);
    const std::string line = std::to_string(problem.line);
    const std::string column = std::to_string(problem.column);
    if (problem.kind == DecodeProblem::Kind::Unwritable) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(problem.codePoint));
        // A box-drawing character in a text read as 8-bit Cyrillic means a wrong encoding.
        if (problem.codePoint >= 0x2500 && problem.codePoint <= 0x259F)
            return localized(language, msg::BoxDrawing, {file, line, column, name, encodingTitle(resolved(encoding))});
        return localized(language, msg::Unwritable, {file, line, column, name});
    }
    std::string bytes;
    for (const unsigned char c : problem.bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%s%02X", bytes.empty() ? "" : " ", c);
        bytes += pair;
    }
    return localized(language, msg::Unreadable, {file, line, column, bytes, encodingTitle(resolved(encoding))});
}

std::string replacementsMessage(MessageLanguage language, const Replacements &replacements, char replacement,
                                const std::string &fileName)
{
    if (replacements.count() == 0)
        return {};
    std::string kinds;
    const auto kind = [&](std::uint64_t count, const Bilingual &words) {
        if (count > 0)
            kinds += (kinds.empty() ? "" : ", ") +
                     localized(language, words, {std::to_string(count), std::string(1, replacement)});
    };
    kind(replacements.dropped, msg::KindDropped);
    kind(replacements.nearest, msg::KindNearest);
    kind(replacements.replaced, msg::KindReplaced);
    std::string examples;
    for (const char32_t codePoint : replacements.examples) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
        examples += (examples.empty() ? "" : ", ") + std::string(name);
    }
    if (replacements.moreKinds)
        examples += ", ...";
    return localized(language, msg::Replaced,
                     {fromUtf8Lossy(fileName), std::to_string(replacements.count()), kinds, examples,
                      std::to_string(replacements.firstLine), std::to_string(replacements.firstColumn)});
}

std::optional<std::string> replacedShareRefusal(MessageLanguage language, std::uint64_t replaced, std::uint64_t length,
                                                SourceEncoding encoding, const std::string &fileName)
{
    // A few accented names in a short text stay below both marks.
    constexpr std::uint64_t kPerCent = 5;
    constexpr std::uint64_t kFewest = 20;
    if (replaced < kFewest || replaced * 100 <= length * kPerCent)
        return std::nullopt;
    return localized(
        language, msg::TooManyReplaced,
        {fromUtf8Lossy(fileName), std::string(encodingTitle(resolved(encoding))), std::to_string(replaced)});
}

} // namespace quorvit::text
