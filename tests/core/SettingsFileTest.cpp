// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/SettingsFile.h"
#include "fakes/TempFolder.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace quorvit;
using namespace quorvit::settings;
namespace fs = std::filesystem;

namespace {

using TempDir = test::TempFolder;

std::string readBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string fixture(const std::string &name)
{
    return readBytes(fs::path(QUORVIT_TEST_DATA) / "settings" / name);
}

// Files of a directory, so that a test sees a temporary file left behind.
std::vector<std::string> listing(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SettingsFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path ini = dir.path() / "quorvit.ini";
    SettingsFile file{ini, "./quorvit.ini"};

    void setContent(const std::string &bytes) { writeBytes(ini, bytes); }
};

// ---------------------------------------------------------------- integers

struct IntegerCase {
    const char *name;
    const char *text;
    std::optional<std::int32_t> expected;
};

class IntegerSyntax : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerSyntax, Parses)
{
    EXPECT_EQ(parseInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerSyntax,
    ::testing::Values(
        IntegerCase{"Decimal", "10000", 10000}, IntegerCase{"Zero", "0", 0}, IntegerCase{"LeadingZeros", "007", 7},
        IntegerCase{"LeadingBlanks", "  \t42", 42}, IntegerCase{"Plus", "+7", 7}, IntegerCase{"Minus", "-1", -1},
        IntegerCase{"Dollar", "$10", 16}, IntegerCase{"SmallX", "x1F", 31}, IntegerCase{"CapitalX", "X1f", 31},
        IntegerCase{"ZeroX", "0x2710", 10000}, IntegerCase{"ZeroCapitalX", "0X2710", 10000},
        IntegerCase{"NegativeHex", "-0x10", -16}, IntegerCase{"NegativeDollar", "-$FF", -255},
        IntegerCase{"Max", "2147483647", INT32_MAX}, IntegerCase{"Min", "-2147483648", INT32_MIN},
        IntegerCase{"HexMax", "0x7FFFFFFF", INT32_MAX}, IntegerCase{"HexMin", "-0x80000000", INT32_MIN},
        IntegerCase{"AboveMax", "2147483648", std::nullopt}, IntegerCase{"BelowMin", "-2147483649", std::nullopt},
        IntegerCase{"HexAboveMax", "0x80000000", std::nullopt}, IntegerCase{"HexAllOnes", "$FFFFFFFF", std::nullopt},
        IntegerCase{"Huge", "99999999999999999999999", std::nullopt}, IntegerCase{"Empty", "", std::nullopt},
        IntegerCase{"Blanks", "   ", std::nullopt}, IntegerCase{"SignOnly", "-", std::nullopt},
        IntegerCase{"PrefixOnly", "0x", std::nullopt}, IntegerCase{"DollarOnly", "$", std::nullopt},
        IntegerCase{"TrailingLetter", "12a", std::nullopt}, IntegerCase{"TrailingBlank", "12 ", std::nullopt},
        IntegerCase{"Word", "word", std::nullopt}, IntegerCase{"True", "true", std::nullopt},
        IntegerCase{"Fraction", "1.5", std::nullopt}, IntegerCase{"BadHexDigit", "0x1G", std::nullopt},
        IntegerCase{"TwoSigns", "+-1", std::nullopt}, IntegerCase{"BlankAfterSign", "- 1", std::nullopt},
        IntegerCase{"HexLetterWithoutPrefix", "FF", std::nullopt}, IntegerCase{"DoublePrefix", "$0x10", std::nullopt}),
    [](const ::testing::TestParamInfo<IntegerCase> &p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- reading

struct ReadCase {
    const char *name;
    std::string content;
    std::string section;
    std::string key;
    std::optional<std::string> expected; // nothing: the key does not exist
};

class SettingsFileRead : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsFileRead, FindsTheValue)
{
    const ReadCase &c = GetParam();
    setContent(c.content);
    EXPECT_EQ(file.readTextIfPresent(c.section, c.key), c.expected);
    EXPECT_EQ(file.hasKey(c.section, c.key), c.expected.has_value());
    EXPECT_EQ(file.readText(c.section, c.key, "<default>"), c.expected.value_or("<default>"));
}

const std::string kLong(3000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileRead,
    ::testing::Values(
        ReadCase{"PlainValue", "[Options]\r\nURL=http://x/\r\n", "Options", "URL", "http://x/"},
        ReadCase{"LatinCase", "[OPTIONS]\r\nmaxsize=1\r\n", "options", "MaxSize", "1"},
        ReadCase{"CyrillicCase", w1251("[Русский]\r\nКнопка=x\r\n"), w1251("РУССКИЙ"), w1251("кнопка"), "x"},
        ReadCase{"CyrillicYo", w1251("[Ёлка]\r\nЁЖ=x\r\n"), w1251("ёлка"), w1251("ёж"), "x"},
        ReadCase{"UkrainianLetters", w1251("[Її]\r\nҐІЄЎ=x\r\n"), w1251("ЇЇ"), w1251("ґієў"), "x"},
        ReadCase{"RangeEndsAndNonRussianLetters", w1251("[Ая]\r\nЯЂЃЉЊЌЋЏЎЈҐЁЄЇІЅ=x\r\n"), w1251("аЯ"),
                 w1251("яђѓљњќћџўјґёєїіѕ"), "x"},
        ReadCase{"CaseIsNotTransliteration", w1251("[S]\r\nЕж=x\r\n"), "S", w1251("ёж"), std::nullopt},
        ReadCase{"DoubleQuotes", "[S]\r\nk=\"a b\"\r\n", "S", "k", "a b"},
        ReadCase{"SingleQuotes", "[S]\r\nk='a b'\r\n", "S", "k", "a b"},
        ReadCase{"MismatchedQuotes", "[S]\r\nk=\"a'\r\n", "S", "k", "\"a'"},
        ReadCase{"LoneQuote", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        ReadCase{"EmptyQuotes", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
        ReadCase{"InnerQuotes", "[S]\r\nk=a\"b\"\r\n", "S", "k", "a\"b\""},
        ReadCase{"BlanksQuoted", "[S]\r\nk=\"  a \"\r\n", "S", "k", "  a "},
        ReadCase{"BlanksTrimmed", "  [ S\t]  \r\n \t k \t= \t v w \t \r\n", "S", "k", "v w"},
        ReadCase{"LookupNamesTrimmed", "[S]\r\nk=v\r\n", " S ", "\tk ", "v"},
        ReadCase{"EqualsInValue", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        ReadCase{"EmptyValue", "[S]\r\nk=\r\n", "S", "k", ""}, ReadCase{"BlankValue", "[S]\r\nk=   \r\n", "S", "k", ""},
        ReadCase{"Comment", "[S]\r\n;k=v\r\n", "S", "k", std::nullopt},
        ReadCase{"IndentedComment", "[S]\r\n  ; k=v\r\n", "S", "k", std::nullopt},
        ReadCase{"SemicolonInValue", "[S]\r\nk=a ; b\r\n", "S", "k", "a ; b"},
        ReadCase{"LineWithoutEquals", "[S]\r\nk\r\n", "S", "k", std::nullopt},
        ReadCase{"DuplicateKeyFirstWins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        ReadCase{"DuplicateSectionFirstWins", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", "1"},
        ReadCase{"DuplicateSectionIgnored", "[S]\r\nk=1\r\n[S]\r\nj=2\r\n", "S", "j", std::nullopt},
        ReadCase{"OtherSection", "[A]\r\nk=1\r\n[B]\r\n", "B", "k", std::nullopt},
        ReadCase{"LfOnly", "[S]\nk=1\nj=2\n", "S", "j", "2"}, ReadCase{"CrOnly", "[S]\rk=1\rj=2\r", "S", "j", "2"},
        ReadCase{"CrOnlyNoFinalEnd", "[A]\rx=0\r[S]\rk=1\rj=2", "S", "j", "2"},
        ReadCase{"MixedLineEnds", "[S]\r\nk=1\nj=2\rm=3", "S", "m", "3"},
        ReadCase{"EmptySectionName", "[]\r\nk=v\r\n", "", "k", "v"},
        ReadCase{"BlankSectionName", "[  ]\r\nk=v\r\n", "", "k", "v"},
        ReadCase{"KeysBeforeAnySection", "k=v\r\n[S]\r\n", "", "k", std::nullopt},
        ReadCase{"UnclosedHeaderIsNoSection", "[S\r\nk=v\r\n", "S", "k", std::nullopt},
        ReadCase{"TextAfterHeader", "[S] note\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"LongValueCut", "[S]\r\nk=" + kLong + "\r\n", "S", "k", kLong.substr(0, 2047)},
        ReadCase{"LongQuotedValueCut", "[S]\r\nk=\"" + kLong + "\"\r\n", "S", "k", kLong.substr(0, 2047)},
        ReadCase{"ValueOf2047Kept", "[S]\r\nk=" + kLong.substr(0, 2047) + "\r\n", "S", "k", kLong.substr(0, 2047)},
        // The Windows profile functions' own edges.
        ReadCase{"VerticalTabAndEofTrimmed", "[\vS\x1A]\r\n\v\x1Ak \v=\x1A v\v\x1A\r\n", "S", "k", "v"},
        ReadCase{"LookupNamesTrimmedOfVerticalTab", "[S]\r\nk=v\r\n", "\vS", "k\x1A", "v"},
        ReadCase{"HeaderRunsToTheLastBracket", "[Two]Brackets]\r\nk=v\r\n", "Two]Brackets", "k", "v"},
        ReadCase{"HeaderIsNotCutAtTheFirstBracket", "[Two]Brackets]\r\nk=v\r\n", "Two", "k", std::nullopt},
        ReadCase{"SemicolonLineAskedByItsName", "[S]\r\n;k=v\r\n", "S", ";k", "v"},
        ReadCase{"IndentedSemicolonLineAskedByItsName", "[S]\r\n  ; k = v\r\n", "S", "; k", "v"},
        // A UTF-8 byte order mark is no part of the first line.
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[Options]\r\nURL=x\r\n", "Options", "URL", "x"},
        ReadCase{"ByteOrderMarkOnlyAtTheStart", "[S]\r\n\xEF\xBB\xBFk=v\r\n", "S", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase> &p) { return std::string(p.param.name); });

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndStaysMissing)
{
    EXPECT_EQ(file.readText("Options", "URL", "http://"), "http://");
    EXPECT_EQ(file.readInteger("Options", "MaxSize", 65000), 65000);
    EXPECT_TRUE(file.readFlag("Options", "Manual", true));
    EXPECT_FALSE(file.hasKey("Options", "URL"));
    EXPECT_TRUE(file.sectionNames().empty());
    EXPECT_FALSE(fs::exists(ini));
}

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFileReadsAsMissing)
{
    fs::create_directory(ini);
    EXPECT_EQ(file.readText("Options", "URL", "d"), "d");
    EXPECT_TRUE(file.sectionNames().empty());
}

TEST_F(SettingsFileTest, IntegersAndFlags)
{
    setContent("[S]\r\nhex=0x2710\r\nneg=-5\r\nword=abc\r\nempty=\r\nbig=2147483648\r\n"
               "two=2\r\nminus=-1\r\nzero=0\r\nquoted=\"12\"\r\nblank=  7  \r\n");
    EXPECT_EQ(file.readInteger("S", "hex", 1), 10000);
    EXPECT_EQ(file.readInteger("S", "neg", 1), -5);
    EXPECT_EQ(file.readInteger("S", "word", 3), 3);
    EXPECT_EQ(file.readInteger("S", "empty", 3), 3);
    EXPECT_EQ(file.readInteger("S", "big", 3), 3);
    EXPECT_EQ(file.readInteger("S", "missing", 3), 3);
    EXPECT_EQ(file.readInteger("S", "quoted", 3), 12);
    EXPECT_EQ(file.readInteger("S", "blank", 3), 7);

    EXPECT_TRUE(file.readFlag("S", "two", false));
    EXPECT_TRUE(file.readFlag("S", "minus", false));
    EXPECT_FALSE(file.readFlag("S", "zero", true));
    EXPECT_TRUE(file.readFlag("S", "word", true)); // unparsable: the default
    EXPECT_FALSE(file.readFlag("S", "word", false));
    EXPECT_TRUE(file.readFlag("S", "empty", true));
    EXPECT_TRUE(file.readFlag("S", "missing", true));
}

TEST_F(SettingsFileTest, SectionNamesInFileOrderWithDuplicates)
{
    setContent(w1251("; c\r\n[Options]\r\n[Russian]\nk=v\n[ English ]\r[]\r\n[options]\r\n[Русский]\r\n[broken\r\n"));
    EXPECT_EQ(file.sectionNames(),
              (std::vector<std::string>{"Options", "Russian", "English", "", "options", w1251("Русский")}));
}

TEST_F(SettingsFileTest, SectionNamesAfterAByteOrderMarkAndToTheLastBracket)
{
    setContent("\xEF\xBB\xBF[Options]\r\n[Two]Brackets] \r\n\v[x]\x1A\r\n;[comment]\r\n");
    EXPECT_EQ(file.sectionNames(), (std::vector<std::string>{"Options", "Two]Brackets", "x"}));
}

TEST_F(SettingsFileTest, EveryLookupSeesTheCurrentContent)
{
    setContent("[S]\r\nk=1\r\n");
    EXPECT_EQ(file.readText("S", "k", ""), "1");
    setContent("[S]\r\nk=2\r\n");
    EXPECT_EQ(file.readText("S", "k", ""), "2");
    fs::remove(ini);
    EXPECT_FALSE(file.hasKey("S", "k"));
}

// ---------------------------------------------------------------- writing

TEST_F(SettingsFileTest, ReplacesValuesInPlaceKeepingEveryOtherByte)
{
    setContent(fixture("edit_original.ini"));
    EXPECT_EQ(file.writeInteger("options", "MAXSIZE", 10000), std::nullopt);
    EXPECT_EQ(file.writeText(w1251("РУССКИЙ"), "generate", w1251("Сделать")), std::nullopt);
    EXPECT_EQ(file.writeText("Options", "url", "http://b.example/"), std::nullopt);
    EXPECT_EQ(file.writeFlag("Options", "EnError", true), std::nullopt);
    EXPECT_EQ(file.writeText(w1251("Русский"), "Message1", w1251("Готово")), std::nullopt);
    EXPECT_EQ(file.writeText("Extra", "Foo", "baz"), std::nullopt);
    EXPECT_EQ(readBytes(ini), fixture("edit_replaced.ini"));
}

TEST_F(SettingsFileTest, NewKeyGoesAfterTheLastKeyOfItsSection)
{
    setContent(fixture("edit_original.ini"));
    EXPECT_EQ(file.writeText("Options", "Language", w1251("Русский")), std::nullopt);
    EXPECT_EQ(file.writeText("extra", "New", "v"), std::nullopt);
    EXPECT_EQ(readBytes(ini), fixture("edit_newkeys.ini"));
}

TEST_F(SettingsFileTest, NewSectionGoesAtTheEnd)
{
    setContent(fixture("edit_original.ini"));
    EXPECT_EQ(file.writeText("English", "Generate", "Generate"), std::nullopt);
    EXPECT_EQ(readBytes(ini), fixture("edit_newsection.ini"));
}

TEST_F(SettingsFileTest, NewKeyInAnEmptySectionFollowsItsHeader)
{
    setContent("[A]\n[B]\nk=1\n");
    EXPECT_EQ(file.writeText("A", "x", "y"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "[A]\nx=y\r\n[B]\nk=1\n");
}

TEST_F(SettingsFileTest, WritesIntoTheFirstOfDuplicateSections)
{
    setContent("[S]\r\nk=1\r\n[S]\r\nk=2\r\n");
    EXPECT_EQ(file.writeText("S", "j", "3"), std::nullopt);
    EXPECT_EQ(file.writeText("S", "k", "4"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=4\r\nj=3\r\n[S]\r\nk=2\r\n");
}

TEST_F(SettingsFileTest, MissingFileIsCreated)
{
    EXPECT_EQ(file.writeText("Options", "Language", "Russian"), std::nullopt);
    EXPECT_EQ(file.writeFlag("Options", "EnError", false), std::nullopt);
    EXPECT_EQ(file.writeInteger("Options", "PhoneType", -3), std::nullopt);
    EXPECT_EQ(readBytes(ini), "[Options]\r\nLanguage=Russian\r\nEnError=0\r\nPhoneType=-3\r\n");
    // The lock file stays: it is never renamed, so every writer locks the same file.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{".quorvit.ini.lock", "quorvit.ini"}));
}

TEST_F(SettingsFileTest, ValuesThatReadingWouldAlterAreQuoted)
{
    for (const std::string value : {" lead", "trail\t", "\"q\"", "'q'", "'", "", "a\"b", "\"x'"}) {
        ASSERT_EQ(file.writeText("S", "k", value), std::nullopt);
        EXPECT_EQ(file.readText("S", "k", "<default>"), value);
    }
    ASSERT_EQ(file.writeText("S", "k", " lead"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=\" lead\"\r\n");
}

TEST_F(SettingsFileTest, ByteOrderMarkStaysAndHidesNoSection)
{
    setContent("\xEF\xBB\xBF[Options]\r\nURL=a\r\n");
    ASSERT_EQ(file.writeText("Options", "URL", "b"), std::nullopt);
    ASSERT_EQ(file.writeText("options", "Caption", "c"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "\xEF\xBB\xBF[Options]\r\nURL=b\r\nCaption=c\r\n");

    setContent("\xEF\xBB\xBF");
    ASSERT_EQ(file.writeText("S", "k", "v"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
}

TEST_F(SettingsFileTest, KeepsPermissions)
{
    setContent("[S]\r\nk=1\r\n");
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(file.writeText("S", "k", "2"), std::nullopt);
    EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsFileTest, WritesThroughASymbolicLink)
{
    const fs::path real = dir.path() / "real.ini";
    writeBytes(real, "[S]\r\nk=1\r\n");
    fs::create_symlink("real.ini", ini);
    ASSERT_EQ(file.writeText("S", "k", "2"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(readBytes(real), "[S]\r\nk=2\r\n");
}

struct LinkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links; // link name -> what it names
    const char *written;                                    // the file that receives the write, or null
};

class SettingsFileDanglingLink : public SettingsFileTest, public ::testing::WithParamInterface<LinkCase> {};

// A link to a missing file is never replaced by a plain file: the file it
// names is created where its folder exists, else the write is refused.
TEST_P(SettingsFileDanglingLink, KeepsTheLink)
{
    const LinkCase &c = GetParam();
    for (const auto &[link, target] : c.links)
        fs::create_symlink(target, dir.path() / link);
    const auto result = file.writeText("S", "k", "v");
    for (const auto &[link, target] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
        EXPECT_EQ(fs::read_symlink(dir.path() / link), target) << link;
    }
    if (c.written) {
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(readBytes(dir.path() / c.written), "[S]\r\nk=v\r\n");
        EXPECT_EQ(file.readText("S", "k", ""), "v");
    } else {
        EXPECT_EQ(result, "Unable to write to ./quorvit.ini");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileDanglingLink,
    ::testing::Values(LinkCase{"ToAMissingFile", {{"quorvit.ini", "real.ini"}}, "real.ini"},
                      LinkCase{
                          "ThroughTwoLinks", {{"quorvit.ini", "middle.ini"}, {"middle.ini", "real.ini"}}, "real.ini"},
                      LinkCase{"IntoAMissingFolder", {{"quorvit.ini", "none/real.ini"}}, nullptr},
                      LinkCase{"Loop", {{"quorvit.ini", "other.ini"}, {"other.ini", "quorvit.ini"}}, nullptr}),
    [](const ::testing::TestParamInfo<LinkCase> &p) { return std::string(p.param.name); });

struct SpecialCase {
    const char *name;
    std::function<void(const fs::path &ini)> make;
};

class SettingsFileSpecial : public SettingsFileTest, public ::testing::WithParamInterface<SpecialCase> {};

// Only a regular file is read: opening never blocks, anything else reads as
// empty and refuses writes.
TEST_P(SettingsFileSpecial, ReadsAsEmptyAndRefusesWrites)
{
    GetParam().make(ini);
    EXPECT_EQ(file.readText("Options", "URL", "http://"), "http://");
    EXPECT_FALSE(file.hasKey("Options", "URL"));
    EXPECT_TRUE(file.sectionNames().empty());
    EXPECT_EQ(file.writeText("Options", "URL", "x"), "Unable to write to ./quorvit.ini");
    EXPECT_EQ(file.readProblem(MessageLanguage::English), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileSpecial,
    ::testing::Values(SpecialCase{"Fifo", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
                      SpecialCase{"LinkToDevZero", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); }},
                      SpecialCase{"LinkToDevNull", [](const fs::path &p) { fs::create_symlink("/dev/null", p); }},
                      SpecialCase{"Folder", [](const fs::path &p) { fs::create_directory(p); }}),
    [](const ::testing::TestParamInfo<SpecialCase> &p) { return std::string(p.param.name); });

// A file over the limit is not read: its values give way to the defaults,
// the user is told why (the file and the limit named), and it is not written.
TEST_F(SettingsFileTest, FileOverTheLimitIsNotRead)
{
    const std::string head = "[Options]\r\nURL=stored\r\n";
    setContent(head);
    fs::resize_file(ini, SettingsFile::kMaxFileSize);
    EXPECT_EQ(file.readText("Options", "URL", "http://"), "stored");
    EXPECT_EQ(file.readProblem(MessageLanguage::English), std::nullopt);

    fs::resize_file(ini, SettingsFile::kMaxFileSize + 1);
    EXPECT_EQ(file.readText("Options", "URL", "http://"), "http://");
    EXPECT_EQ(file.sectionNames(), std::vector<std::string>{});
    EXPECT_EQ(file.read().state(), SettingsContent::State::TooLarge);
    EXPECT_EQ(file.readProblem(MessageLanguage::English),
              "The settings file ./quorvit.ini is larger than 16 MiB (16777216 bytes) and is not read; the built-in "
              "settings are used.");
    EXPECT_EQ(file.readProblem(MessageLanguage::Russian),
              w1251("Файл настроек ./quorvit.ini больше 16 МиБ (16777216 байт) и не читается; используются "
                    "встроенные настройки."));
    EXPECT_EQ(file.writeText("Options", "URL", "x"),
              "Unable to write to ./quorvit.ini: it is larger than 16777216 bytes");
    EXPECT_EQ(fs::file_size(ini), SettingsFile::kMaxFileSize + 1);
    EXPECT_EQ(readBytes(ini).substr(0, head.size()), head);
}

struct RefusedCase {
    const char *name;
    std::string section, key, value;
};

class SettingsFileRefuses : public SettingsFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SettingsFileRefuses, WhatCouldNotBeReadBack)
{
    const RefusedCase &c = GetParam();
    const std::string original = fixture("edit_original.ini");
    setContent(original);
    EXPECT_EQ(file.writeText(c.section, c.key, c.value), "Unable to write to ./quorvit.ini");
    EXPECT_EQ(readBytes(ini), original);

    fs::remove(ini);
    EXPECT_EQ(file.writeText(c.section, c.key, c.value), "Unable to write to ./quorvit.ini");
    EXPECT_FALSE(fs::exists(ini));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileRefuses,
    ::testing::Values(RefusedCase{"ValueCrLf", "S", "k", "a\r\nb"}, RefusedCase{"ValueLf", "S", "k", "a\nb"},
                      RefusedCase{"ValueCr", "S", "k", "a\r"}, RefusedCase{"KeyLf", "S", "k\nx", "v"},
                      RefusedCase{"SectionCr", "S\r", "k", "v"}, RefusedCase{"KeyEquals", "S", "a=b", "v"},
                      RefusedCase{"SectionBracket", "a]b", "k", "v"}, RefusedCase{"KeyLikeComment", "S", ";k", "v"},
                      RefusedCase{"KeyLikeHeader", "S", "[k]", "v"}),
    [](const ::testing::TestParamInfo<RefusedCase> &p) { return std::string(p.param.name); });

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFileIsAFailedWrite)
{
    fs::create_directory(ini);
    EXPECT_EQ(file.writeText("S", "k", "v"), "Unable to write to ./quorvit.ini");
    EXPECT_TRUE(fs::is_directory(ini));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{".quorvit.ini.lock", "quorvit.ini"}));
}

TEST_F(SettingsFileTest, ParentThatIsAFileIsAFailedWrite)
{
    writeBytes(dir.path() / "plain", "x");
    SettingsFile nested(dir.path() / "plain" / "quorvit.ini", "./quorvit.ini");
    EXPECT_EQ(nested.writeText("S", "k", "v"), "Unable to write to ./quorvit.ini");
    EXPECT_EQ(readBytes(dir.path() / "plain"), "x");

    SettingsFile missingParent(dir.path() / "none" / "quorvit.ini", "some name");
    EXPECT_EQ(missingParent.writeText("S", "k", "v"), "Unable to write to some name");
    EXPECT_FALSE(fs::exists(dir.path() / "none"));
}

// A write that fails halfway (here: the file size limit, which binds root as
// well) leaves the old file whole and no temporary file behind.
TEST_F(SettingsFileTest, FailureDuringTheWriteLeavesTheOldFile)
{
    const std::string original = fixture("edit_original.ini");
    setContent(original);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = file.writeText("Options", "URL", "http://changed/");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The system's reason follows: the disk took no more bytes.
    EXPECT_EQ(result, "Unable to write to ./quorvit.ini: " + std::string(std::strerror(EFBIG)));
    EXPECT_EQ(readBytes(ini), original);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{".quorvit.ini.lock", "quorvit.ini"}));
}

TEST_F(SettingsFileTest, NextWriteRemovesTemporaryFilesOfKilledWriters)
{
    setContent("[S]\r\nk=1\r\n");
    writeBytes(dir.path() / ".quorvit.ini.123.tmp", "[S]\r\nk=half");
    writeBytes(dir.path() / ".quorvit.ini.456.tmp", "in use");
    writeBytes(dir.path() / ".quorvit.ini.x1.tmp", "not ours");
    writeBytes(dir.path() / ".other.ini.7.tmp", "not ours");
    // A writer still at work holds a lock on its temporary file.
    const int busy = ::open((dir.path() / ".quorvit.ini.456.tmp").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    EXPECT_EQ(file.readText("S", "k", ""), "1");
    ASSERT_EQ(file.writeText("S", "k", "2"), std::nullopt);
    ::close(busy);
    EXPECT_EQ(listing(dir.path()),
              (std::vector<std::string>{".other.ini.7.tmp", ".quorvit.ini.456.tmp", ".quorvit.ini.lock",
                                        ".quorvit.ini.x1.tmp", "quorvit.ini"}));
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=2\r\n");
}

} // namespace
