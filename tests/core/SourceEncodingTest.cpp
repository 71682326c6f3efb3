// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/SourceEncoding.h"
#include "core/GenerationTestSupport.h"
#include "text/CyrillicDetector.h"
#include "text/EncodingDetector.h"
#include "text/Messages.h"
#include "text/SourceDecoder.h"
#include "text/SourceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iconv.h>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvit;
using namespace quorvit::text;
using quorvit::testing::hex;
using quorvit::testing::readFile;
using quorvit::testing::showHex;

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(QUORVIT_TEST_DATA) / "encodings";

struct CorpusFolder {
    const char *folder;
    SourceEncoding encoding;
    EncodingBasis basis;
};

constexpr std::array<CorpusFolder, 8> kFolders{{
    {"cp1251", SourceEncoding::Windows1251, EncodingBasis::Detector},
    {"koi8-r", SourceEncoding::Koi8R, EncodingBasis::Detector},
    {"cp866", SourceEncoding::Cp866, EncodingBasis::Detector},
    {"iso-8859-5", SourceEncoding::Iso88595, EncodingBasis::Detector},
    {"utf-8", SourceEncoding::Utf8, EncodingBasis::ValidUtf8},
    {"utf-8-bom", SourceEncoding::Utf8, EncodingBasis::ByteOrderMark},
    {"utf-16le", SourceEncoding::Utf16Le, EncodingBasis::ByteOrderMark},
    {"utf-16be", SourceEncoding::Utf16Be, EncodingBasis::ByteOrderMark},
}};

std::vector<std::string> corpusNames()
{
    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(kCorpus / "utf-8"))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Detection detect(std::string_view bytes)
{
    std::istringstream in{std::string(bytes)};
    return detectEncoding(in);
}

// A UTF-8 text in one of the 8-bit encodings, through iconv.
std::string encoded(const char *encoding, std::string_view utf8)
{
    const iconv_t cd = iconv_open(encoding, "UTF-8");
    std::string out(utf8.size(), '\0');
    char *in = const_cast<char *>(utf8.data());
    std::size_t inLeft = utf8.size();
    char *put = out.data();
    std::size_t room = out.size();
    const bool failed = iconv(cd, &in, &inLeft, &put, &room) == static_cast<std::size_t>(-1);
    iconv_close(cd);
    EXPECT_FALSE(failed) << encoding;
    out.resize(out.size() - room);
    return out;
}

struct Decoded {
    std::string text;
    bool ok = false;
    std::optional<DecodeProblem> problem;
    std::uint64_t replaced = 0;
    Replacements replacements;
};

// Decodes in pieces of the given size, so that characters and marks are cut.
Decoded decode(SourceEncoding encoding, std::string_view bytes, std::size_t piece = 7,
               std::optional<char> replacement = std::nullopt)
{
    SourceDecoder decoder(encoding, replacement);
    Decoded result;
    bool going = true;
    for (std::size_t at = 0; going && at < bytes.size(); at += piece)
        going = decoder.feed(bytes.substr(at, piece), result.text);
    result.ok = decoder.finish(result.text);
    result.problem = decoder.problem();
    result.replaced = decoder.replaced();
    result.replacements = decoder.replacements();
    return result;
}

} // namespace

// Every text of the corpus, whole, in every encoding: all of them are 200
// bytes or more in their 8-bit forms.
TEST(SourceEncodingCorpus, EveryWholeTextIsDetectedAndDecodedRight)
{
    const std::vector<std::string> names = corpusNames();
    ASSERT_GE(names.size(), 10u);
    for (const CorpusFolder &folder : kFolders) {
        for (const std::string &name : names) {
            SCOPED_TRACE(std::string(folder.folder) + "/" + name);
            const std::string bytes = readFile(kCorpus / folder.folder / name);
            const Detection found = detect(bytes);
            EXPECT_EQ(found.encoding, folder.encoding);
            EXPECT_EQ(found.basis, folder.basis);
            const Decoded decoded = decode(found.encoding, bytes);
            EXPECT_TRUE(decoded.ok);
            EXPECT_TRUE(decoded.text == readFile(kCorpus / "cp1251" / name));
        }
    }
}

