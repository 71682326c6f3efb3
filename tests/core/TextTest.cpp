// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/Cp1251.h"
#include "text/Format.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>
#include <optional>

using namespace quorvit;

namespace {

// UTF-8 of one byte through the C library's CP1251 converter.
std::optional<std::string> iconvUtf8(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char *inPtr = in;
    char *outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    return std::string(out, sizeof out - outLeft);
}

} // namespace

TEST(Cp1251, EveryByteMatchesIconv)
{
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string ours = text::toUtf8(std::string(1, static_cast<char>(byte)));
        if (byte == 0x98) {
            // Undefined in the code page; kept as U+0098 so that it round-trips.
            EXPECT_EQ(ours, "\xC2\x98");
        } else {
            const auto theirs = iconvUtf8(byte);
            ASSERT_TRUE(theirs.has_value()) << "iconv has no CP1251 mapping for " << b;
            EXPECT_EQ(ours, *theirs) << "byte " << b;
        }
        const auto back = text::fromUtf8(ours);
        ASSERT_TRUE(back.text.has_value()) << "byte " << b;
        EXPECT_EQ(*back.text, std::string(1, static_cast<char>(byte)));
    }
}

TEST(Cp1251, RefusesWhatTheCodePageCannotHold)
{
    const auto result = text::fromUtf8("ab\xE2\x82\xAC\xE4\xB8\xAD"); // "ab€中"
    EXPECT_FALSE(result.text.has_value());
    EXPECT_EQ(result.badOffset, 5u);
    EXPECT_EQ(result.badCodePoint, U'\u4E2D');

    const auto broken = text::fromUtf8("a\xD0");
    EXPECT_FALSE(broken.text.has_value());
    EXPECT_EQ(broken.badOffset, 1u);
}

// Each case: the UTF-8 bytes and the character the conversion stops at, at
// offset 1. U+FFFD stands for bytes that are not UTF-8: overlong forms,
// surrogates and code points past U+10FFFF must never decode to a character
// (C0 AF would otherwise pass for "/"). The shortest legal forms and the
// neighbours of the surrogates decode, and then fail only the code page.
struct DecodeCase {
    const char *name;
    const char *bytes;
    char32_t stopsAt;
};

