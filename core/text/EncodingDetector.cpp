// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/EncodingDetector.h"

#include "text/CyrillicDetector.h"

#include <algorithm>
#include <istream>
#include <vector>

namespace quorvit::text {

namespace {

// Share of UTF-16 code units whose high byte must be 0x00 (ASCII) or 0x04
// (Cyrillic) before a text without a mark counts as UTF-16, in per cent.
constexpr std::size_t kUtf16Share = 90;
// Whole UTF-8 sequences beyond ASCII that make a text with bytes that are no
// UTF-8 count as UTF-8 all the same (when they are at least as many).
constexpr std::size_t kMostlyUtf8Sequences = 4;

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

bool isUtf16HighByte(char byte)
{
    return byte == '\x00' || byte == '\x04';
}

} // namespace

bool EncodingDetector::feed(std::string_view bytes)
{
    if (m_decided)
        return false;
    if (!m_headDone) {
        const std::size_t take = std::min(bytes.size(), kHeadBytes - m_head.size());
        m_head.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_head.size() < kHeadBytes)
            return true;
        examineHead();
        if (m_decided)
            return false;
    }
    scan(bytes);
    return !m_decided;
}

Detection EncodingDetector::finish()
{
    if (!m_headDone)
        examineHead();
    if (!m_decided)
        settle();
    return m_verdict;
}

void EncodingDetector::examineHead()
{
    m_headDone = true;
    const auto decide = [this](SourceEncoding encoding, EncodingBasis basis) {
        m_verdict = {encoding, basis};
        m_decided = true;
    };
    if (startsWith(m_head, "\xEF\xBB\xBF"))
        return decide(SourceEncoding::Utf8, EncodingBasis::ByteOrderMark);
    if (startsWith(m_head, "\xFF\xFE"))
        return decide(SourceEncoding::Utf16Le, EncodingBasis::ByteOrderMark);
    if (startsWith(m_head, "\xFE\xFF"))
        return decide(SourceEncoding::Utf16Be, EncodingBasis::ByteOrderMark);

    const std::size_t units = m_head.size() / 2;
    if (units >= 2) {
        std::size_t highFirst = 0;  // big-endian high bytes
        std::size_t highSecond = 0; // little-endian high bytes
        for (std::size_t i = 0; i < units; ++i) {
            highFirst += isUtf16HighByte(m_head[2 * i]);
            highSecond += isUtf16HighByte(m_head[2 * i + 1]);
        }
        if (highSecond * 100 >= units * kUtf16Share && highSecond > highFirst)
            return decide(SourceEncoding::Utf16Le, EncodingBasis::Utf16Pattern);
        if (highFirst * 100 >= units * kUtf16Share && highFirst > highSecond)
            return decide(SourceEncoding::Utf16Be, EncodingBasis::Utf16Pattern);
    }
    scan(m_head);
}

void EncodingDetector::scan(std::string_view bytes)
{
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0x1A) // the text ends here
            return settle();
        if (m_sample.empty() && c < 0x80)
            continue;
        m_sample += byte;
        // Past a byte that is no UTF-8 the check starts afresh, counting
        // both, so that one bad byte in a UTF-8 text is told as such.
        const bool continuation = m_utf8Need > 0;
        if (!utf8Step(c)) {
            m_utf8Valid = false;
            ++m_utf8Bad;
            m_utf8Need = 0;
            m_utf8Low = 0x80;
            m_utf8High = 0xBF;
        } else if (continuation && m_utf8Need == 0) {
            ++m_utf8Sequences;
        }
        if (m_sample.size() == kSampleBytes)
            return settle();
    }
}

void EncodingDetector::settle()
{
    m_decided = true;
    if (m_sample.empty()) {
        m_verdict = {SourceEncoding::Windows1251, EncodingBasis::PlainAscii};
    } else if (m_utf8Valid) {
        // A character cut by the end of the sample is no reason to doubt.
        m_verdict = {SourceEncoding::Utf8, EncodingBasis::ValidUtf8};
    } else if (m_utf8Sequences >= kMostlyUtf8Sequences && m_utf8Sequences >= m_utf8Bad) {
        // In 8-bit Cyrillic a letter is hardly ever followed by a byte that
        // completes a UTF-8 sequence: so many of them are UTF-8.
        m_verdict = {SourceEncoding::Utf8, EncodingBasis::MostlyUtf8};
    } else if (const auto found = detectCyrillic(m_sample)) {
        m_verdict = {*found, EncodingBasis::Detector};
    } else {
        m_verdict = {SourceEncoding::Windows1251, EncodingBasis::NoVerdict};
    }
    m_sample.clear();
    m_sample.shrink_to_fit();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool EncodingDetector::utf8Step(unsigned char byte)
{
    if (m_utf8Need > 0) {
        if (byte < m_utf8Low || byte > m_utf8High)
            return false;
        m_utf8Low = 0x80;
        m_utf8High = 0xBF;
        --m_utf8Need;
        return true;
    }
    if (byte < 0x80)
        return true;
    if (byte >= 0xC2 && byte <= 0xDF) {
        m_utf8Need = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        m_utf8Need = 2;
        m_utf8Low = byte == 0xE0 ? 0xA0 : 0x80;
        m_utf8High = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        m_utf8Need = 3;
        m_utf8Low = byte == 0xF0 ? 0x90 : 0x80;
        m_utf8High = byte == 0xF4 ? 0x8F : 0xBF;
    } else {
        return false;
    }
    return true;
}

Detection detectEncoding(std::istream &source)
{
    EncodingDetector detector;
    std::vector<char> buffer(64 * 1024);
    while (source) {
        source.read(buffer.data(), buffer.size());
        const auto got = static_cast<std::size_t>(source.gcount());
        if (got == 0 || !detector.feed(std::string_view(buffer.data(), got)))
            break;
    }
    return detector.finish();
}

} // namespace quorvit::text