TEST(SourceEncodingCorpus, Utf16WithoutMarkIsToldByItsHighBytes)
{
    for (const std::string &name : corpusNames()) {
        SCOPED_TRACE(name);
        const Detection little = detect(readFile(kCorpus / "utf-16le" / name).substr(2));
        EXPECT_EQ(little.encoding, SourceEncoding::Utf16Le);
        EXPECT_EQ(little.basis, EncodingBasis::Utf16Pattern);
        const Detection big = detect(readFile(kCorpus / "utf-16be" / name).substr(2));
        EXPECT_EQ(big.encoding, SourceEncoding::Utf16Be);
        EXPECT_EQ(big.basis, EncodingBasis::Utf16Pattern);
    }
}

// Pieces of 200 bytes of every 8-bit text, taken every 16 bytes, are all
// detected right (bench/detectors/short_pieces measures shorter ones).
TEST(SourceEncodingCorpus, PiecesOf200BytesAreDetectedRight)
{
    constexpr std::size_t kStep = 16;
    constexpr std::size_t kLength = 200;
    for (const CorpusFolder &folder : kFolders) {
        if (folder.basis != EncodingBasis::Detector)
            continue;
        for (const std::string &name : corpusNames()) {
            if (name == "sobranie.txt") // the collection repeats the other texts
                continue;
            const std::string text = readFile(kCorpus / folder.folder / name);
            for (std::size_t at = 0; at + kLength <= text.size(); at += kStep) {
                EXPECT_EQ(detect(std::string_view(text).substr(at, kLength)).encoding, folder.encoding)
                    << folder.folder << "/" << name << " at " << at;
            }
        }
    }
}

TEST(EncodingDetector, DecidesByMarkPatternValidityOrDetector)
{
    const std::string utf8Russian = "\xD0\x94\xD0\xB0"; // "Да"
    const std::string big(EncodingDetector::kSampleBytes, 'x');
    struct Case {
        const char *name;
        std::string bytes;
        SourceEncoding encoding;
        EncodingBasis basis;
    };
    const std::vector<Case> cases{
        {"empty", "", SourceEncoding::Windows1251, EncodingBasis::PlainAscii},
        {"ascii", "Just text.\r\n", SourceEncoding::Windows1251, EncodingBasis::PlainAscii},
        {"utf-8 mark alone", "\xEF\xBB\xBF", SourceEncoding::Utf8, EncodingBasis::ByteOrderMark},
        {"utf-16le mark", "\xFF\xFE", SourceEncoding::Utf16Le, EncodingBasis::ByteOrderMark},
        {"utf-16be mark", "\xFE\xFF", SourceEncoding::Utf16Be, EncodingBasis::ByteOrderMark},
        {"utf-8", "ok " + utf8Russian, SourceEncoding::Utf8, EncodingBasis::ValidUtf8},
        {"utf-8 cut at the end", utf8Russian + "\xD0", SourceEncoding::Utf8, EncodingBasis::ValidUtf8},
        {"utf-8 after much ascii", big + big + utf8Russian, SourceEncoding::Utf8, EncodingBasis::ValidUtf8},
        // Windows-1251 "Да" happens to be a broken sequence; the detector's turn.
        {"short windows-1251", "\xC4\xE0", SourceEncoding::Windows1251, EncodingBasis::Detector},
        // The text ends at 0x1A: what follows is not looked at.
        {"after 0x1A", "text\x1A\xC4\xE0", SourceEncoding::Windows1251, EncodingBasis::PlainAscii},
        {"utf-16le without mark", std::string("\x14\x04\x30\x04\x20\x00", 6), SourceEncoding::Utf16Le,
         EncodingBasis::Utf16Pattern},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Detection found = detect(c.bytes);
        EXPECT_EQ(found.encoding, c.encoding);
        EXPECT_EQ(found.basis, c.basis);
    }
    // An encoded surrogate and an overlong form are not UTF-8.
    EXPECT_NE(detect("ab \xED\xA0\x80").encoding, SourceEncoding::Utf8);
    EXPECT_NE(detect("ab \xC0\xAF").encoding, SourceEncoding::Utf8);
}

