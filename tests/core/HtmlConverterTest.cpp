// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/HtmlConverter.h"
#include "fakes/ReferenceConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvit::test {
namespace {

using text::HtmlConverter;
using text::LineEnd;

// Feeds source in pieces of the given sizes, the last size repeating.
std::string convertInPieces(HtmlConverter &converter, std::string_view source, const std::vector<std::size_t> &sizes)
{
    std::string out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < source.size(); ++i) {
        const std::size_t count = std::min(sizes[std::min(i, sizes.size() - 1)], source.size() - at);
        const std::size_t before = out.size();
        out.resize(before + HtmlConverter::outputRoom(count));
        out.resize(before + converter.convert(source.data() + at, count, out.data() + before));
        at += count;
    }
    return out;
}

std::string withoutCrLf(std::string text)
{
    for (std::size_t at = 0; (at = text.find("<br>\r\n", at)) != std::string::npos; at += 4)
        text.erase(at + 4, 2);
    return text;
}

// Lines of every length up to 1500 bytes, full stops early and late in them,
// look-alikes, two- and three-byte letters, lone CRs; then the end of text
// and bytes that must not appear.
std::string mixedText()
{
    std::string source;
    for (int i = 0; source.size() < 200000; ++i) {
        source += std::string(static_cast<std::size_t>(i * 37 % 1500), static_cast<char>(0xC0 + i % 64));
        source += i % 3 == 0 ? ".\x88. \r\n" : (i % 3 == 1 ? "\r.\n" : ". \xD1\xEE\xED\n");
    }
    return source + "\x1A" + "after the end.\n";
}

TEST(HtmlConverter, GivesTheSameTextInPiecesOfAnySize)
{
    const std::string source = mixedText();
    const std::string expected = referenceConvert(source);
    ASSERT_GT(expected.size(), source.size());
    const std::vector<std::vector<std::size_t>> pieceSizes = {
        {source.size()}, {1}, {2, 3}, {999, 1, 1000, 1}, {4096}, {65536, 7},
    };
    for (const auto &sizes : pieceSizes) {
        SCOPED_TRACE(::testing::PrintToString(sizes));
        HtmlConverter split(LineEnd::BreakCrLf);
        EXPECT_TRUE(convertInPieces(split, source, sizes) == expected);
        EXPECT_TRUE(split.ended());
        HtmlConverter page(LineEnd::Break);
        EXPECT_TRUE(convertInPieces(page, source, sizes) == withoutCrLf(expected));
    }
}

TEST(HtmlConverter, CountsSourceBytesSinceTheLastBreak)
{
    struct Case {
        const char *name;
        std::string source;
        std::int64_t breakCount;
        bool ended;
    };
    const std::vector<Case> cases = {
        {"nothing yet", "", 0, false},
        {"every byte counts, CR too", "ab\r", 3, false},
        {"a line feed counts as the first byte after it", "abc\n", 1, false},
        {"and the byte after it as the second", "abc\nd", 2, false},
        {"a stop break restarts the count", std::string(1001, 'q') + ".", 1, false},
        {"a plain full stop does not", std::string(1000, 'q') + ".", 1001, false},
        {"the end of text is not counted",
         "ab\x1A"
         "cd\n",
         2, true},
    };
    for (const auto &c : cases) {
        HtmlConverter converter(LineEnd::Break);
        convertInPieces(converter, c.source, {3});
        EXPECT_EQ(converter.breakCount(), c.breakCount) << c.name;
        EXPECT_EQ(converter.ended(), c.ended) << c.name;
    }
}

TEST(HtmlConverter, IgnoresInputAfterTheEndOfText)
{
    HtmlConverter converter(LineEnd::BreakCrLf);
    std::string out(64, '\0');
    EXPECT_EQ(converter.convert("a\nb\x1A"
                                "c",
                                5, out.data()),
              8u);
    EXPECT_EQ(out.substr(0, 8), "a<br>\r\nb");
    EXPECT_EQ(converter.convert("more", 4, out.data()), 0u);
    EXPECT_EQ(converter.breakCount(), 2);
}

} // namespace
} // namespace quorvit::test