class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, RefusesAllButTheShortestForm)
{
    const auto &c = GetParam();
    const auto result = text::fromUtf8(std::string("a") + c.bytes + "b");
    EXPECT_FALSE(result.text.has_value());
    EXPECT_EQ(result.badOffset, 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(result.badCodePoint), static_cast<std::uint32_t>(c.stopsAt));
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decoding,
                         testing::Values(DecodeCase{"OverlongTwo", "\xC0\xAF", U'\uFFFD'},
                                         DecodeCase{"OverlongTwoHighest", "\xC1\xBF", U'\uFFFD'},
                                         DecodeCase{"OverlongThree", "\xE0\x80\xAF", U'\uFFFD'},
                                         DecodeCase{"OverlongThreeHighest", "\xE0\x9F\xBF", U'\uFFFD'},
                                         DecodeCase{"OverlongFour", "\xF0\x80\x80\xAF", U'\uFFFD'},
                                         DecodeCase{"OverlongFourHighest", "\xF0\x8F\xBF\xBF", U'\uFFFD'},
                                         DecodeCase{"FirstSurrogate", "\xED\xA0\x80", U'\uFFFD'},
                                         DecodeCase{"LastSurrogate", "\xED\xBF\xBF", U'\uFFFD'},
                                         DecodeCase{"PastUnicode", "\xF4\x90\x80\x80", U'\uFFFD'},
                                         DecodeCase{"LeadF5", "\xF5\x80\x80\x80", U'\uFFFD'},
                                         DecodeCase{"ShortestFour", "\xF0\x90\x80\x80", U'\U00010000'},
                                         DecodeCase{"LastOfUnicode", "\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
                                         DecodeCase{"BelowSurrogates", "\xED\x9F\xBF", U'\uD7FF'},
                                         DecodeCase{"AboveSurrogates", "\xEE\x80\x80", U'\uE000'},
                                         DecodeCase{"ShortestThree", "\xE0\xA0\x80", U'\u0800'},
                                         DecodeCase{"ShortestTwo", "\xC2\x80", U'\u0080'}),
                         [](const testing::TestParamInfo<DecodeCase> &p) { return std::string(p.param.name); });

struct FormatCase {
    const char *name;
    const char *pattern;
    const char *argument;
    const char *expected; // nullptr: an error
    text::FormatError error = text::FormatError::Invalid;
};

class FormatPattern : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatPattern, FillsOrRefuses)
{
    const auto &c = GetParam();
    const auto result = text::formatPattern(c.pattern, c.argument);
    if (c.expected) {
        ASSERT_TRUE(result);
        EXPECT_EQ(*result.text, c.expected);
    } else {
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatPattern,
    testing::Values(FormatCase{"Plain", "page%s.htm", "1", "page1.htm"},
                    FormatCase{"UpperCase", "page%S", "2", "page2"}, FormatCase{"Width", "%3s", "7", "  7"},
                    FormatCase{"LeftAlign", "[%-3s]", "7", "[7  ]"}, FormatCase{"Precision", "%.2s", "-123", "-1"},
                    FormatCase{"WidthAndPrecision", "%5.2s|", "123", "   12|"},
                    FormatCase{"IndexAgain", "%s-%0:s", "4", "4-4"}, FormatCase{"IndexFirst", "%0:s", "4", "4"},
                    FormatCase{"Percent", "100%%/%s", "9", "100%/9"}, FormatCase{"NoDirective", "same", "5", "same"},
                    FormatCase{"Empty", "", "5", ""}, FormatCase{"Negative", "n%s", "-1", "n-1"},
                    FormatCase{"TwoPlain", "%s%s", "1", nullptr, text::FormatError::NoArgument},
                    FormatCase{"IndexThenPlain", "%0:s%s", "1", nullptr, text::FormatError::NoArgument},
                    FormatCase{"IndexOne", "%1:s", "1", nullptr, text::FormatError::NoArgument},
                    FormatCase{"Integer", "%d", "1", nullptr}, FormatCase{"Star", "%*s", "1", nullptr},
                    FormatCase{"Dangling", "abc%", "1", nullptr},
                    FormatCase{"HugeWidth", "%99999999999s", "1", nullptr}),
    [](const testing::TestParamInfo<FormatCase> &p) { return std::string(p.param.name); });

// The error box speaks the message language, as every message of the program's own.
TEST(FormatPattern, ErrorTextInTheMessageLanguage)
{
    EXPECT_EQ(formatErrorText(MessageLanguage::English, text::FormatError::Invalid, "p%d"),
              "Format 'p%d' invalid or incompatible with argument");
    EXPECT_EQ(formatErrorText(MessageLanguage::English, text::FormatError::NoArgument, "%s%s"),
              "No argument for format '%s%s'");
    EXPECT_EQ(formatErrorText(MessageLanguage::Russian, text::FormatError::Invalid, w1251("стр%d")),
              w1251("Формат 'стр%d' неверен или несовместим с аргументом"));
    EXPECT_EQ(formatErrorText(MessageLanguage::Russian, text::FormatError::NoArgument, "%s%s"),
              w1251("Нет аргумента для формата '%s%s'"));
}

TEST(FormatPatternLimits, WidthUpToTheLimitIsFilled)
{
    const auto result = text::formatPattern("%4096s", "");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result.text, std::string(4096, ' '));
    EXPECT_FALSE(text::formatPattern("%4097s", ""));
}

TEST(FormatPatternLimits, ManyWideDirectivesAreRefused)
{
    std::string pattern;
    for (int i = 0; i < 20; ++i)
        pattern += "%0:4000s";
    EXPECT_FALSE(text::formatPattern(pattern, "x"));
}