// UTF-16 without a mark at the edges of its pattern: the shortest text taken
// for it, and nine in ten high bytes 0x00 or 0x04 against a little less.
TEST(EncodingDetector, Utf16WithoutMarkAtItsEdges)
{
    // `units` code units of which `cyrillic` are "а" (high byte 0x04), the rest
    // "—" (U+2014, neither byte 0x00 or 0x04).
    const auto units = [](std::size_t count, std::size_t cyrillic, bool bigEndian) {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes += i < cyrillic ? (bigEndian ? std::string("\x04\x30", 2) : std::string("\x30\x04", 2))
                                  : (bigEndian ? std::string("\x20\x14", 2) : std::string("\x14\x20", 2));
        return bytes;
    };
    const Detection little{SourceEncoding::Utf16Le, EncodingBasis::Utf16Pattern};
    const Detection big{SourceEncoding::Utf16Be, EncodingBasis::Utf16Pattern};
    const Detection ascii{SourceEncoding::Windows1251, EncodingBasis::PlainAscii};
    struct Case {
        const char *name;
        std::string bytes;
        Detection expected;
    };
    const std::vector<Case> cases{
        {"two letters", units(2, 2, false), little}, // the shortest text taken for UTF-16
        {"two letters big-endian", units(2, 2, true), big},
        {"one letter", units(1, 1, false), ascii}, // too short to tell
        {"90 of 100", units(100, 90, false), little},
        {"90 of 100 big-endian", units(100, 90, true), big},
        {"89 of 100", units(100, 89, false), ascii},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Detection found = detect(c.bytes);
        EXPECT_EQ(found.encoding, c.expected.encoding);
        EXPECT_EQ(found.basis, c.expected.basis);
    }
}

TEST(EncodingDetector, StopsReadingOnceTheSampleDecides)
{
    const std::string russian = readFile(kCorpus / "utf-8" / "sobranie.txt");
    EncodingDetector detector;
    std::size_t fed = 0;
    // A Windows-1251 byte far behind valid UTF-8 does not change the verdict.
    const std::string source = russian + russian + "\xC4\xE0";
    while (fed < source.size() && detector.feed(std::string_view(source).substr(fed, 1000)))
        fed += 1000;
    EXPECT_LE(fed, EncodingDetector::kSampleBytes + 1000);
    EXPECT_EQ(detector.finish().encoding, SourceEncoding::Utf8);
}

// A few words in each encoding: prose, capitals, a letter ё, a mix of Latin.
TEST(CyrillicDetector, TellsAFewWordsInEachEncoding)
{
    const std::array<std::pair<const char *, SourceEncoding>, 4> encodings{{
        {"CP1251", SourceEncoding::Windows1251},
        {"KOI8-R", SourceEncoding::Koi8R},
        {"CP866", SourceEncoding::Cp866},
        {"ISO-8859-5", SourceEncoding::Iso88595},
    }};
    for (const char *text : {"Да", "Муму", "Ёлка", "Щи да каша - пища наша.", "ГЛАВА ПЕРВАЯ", "ОГЛАВЛЕНИЕ",
                             "Привет, мир!", "файл README, каталог /tmp"}) {
        for (const auto &[name, encoding] : encodings) {
            SCOPED_TRACE(std::string(text) + " in " + name);
            EXPECT_EQ(detectCyrillic(encoded(name, text)), encoding);
        }
    }
}

// Windows-1251's dashes and quotes are punctuation there, and letters or box
// drawing in the other encodings: they count for Windows-1251.
TEST(CyrillicDetector, TypographyCountsForWindows1251)
{
    EXPECT_EQ(detectCyrillic(encoded("CP1251", "«Война и мир» — роман Толстого…")), SourceEncoding::Windows1251);
    EXPECT_EQ(detectCyrillic(encoded("CP1251", "Дом № 5, «Ёлочка»")), SourceEncoding::Windows1251);
}

