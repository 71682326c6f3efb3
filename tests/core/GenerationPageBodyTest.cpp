// SPDX-License-Identifier: GPL-2.0-or-later
#include "GenerationTestSupport.h"

#include "generation/IndexRecords.h"
#include "generation/PageBody.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quorvit;
using namespace quorvit::generation;
using quorvit::testing::hex;
using quorvit::testing::showHex;

namespace {

// The pieces of a body as the phone expects them, typed here on their own so
// that a slip in the program's copy shows.
const std::string kScript = R"(<script language="JavaScript"src="/-/adover/upper.js">)";
const std::string kHeadStart =
    R"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"><title>)";
const std::string kHeadEnd = R"(</title></head><body><a href="#end">)";
const std::string kLinkEnd = "</a><br>";
const std::string kEndAnchor = R"(<a name="end"></a></body></html>)";
// "в конец >" in UTF-8.
const std::string kToEndUtf8 = hex("D0 B2 20 D0 BA D0 BE D0 BD D0 B5 D1 86 20 3E");
// The same in Windows-1251, as the interface text holds it.
const std::string kToEnd1251 = hex("E2 20 EA EE ED E5 F6 20 3E");

std::string head(const std::string &captionUtf8)
{
    return kHeadStart + captionUtf8 + kHeadEnd + kToEndUtf8 + kLinkEnd;
}

std::string body(PhoneModel model, bool html, const std::string &source, const std::string &caption = "Ab")
{
    PageBodyOptions options{model, html, caption, kToEnd1251};
    std::istringstream in(source);
    std::ostringstream out;
    const auto size = makePageBody(in, out, options);
    EXPECT_EQ(size, out.str().size());
    return out.str();
}

struct BodyCase {
    const char *name;
    PhoneModel model;
    bool html;
    std::string source;
    std::string expected;
};

class PageBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(PageBody, IsExact)
{
    const BodyCase &c = GetParam();
    const std::string got = body(c.model, c.html, c.source);
    EXPECT_EQ(showHex(got), showHex(c.expected));
}

const std::string kDa = hex("C4 E0 0A"); // "Да" and a line feed
const std::string kDaHtml = head("Ab") + hex("D0 94") + "a" + "<br>" + kEndAnchor;

INSTANTIATE_TEST_SUITE_P(
    Cases, PageBody,
    ::testing::Values(
        BodyCase{"DaHtmlC350", PhoneModel::C350, true, kDa, kDaHtml},
        BodyCase{"DaHtmlC550", PhoneModel::C550, true, kDa, kDaHtml},
        BodyCase{"DaHtmlC650", PhoneModel::C650, true, kDa, kScript + kDaHtml},
        BodyCase{"DaPlainC350", PhoneModel::C350, false, kDa, hex("C4 E0")},
        BodyCase{"DaPlainC650", PhoneModel::C650, false, kDa, kScript + hex("C4 E0")},
        BodyCase{"EmptyHtml", PhoneModel::C550, true, "", kEndAnchor},
        BodyCase{"EmptyHtmlC650", PhoneModel::C650, true, "", kEndAnchor},
        BodyCase{"EmptyPlain", PhoneModel::C350, false, "", ""},
        BodyCase{"EmptyPlainC650", PhoneModel::C650, false, "", kScript},
        BodyCase{"EndOfTextHtml", PhoneModel::C350, true,
                 "ab\x1A"
                 "cd\n",
                 head("Ab") + "ab" + kEndAnchor},
        BodyCase{"EndOfTextFirstHtml", PhoneModel::C350, true,
                 "\x1A"
                 "cd",
                 kEndAnchor},
        BodyCase{"EndOfTextPlain", PhoneModel::C350, false,
                 "a\r\nb\x1A"
                 "cd",
                 "ab"},
        BodyCase{"PlainKeepsEveryOtherByte", PhoneModel::C550, false, hex("00 C0 98 FF 0D 41 0A 1B"),
                 hex("00 C0 98 FF 41 1B")},
        BodyCase{"LineEnds", PhoneModel::C350, true, "a\r\nb\nc\rd", head("Ab") + "a<br>b<br>cd" + kEndAnchor},
        BodyCase{"NothingEscaped", PhoneModel::C350, true, "<b>&\"</b>", head("Ab") + "<b>&\"</b>" + kEndAnchor},
        BodyCase{"LookAlikes", PhoneModel::C350, true,
                 hex("C0 C2 C5 CA CC CD CE D0 D1 D2 D5 E0 E5 EE F0 F1 F3 F5 D3 A8 B9 98"),
                 head("Ab") + "ABEKMHOPCTXaeopcyx" + hex("D0 A3 D0 81 E2 84 96 C2 98") + kEndAnchor}),
    [](const ::testing::TestParamInfo<BodyCase> &p) { return std::string(p.param.name); });

TEST(PageBodyBreaks, StopBreakOnlyAfterThousandBytes)
{
    // 1500 bytes without line ends, full stops at bytes 900 and 1200 (1-based).
    std::string line(1500, 'x');
    line[899] = '.';
    line[1199] = '.';
    std::string expected = line;
    expected.replace(1199, 1, ".<br>");
    EXPECT_EQ(body(PhoneModel::C350, true, line), head("Ab") + expected + kEndAnchor);

    // After a line feed the count starts again: the stop 1001 bytes behind it
    // breaks, one 1000 bytes behind it does not. CR counts as a byte.
    const std::string lead = "ab\r\n";
    const std::string at1000 = lead + std::string(999, 'y') + ".";
    EXPECT_EQ(body(PhoneModel::C350, true, at1000), head("Ab") + "ab<br>" + std::string(999, 'y') + "." + kEndAnchor);
    const std::string at1001 = lead + std::string(1000, 'y') + ".z.";
    EXPECT_EQ(body(PhoneModel::C350, true, at1001),
              head("Ab") + "ab<br>" + std::string(1000, 'y') + ".<br>z." + kEndAnchor);
}

