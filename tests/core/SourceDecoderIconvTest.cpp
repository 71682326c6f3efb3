// SPDX-License-Identifier: GPL-2.0-or-later
// The decoder against iconv over every byte of the single-byte encodings and
// every code point of UTF-8 and UTF-16: the decoder's own tables and fast
// ways must give what iconv gives, refusals and their places included.

#include "core/GenerationTestSupport.h"
#include "text/Cp1251.h"
#include "text/DecodeRuns.h"
#include "text/Nearest.h"
#include "text/SourceDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace quorvit::text;
using quorvit::testing::showHex;
using quorvit::text::detail::FastRuns;

namespace {

struct Result {
    std::string text;
    bool ok = true;
    std::optional<DecodeProblem> problem;
    std::uint64_t replaced = 0;
};

const char *iconvName(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf8: return "UTF-8";
    case SourceEncoding::Utf16Le: return "UTF-16LE";
    case SourceEncoding::Utf16Be: return "UTF-16BE";
    case SourceEncoding::Koi8R: return "KOI8-R";
    case SourceEncoding::Cp866: return "CP866";
    case SourceEncoding::Iso88595: return "ISO-8859-5";
    default: return "WINDOWS-1251";
    }
}

// The whole text through iconv at once, then each character into
// Windows-1251: the plain way the decoder has to agree with. No mark is
// skipped; the texts here have none.
Result reference(SourceEncoding encoding, const std::string &bytes, std::optional<char> replacement = std::nullopt)
{
    const iconv_t cd = iconv_open("UTF-32LE", iconvName(encoding));
    std::vector<char> wide(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    char *put = wide.data();
    std::size_t room = wide.size();
    const bool failed = iconv(cd, &in, &inLeft, &put, &room) == static_cast<std::size_t>(-1);
    iconv_close(cd);
    Result result;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    for (const char *at = wide.data(); at < put; at += 4) {
        const auto byte = [&](int k) { return static_cast<char32_t>(static_cast<unsigned char>(at[k])); };
        const char32_t cp = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        if (cp == 0x1A) {
            result.text += '\x1A';
            return result;
        }
        if (const auto w = fromUnicode(cp)) {
            result.text += static_cast<char>(*w);
        } else if (replacement) {
            // The nearest readable form, nothing for what shows nothing, else the replacement.
            const Nearest form = nearest(cp);
            if (form.kind == Nearest::Kind::Transliterated)
                result.text += form.bytes;
            else if (form.kind == Nearest::Kind::Unknown)
                result.text += *replacement;
            ++result.replaced;
        } else {
            result.ok = false;
            result.problem = DecodeProblem{DecodeProblem::Kind::Unwritable, line, column, cp, {}};
            return result;
        }
        if (cp == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    if (failed) {
        result.ok = false;
        result.problem = DecodeProblem{DecodeProblem::Kind::Unreadable, line, column, 0, std::string(in, inLeft)};
    }
    return result;
}

Result decode(SourceEncoding encoding, const std::string &bytes, std::size_t piece,
              std::optional<char> replacement = std::nullopt)
{
    SourceDecoder decoder(encoding, replacement);
    Result result;
    bool going = true;
    for (std::size_t at = 0; going && at < bytes.size(); at += piece)
        going = decoder.feed(std::string_view(bytes).substr(at, piece), result.text);
    result.ok = decoder.finish(result.text);
    result.problem = decoder.problem();
    result.replaced = decoder.replaced();
    return result;
}

// The same text, the same refusal at the same place. The bytes shown for
// an unreadable place are those the decoder had: up to four from there, as
// far as the pieces fed so far reach.
void expectSame(const Result &got, const Result &expected, const std::string &what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(showHex(got.text), showHex(expected.text));
    EXPECT_EQ(got.ok, expected.ok);
    EXPECT_EQ(got.replaced, expected.replaced);
    ASSERT_EQ(got.problem.has_value(), expected.problem.has_value());
    if (!got.problem)
        return;
    EXPECT_EQ(got.problem->kind, expected.problem->kind);
    EXPECT_EQ(got.problem->line, expected.problem->line);
    EXPECT_EQ(got.problem->column, expected.problem->column);
    EXPECT_EQ(got.problem->codePoint, expected.problem->codePoint);
    EXPECT_FALSE(got.problem->bytes.empty() && expected.problem->kind == DecodeProblem::Kind::Unreadable);
    EXPECT_EQ(showHex(got.problem->bytes), showHex(expected.problem->bytes.substr(0, got.problem->bytes.size())));
}

std::string encode(const std::u32string &text, SourceEncoding encoding)
{
    const iconv_t cd = iconv_open(iconvName(encoding), "UTF-32LE");
    std::string wide;
    for (const char32_t cp : text)
        for (int k = 0; k < 4; ++k)
            wide += static_cast<char>(cp >> (8 * k) & 0xFF);
    std::string out(wide.size() * 2, '\0');
    char *in = wide.data();
    std::size_t inLeft = wide.size();
    char *put = out.data();
    std::size_t room = out.size();
    iconv(cd, &in, &inLeft, &put, &room);
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

constexpr SourceEncoding kWide[] = {SourceEncoding::Utf8, SourceEncoding::Utf16Le, SourceEncoding::Utf16Be};

// Runs test in each way the decoder can take on this processor: its widest
// vector runs, the narrower ones, and its own loops alone.
template <typename Test> void inEveryWay(Test test)
{
    const FastRuns chosen = detail::fastRuns();
    for (const auto &[way, name] : {std::pair{FastRuns::Avx2, "AVX2"}, std::pair{FastRuns::Ssse3, "SSSE3"},
                                    std::pair{FastRuns::None, "own loops"}}) {
        if (way > chosen)
            continue;
        detail::limitFastRuns(way);
        SCOPED_TRACE(name);
        test();
    }
    detail::limitFastRuns(chosen);
}

std::vector<char32_t> codePointsToTry()
{
    std::vector<char32_t> codePoints;
    for (char32_t cp = 0; cp < 0x2400; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            codePoints.push_back(cp);
    for (const char32_t cp : {0xFEFFu, 0xFFFDu, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu})
        codePoints.push_back(cp);
    return codePoints;
}

} // namespace

TEST(SourceDecoderAgainstIconv, EveryByteOfEachSingleByteEncoding)
{
    for (const SourceEncoding encoding : {SourceEncoding::Koi8R, SourceEncoding::Cp866, SourceEncoding::Iso88595}) {
        for (int b = 0; b < 256; ++b) {
            // After a line, so that the place of a refusal is checked as well.
            const std::string text = std::string("ab\ncd") + static_cast<char>(b) + "e";
            expectSame(decode(encoding, text, 3), reference(encoding, text),
                       std::string(iconvName(encoding)) + " byte " + std::to_string(b));
        }
    }
}

// Every code point, each one alone after a line, refused or not: every
// character Windows-1251 holds comes the fast way, the rest through iconv.
TEST(SourceDecoderAgainstIconv, EveryCodePointAloneInUtf8AndUtf16)
{
    for (const SourceEncoding encoding : kWide) {
        for (const char32_t cp : codePointsToTry()) {
            const std::string text = encode({U'a', U'\n', U'b', cp, U'c'}, encoding);
            expectSame(decode(encoding, text, 5), reference(encoding, text),
                       std::string(iconvName(encoding)) + " U+" + std::to_string(cp));
        }
    }
}

// All code points in one text with a replacement, fed in pieces that cut
// characters everywhere.
TEST(SourceDecoderAgainstIconv, AllCodePointsInOneTextWithReplacement)
{
    // Every code point up to U+3000 (the scripts Windows-1251 holds and their
    // neighbours) and a sample of the rest up to U+10FFFF: each character
    // without a code page byte asks for its nearest form, which is slow.
    std::u32string all;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp)
        if ((cp < 0xD800 || cp > 0xDFFF) && cp != 0x1A &&
            (cp < 0x3000 || cp % 251 == 0 || (cp >= 0xFFFD && cp <= 0xFFFF) || cp == 0x10FFFF))
            all += cp;
    for (const SourceEncoding encoding : kWide) {
        const std::string text = encode(all, encoding);
        ASSERT_GT(text.size(), all.size());
        const Result expected = reference(encoding, text, '?');
        ASSERT_TRUE(expected.ok);
        inEveryWay([&] {
            for (const std::size_t piece : {std::size_t{4093}, std::size_t{65536}}) {
                const Result got = decode(encoding, text, piece, '?');
                EXPECT_TRUE(got.ok);
                EXPECT_EQ(got.replaced, expected.replaced);
                EXPECT_TRUE(got.text == expected.text) << iconvName(encoding) << " in pieces of " << piece;
            }
        });
    }
}

// Broken UTF-8: every pair of bytes that starts beyond ASCII, and every
// three-byte start with the second byte anything and a telling third, whole
// and a byte at a time.
TEST(SourceDecoderAgainstIconv, BrokenUtf8SequencesAreRefusedAsIconvRefusesThem)
{
    std::vector<std::string> sequences;
    for (int lead = 0x80; lead < 0x100; ++lead)
        for (int second = 0; second < 0x100; ++second)
            sequences.push_back({static_cast<char>(lead), static_cast<char>(second)});
    for (int lead = 0xE0; lead < 0xF0; ++lead)
        for (int second = 0; second < 0x100; ++second)
            for (const int third : {0x00, 0x41, 0x80, 0xBF, 0xC0, 0xD0})
                sequences.push_back({static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)});
    for (const std::string &sequence : sequences) {
        for (const std::string &text : {"x\n" + sequence + "yz", "x\n" + sequence}) {
            const Result expected = reference(SourceEncoding::Utf8, text);
            for (const std::size_t piece : {std::size_t{1}, text.size()}) {
                expectSame(decode(SourceEncoding::Utf8, text, piece), expected,
                           showHex(text) + " in pieces of " + std::to_string(piece));
            }
        }
    }
}

// Broken UTF-8 amid long Cyrillic runs, which decode many bytes at a time:
// placed at each byte around where such a run ends, and fed whole and in
// pieces that cut the runs elsewhere.
TEST(SourceDecoderAgainstIconv, BrokenUtf8AmidLongRunsIsRefusedAsIconvRefusesIt)
{
    const std::string letters =
        encode(U"съешь же ещё этих мягких французских булок, да выпей чаю\n", SourceEncoding::Utf8);
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (const int second : {0x00, 0x1A, 0x41, 0x80, 0x91, 0xBF, 0xC0, 0xD1, 0xFF}) {
            const std::string sequence{static_cast<char>(lead), static_cast<char>(second)};
            for (std::size_t before = 56; before <= 68; ++before) {
                // An ASCII byte first moves the letters by one.
                const std::string head = (before % 2 ? "x" : "") + letters + letters;
                const std::string text = head.substr(0, before) + sequence + letters + letters;
                const Result expected = reference(SourceEncoding::Utf8, text);
                inEveryWay([&] {
                    for (const std::size_t piece : {std::size_t{37}, text.size()})
                        expectSame(decode(SourceEncoding::Utf8, text, piece), expected,
                                   showHex(sequence) + " after " + std::to_string(before) + " bytes in pieces of " +
                                       std::to_string(piece));
                });
            }
        }
    }
}

// Every UTF-16 code unit alone, lone surrogates and a cut pair included.
TEST(SourceDecoderAgainstIconv, EveryUtf16CodeUnitAlone)
{
    for (const SourceEncoding encoding : {SourceEncoding::Utf16Le, SourceEncoding::Utf16Be}) {
        const bool big = encoding == SourceEncoding::Utf16Be;
        const auto unit = [big](unsigned u) {
            const char high = static_cast<char>(u >> 8);
            const char low = static_cast<char>(u & 0xFF);
            return big ? std::string{high, low} : std::string{low, high};
        };
        for (unsigned u = 0; u < 0x10000; ++u) {
            const std::string text = unit('a') + unit('\n') + unit(u) + unit('b');
            expectSame(decode(encoding, text, 3), reference(encoding, text),
                       std::string(iconvName(encoding)) + " unit " + std::to_string(u));
        }
        const std::string cut = unit('a') + unit(0xD83D);
        expectSame(decode(encoding, cut, 1), reference(encoding, cut), "a high surrogate at the end");
    }
}

// Every code point, and in UTF-16 lone and swapped surrogates, amid long runs
// of Cyrillic and ASCII, which the vector runs decode a block at a time: each
// at another place against the blocks' edges, so that blocks end before it,
// on it and inside the letters around it.
TEST(SourceDecoderAgainstIconv, EveryCodePointAmidLongRuns)
{
    const std::u32string run = U"Съешь же ещё этих мягких французских булок, да выпей чаю.\nЁлка, Ѓ, Ў. ";
    const std::u32string around = run + run;
    for (const SourceEncoding encoding : kWide) {
        std::vector<std::string> texts;
        std::size_t at = 0;
        const auto amid = [&](const std::string &middle) {
            at = (at + 7) % run.size();
            return encode(around.substr(at), encoding) + middle + encode(around, encoding);
        };
        for (const char32_t cp : codePointsToTry())
            texts.push_back(amid(encode(std::u32string(1, cp), encoding)));
        if (encoding != SourceEncoding::Utf8) {
            const bool big = encoding == SourceEncoding::Utf16Be;
            for (const unsigned unit : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu}) {
                const char high = static_cast<char>(unit >> 8);
                const char low = static_cast<char>(unit & 0xFF);
                texts.push_back(amid(big ? std::string{high, low} : std::string{low, high}));
            }
            const std::string pair = encode(U"\U0001F600", encoding);
            texts.push_back(amid(pair.substr(2) + pair.substr(0, 2))); // the low surrogate first
        }
        for (const std::string &text : texts) {
            const Result expected = reference(encoding, text);
            inEveryWay([&] {
                for (const std::size_t piece : {std::size_t{97}, text.size()})
                    expectSame(decode(encoding, text, piece), expected,
                               std::string(iconvName(encoding)) + " " + showHex(text) + " in pieces of " +
                                   std::to_string(piece));
            });
        }
    }
}