// No Russian letter in the best reading, or no reading better than another:
// no verdict.
TEST(CyrillicDetector, NoVerdictWithoutLetters)
{
    EXPECT_EQ(detectCyrillic(""), std::nullopt);
    EXPECT_EQ(detectCyrillic("plain ASCII"), std::nullopt);
    EXPECT_EQ(detectCyrillic(encoded("CP1251", "An English text — with a dash")), std::nullopt);
    EXPECT_EQ(detectCyrillic(encoded("CP1251", "«quoted»")), std::nullopt);
    // Through the whole detection: read as Windows-1251, as always.
    const Detection found = detect(encoded("CP1251", "An English text — with a dash"));
    EXPECT_EQ(found.encoding, SourceEncoding::Windows1251);
    EXPECT_EQ(found.basis, EncodingBasis::NoVerdict);
}

TEST(SourceEncodingName, TypedNamesAndWrittenNames)
{
    for (const char *name :
         {"auto", "utf-8", "utf-16", "utf-16le", "utf-16be", "cp1251", "koi8-r", "cp866", "iso-8859-5"}) {
        const auto encoding = encodingFromName(name);
        ASSERT_TRUE(encoding) << name;
        EXPECT_EQ(encodingName(*encoding), name);
    }
    EXPECT_EQ(encodingFromName("Windows-1251"), SourceEncoding::Windows1251);
    EXPECT_EQ(encodingFromName("UTF8"), SourceEncoding::Utf8);
    EXPECT_EQ(encodingFromName("IBM866"), SourceEncoding::Cp866);
    EXPECT_FALSE(encodingFromName("latin1"));
    EXPECT_FALSE(encodingFromName(""));
}

TEST(SourceEncodingChoice, AutoDetectsUtf16ReadsTheMarkOthersAreTaken)
{
    const std::string koi8 = readFile(kCorpus / "koi8-r" / "lermontov-bela.txt");
    std::istringstream text(koi8);
    EXPECT_EQ(resolveEncoding(SourceEncoding::Auto, text).encoding, SourceEncoding::Koi8R);
    // A wrong guess is overridden by the user's choice.
    std::istringstream again(koi8);
    const Detection chosen = resolveEncoding(SourceEncoding::Cp866, again);
    EXPECT_EQ(chosen.encoding, SourceEncoding::Cp866);
    EXPECT_EQ(chosen.basis, EncodingBasis::Chosen);

    std::istringstream bigEndian("\xFE\xFF\x04\x14");
    EXPECT_EQ(resolveEncoding(SourceEncoding::Utf16, bigEndian).encoding, SourceEncoding::Utf16Be);
    std::istringstream noMark(std::string("\x14\x04", 2));
    const Detection unmarked = resolveEncoding(SourceEncoding::Utf16, noMark);
    EXPECT_EQ(unmarked.encoding, SourceEncoding::Utf16Le);
    EXPECT_EQ(unmarked.basis, EncodingBasis::Chosen);

    EXPECT_FALSE(resolveFileEncoding(SourceEncoding::Auto, "no/such/file.txt"));
    EXPECT_FALSE(resolveFileEncoding(SourceEncoding::Auto, kCorpus.string()));
    EXPECT_EQ(resolveFileEncoding(SourceEncoding::Auto, (kCorpus / "cp866" / "gogol-shinel.txt").string())->encoding,
              SourceEncoding::Cp866);
}

TEST(SourceDecoder, Windows1251PassesThroughByteForByteUpTo0x1A)
{
    std::string every;
    for (int b = 0; b < 256; ++b)
        if (b != 0x1A)
            every += static_cast<char>(b);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        const Decoded all = decode(SourceEncoding::Windows1251, every, piece);
        EXPECT_TRUE(all.ok);
        EXPECT_TRUE(all.text == every);
    }
    const Decoded ended = decode(SourceEncoding::Windows1251, "ab\x1A\xFF\xFE", 1);
    EXPECT_EQ(showHex(ended.text), "61 62 1A");
}