TEST(PageBodyStreaming, ChunkBoundariesChangeNothing)
{
    // A long mixed source fed one byte at a time and in odd chunks must give
    // the body made in one go: the head, the break counter and 0x1A carry over.
    std::string source;
    for (int i = 0; i < 3000; ++i)
        source += static_cast<char>("\xC0\xE0.\r\n\xFFz "[i % 8]);
    source += std::string(2500, 'w') + "." + "\x1A" + "tail";
    for (bool html : {true, false}) {
        const std::string whole = body(PhoneModel::C650, html, source);
        for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{70000}}) {
            PageBodyOptions options{PhoneModel::C650, html, "Ab", kToEnd1251};
            std::ostringstream out;
            StreamSink sink(out);
            PageBodyWriter writer(options, sink);
            for (std::size_t pos = 0; pos < source.size(); pos += step)
                writer.feed(source.data() + pos, std::min(step, source.size() - pos));
            writer.finish();
            EXPECT_EQ(out.str(), whole) << "html " << html << " step " << step;
            EXPECT_EQ(writer.bodySize(), whole.size());
        }
    }
}

TEST(PageBodyStreaming, CaptionTakesItsUtf8Form)
{
    // Кот as the title: the capital К stays Cyrillic here.
    EXPECT_EQ(body(PhoneModel::C350, true, "x", hex("CA EE F2")), head(hex("D0 9A D0 BE D1 82")) + "x" + kEndAnchor);
}

TEST(PageHeader, SizeIsBigEndian)
{
    const std::string type = hex("0A 74 65 78 74 2F 68 74 6D 6C 00");
    for (const auto &[size, tail] : std::vector<std::pair<std::uint16_t, std::string>>{
             {0, "00 00"}, {186, "00 BA"}, {255, "00 FF"}, {256, "01 00"}, {65000, "FD E8"}}) {
        const auto header = pageHeader(size);
        EXPECT_EQ(showHex(std::string(header.data(), header.size())), showHex(type + type + hex(tail))) << size;
    }
}

struct CaptionCase {
    const char *name;
    std::string caption;
    std::string expected;
};

class C350Caption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(C350Caption, IsUtf16BigEndianWithLatinK)
{
    EXPECT_EQ(showHex(captionUtf16(GetParam().caption)), showHex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, C350Caption,
                         ::testing::Values(CaptionCase{"Ab", "Ab", hex("00 41 00 62 00 20 00 20 00 20")},
                                           CaptionCase{"Kot", hex("CA EE F2"), hex("00 4B 04 3E 04 42 00 20 00 20")},
                                           CaptionCase{"SmallYo", hex("B8"), hex("04 51 00 20 00 20 00 20 00 20")},
                                           CaptionCase{"CapitalYoAndNumero", hex("A8 B9"),
                                                       hex("04 01 04 09 00 20 00 20 00 20")},
                                           CaptionCase{"Empty", "", hex("00 20 00 20 00 20 00 20 00 20")},
                                           CaptionCase{"FiveNoPadding", "abcde", hex("00 61 00 62 00 63 00 64 00 65")},
                                           CaptionCase{"NineChars", hex("C0 DF E0 FF 41 42 43 44 45"),
                                                       hex("04 10 04 2F 04 30 04 4F 00 41 00 42 00 43 00 44 00 45")}),
                         [](const ::testing::TestParamInfo<CaptionCase> &p) { return std::string(p.param.name); });

TEST(IndexRecords, LcdInRecordAndPadding)
{
    const std::string record = lcdInRecord(0, "page1", captionUtf16("Ab"));
    EXPECT_EQ(showHex(record), "35 20 31 30 20 30 20 30 20 20 20 70 61 67 65 31 20 00 41 00 62 00 20 00 20 00 20");
    EXPECT_EQ(lcdInPadding(27), 286u);
    EXPECT_EQ(lcdInPadding(0), 0u);
    EXPECT_EQ(lcdInPadding(313), 0u);
    EXPECT_EQ(lcdInPadding(314), 312u);
}

TEST(IndexRecords, LInRecord)
{
    EXPECT_EQ(showHex(lInRecord(0, "page1", "Ab")), "00 06 70 61 67 65 31 00 03 41 62 00 00 FE");
    EXPECT_EQ(showHex(lInRecord(1, "page2", hex("D0 9A D0 BE D1 82"))),
              "01 06 70 61 67 65 32 00 07 D0 9A D0 BE D1 82 00 00 FE");
    EXPECT_EQ(showHex(lInRecord(3, "u", "")), "03 02 75 00 01 00 00 FE");
    const std::string longest = lInRecord(0, std::string(254, 'u'), "c");
    EXPECT_EQ(static_cast<unsigned char>(longest[1]), 0xFF);
    EXPECT_EQ(longest.size(), 254u + 1 + 7);
}

} // namespace