TEST(SourceDecoder, DecodesEachEncodingAndSkipsOnlyALeadingMark)
{
    struct Case {
        const char *name;
        SourceEncoding encoding;
        std::string bytes;
        std::string expected; // Windows-1251
    };
    const std::vector<Case> cases{
        {"utf-8 with mark", SourceEncoding::Utf8, hex("EF BB BF D0 94 D0 B0 0A"), hex("C4 E0 0A")},
        {"utf-8 mark inside", SourceEncoding::Utf8, hex("D0 94 EF BB BF"), ""},
        {"utf-16le", SourceEncoding::Utf16Le, hex("FF FE 14 04 30 04 0D 00 0A 00"), hex("C4 E0 0D 0A")},
        {"utf-16be", SourceEncoding::Utf16Be, hex("FE FF 04 14 04 30"), hex("C4 E0")},
        // 1A 04 is the letter К, not the end of the text; U+001A is.
        {"utf-16le К and end", SourceEncoding::Utf16Le, hex("1A 04 1A 00 41 00"), hex("CA 1A")},
        {"koi8-r", SourceEncoding::Koi8R, hex("E4 C1 2E"), hex("C4 E0 2E")},
        {"cp866", SourceEncoding::Cp866, hex("84 A0 F1"), hex("C4 E0 B8")},
        {"iso-8859-5", SourceEncoding::Iso88595, hex("B4 D0 F1"), hex("C4 E0 B8")},
        // U+0098, which Windows-1251 leaves undefined, keeps its byte.
        {"utf-8 U+0098", SourceEncoding::Utf8, hex("C2 98"), hex("98")},
    };
    for (const Case &c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const Decoded decoded = decode(c.encoding, c.bytes, piece);
            if (c.expected.empty()) {
                EXPECT_FALSE(decoded.ok);
                continue;
            }
            EXPECT_TRUE(decoded.ok);
            EXPECT_EQ(showHex(decoded.text), showHex(c.expected));
        }
    }
}

TEST(SourceDecoder, RefusesACharacterWindows1251CannotHoldWithItsPlace)
{
    // "ab", line feed, "Тише é": the é is the 6th character of line 2.
    const std::string utf8 = "ab\n\xD0\xA2\xD0\xB8\xD1\x88\xD0\xB5 \xC3\xA9 more";
    const Decoded refused = decode(SourceEncoding::Utf8, utf8, 2);
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.problem);
    EXPECT_EQ(refused.problem->kind, DecodeProblem::Kind::Unwritable);
    EXPECT_EQ(refused.problem->line, 2u);
    EXPECT_EQ(refused.problem->column, 6u);
    EXPECT_EQ(refused.problem->codePoint, U'\u00E9');

    // The same in UTF-16, and a KOI8-R box-drawing character.
    const Decoded wide = decode(SourceEncoding::Utf16Be, hex("00 0A 00 41 22 48"));
    ASSERT_TRUE(wide.problem);
    EXPECT_EQ(wide.problem->line, 2u);
    EXPECT_EQ(wide.problem->column, 2u);
    EXPECT_EQ(wide.problem->codePoint, U'\u2248');
    const Decoded box = decode(SourceEncoding::Koi8R, hex("C1 80"));
    ASSERT_TRUE(box.problem);
    EXPECT_EQ(box.problem->column, 2u);
    EXPECT_EQ(box.problem->codePoint, U'\u2500');
}

TEST(SourceDecoder, ReplacesWhenAskedAndCounts)
{
    // The replacement stands only where there is no nearest form; an invisible character goes.
    const Decoded replaced = decode(SourceEncoding::Utf8,
                                    "a\xC3\xA9"
                                    "b\xE2\x89\x88\xE2\x80\x8B"
                                    "c",
                                    1, '?');
    EXPECT_TRUE(replaced.ok);
    EXPECT_EQ(replaced.text, "aeb?c");
    EXPECT_EQ(replaced.replaced, 3u);
    // A nearest form may be longer than its source: KOI8-R's one byte for "≤".
    const Decoded longer = decode(SourceEncoding::Koi8R,
                                  "a\x98"
                                  "b",
                                  1, '?');
    EXPECT_TRUE(longer.ok);
    EXPECT_EQ(longer.text, "a<=b");
}

// Each kind is counted, and the first character is placed in the source
// however the pieces cut it and whatever came before it.
TEST(SourceDecoder, CountsEachKindAndPlacesTheFirst)
{
    const struct {
        const char *name;
        SourceEncoding encoding;
        std::string bytes;
        std::string text;
        std::uint64_t dropped, nearest, replaced, line, column;
        std::vector<char32_t> examples;
    } cases[] = {
        {"UTF-8, all three kinds",
         SourceEncoding::Utf8,
         "ab\ncd \xC3\xA9\xE2\x86\x92\xE2\x80\x8B\xE2\x98\xBA\n\xC3\xA9",
         "ab\ncd e->?\ne",
         1,
         3,
         1,
         2,
         4,
         {U'\u00E9', U'\u2192', U'\u200B', U'\u263A'}},
        {"UTF-8, an invisible one first, in the third line",
         SourceEncoding::Utf8,
         "x\n\xD0\xB0\n\xD0\xB1\xD0\xB2\xE2\x80\x8B\xC3\xA9",
         "x\n\xE0\n\xE1\xE2"
         "e",
         1,
         1,
         0,
         3,
         3,
         {U'\u200B', U'\u00E9'}},
        {"UTF-8, the very first character", SourceEncoding::Utf8, "\xE2\x98\xBA!", "?!", 0, 0, 1, 1, 1, {U'\u263A'}},
        {"KOI8-R, through its table", SourceEncoding::Koi8R, "a\nbc\x98", "a\nbc<=", 0, 1, 0, 2, 3, {U'\u2264'}},
        {"UTF-16LE", SourceEncoding::Utf16Le, hex("41 00 0A 00 42 00 E9 00"), "A\nBe", 0, 1, 0, 2, 2, {U'\u00E9'}},
    };
    for (const auto &c : cases) {
        for (const std::size_t piece : {1, 2, 3, 64}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Decoded decoded = decode(c.encoding, c.bytes, piece, '?');
            EXPECT_TRUE(decoded.ok);
            EXPECT_EQ(decoded.text, c.text);
            const Replacements &r = decoded.replacements;
            EXPECT_EQ(r.dropped, c.dropped);
            EXPECT_EQ(r.nearest, c.nearest);
            EXPECT_EQ(r.replaced, c.replaced);
            EXPECT_EQ(decoded.replaced, r.count());
            EXPECT_EQ(r.firstLine, c.line);
            EXPECT_EQ(r.firstColumn, c.column);
            EXPECT_EQ(r.examples, c.examples);
        }
    }
    // Told in the message language, with the replacement the settings name.
    Replacements many;
    many.dropped = 2;
    many.replaced = 1;
    many.firstLine = 12;
    many.firstColumn = 7;
    many.examples = {U'\u200B', U'\u263A'};
    many.moreKinds = true;
    EXPECT_EQ(replacementsMessage(MessageLanguage::English, many, '#', "books/war.txt"),
              "File books/war.txt: characters that Windows-1251 lacks (3): left out 2, replaced by \"#\" 1: U+200B, "
              "U+263A, ...; the first at line 12, column 7.");
    EXPECT_EQ(replacementsMessage(MessageLanguage::Russian, many, '#', "books/war.txt"),
              w1251("Файл books/war.txt: символы, которых нет в Windows-1251 (3): пропущено 2, заменено на \"#\" 1: "
                    "U+200B, U+263A, ...; первый в строке 12, столбец 7."));
    EXPECT_EQ(replacementsMessage(MessageLanguage::English, Replacements{}, '?', "war.txt"), "");
}

TEST(SourceDecoder, RefusesBytesThatAreNotTheEncodingWithTheirPlace)
{
    const Decoded broken = decode(SourceEncoding::Utf8, "x\ny \xC4\xE0 z", 3);
    EXPECT_FALSE(broken.ok);
    ASSERT_TRUE(broken.problem);
    EXPECT_EQ(broken.problem->kind, DecodeProblem::Kind::Unreadable);
    EXPECT_EQ(broken.problem->line, 2u);
    EXPECT_EQ(broken.problem->column, 3u);
    EXPECT_EQ(showHex(broken.problem->bytes.substr(0, 1)), "C4");

    // A text that stops inside a character: the odd byte of UTF-16.
    const Decoded odd = decode(SourceEncoding::Utf16Le, hex("41 00 42"));
    EXPECT_FALSE(odd.ok);
    ASSERT_TRUE(odd.problem);
    EXPECT_EQ(odd.problem->column, 2u);
    EXPECT_EQ(showHex(odd.problem->bytes), "42");
}

TEST(SourceDecoder, MessagesNameFileLineColumnAndCharacter)
{
    DecodeProblem unwritable{DecodeProblem::Kind::Unwritable, 12, 7, U'\u00E9', {}};
    EXPECT_EQ(problemMessage(MessageLanguage::English, unwritable, SourceEncoding::Utf8, "books/war.txt"),
              "File books/war.txt, line 12, column 7: the character U+00E9 cannot be written in Windows-1251, "
              "which every page text passes through. Replace it in the file.");
    EXPECT_EQ(problemMessage(MessageLanguage::Russian, unwritable, SourceEncoding::Utf8, "books/war.txt"),
              w1251("Файл books/war.txt, строка 12, столбец 7: символ U+00E9 нельзя записать в кодировке "
                    "Windows-1251, через которую проходит текст страницы. Замените его в файле."));
    DecodeProblem unreadable{DecodeProblem::Kind::Unreadable, 1, 3, 0, hex("C4 E0")};
    EXPECT_EQ(problemMessage(MessageLanguage::English, unreadable, SourceEncoding::Utf8, "a.txt"),
              "File a.txt, line 1, column 3: the bytes C4 E0 are not UTF-8 text. Choose the file's encoding.");
}

TEST(SourceText, ReadsAFileAsWindows1251InBoundedPieces)
{
    const std::filesystem::path book = kCorpus / "utf-16be" / "sobranie.txt";
    SourceText text(book, SourceEncoding::Utf16Be);
    ASSERT_TRUE(text.isOpen());
    std::string piece;
    std::string all;
    while (text.next(piece)) {
        EXPECT_LE(piece.size(), SourceText::kPiece);
        all += piece;
    }
    EXPECT_FALSE(text.problem());
    EXPECT_FALSE(text.readFailed());
    EXPECT_TRUE(all == readFile(kCorpus / "cp1251" / "sobranie.txt"));

    SourceText wrong(book, SourceEncoding::Utf8);
    while (wrong.next(piece)) {
    }
    ASSERT_TRUE(wrong.problem());
    EXPECT_EQ(wrong.problem()->kind, DecodeProblem::Kind::Unreadable);

    EXPECT_FALSE(SourceText("no/such/file.txt", SourceEncoding::Utf8).isOpen());
}

TEST(SourceEncodingNotice, NamesFileEncodingAndHowItWasFound)
{
    EXPECT_EQ(
        encodingNotice(MessageLanguage::English, "books/war.txt", {SourceEncoding::Koi8R, EncodingBasis::Detector}),
        "File books/war.txt: encoding KOI8-R (guessed from the text).");
    EXPECT_EQ(
        encodingNotice(MessageLanguage::Russian, "war.txt", {SourceEncoding::Utf16Le, EncodingBasis::ByteOrderMark}),
        w1251("Файл war.txt: кодировка UTF-16LE (по метке порядка байтов)."));
}
