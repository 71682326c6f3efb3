// SPDX-License-Identifier: GPL-2.0-or-later
#include "SplitTestSupport.h"

#include "entries/EntryLists.h"
#include "splitting/Split.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorvit::test {
namespace {

using splitting::SplitStatus;

const std::string kToEnd = w1251("в конец >");
const std::string kToEndUtf8 = "в конец >";

splitting::SplitResult runSplit(RecordingReporter &reporter, const std::string &fileName, int partKb = 5,
                                MessageLanguage language = MessageLanguage::Russian,
                                std::function<bool(const splitting::SplitProgress &)> progress = {})
{
    splitting::SplitRequest request;
    request.fileName = fileName;
    request.partKb = partKb;
    request.toEndOfPage = kToEnd;
    request.language = language;
    request.progress = std::move(progress);
    return splitting::split(request, reporter);
}

// "temp/<base>/<n>/part<k>.htm" of the n-th part in all, counting from 1.
std::string partOf(const std::string &base, std::int64_t n)
{
    return "temp/" + base + "/" + std::to_string((n - 1) / 10 + 1) + "/part" + std::to_string((n - 1) % 10 + 1) +
           ".htm";
}

// n lines of `width` converted bytes each: width - 6 letters and a line feed.
std::string lines(int n, std::size_t width)
{
    std::string line(width - 6, 'z');
    line += '\n';
    std::string text;
    for (int i = 0; i < n; ++i)
        text += line;
    return text;
}

std::vector<std::size_t> sizes(const std::vector<std::vector<std::string>> &directories)
{
    std::vector<std::size_t> result;
    for (const auto &bodies : directories)
        for (const auto &body : bodies)
            result.push_back(body.size());
    return result;
}

TEST(SplitBaseName, KeepsTheNameAfterTheLastSlashUpToItsFirstDot)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"books/war.and.peace.txt", "war"},
        {"/home/u/war.txt", "war"},
        {"war", "war"},
        {"x/.profile", ".profile"}, // nothing before the dot: the whole name
        {".hidden", ".hidden"},
        {"x/.a.b", ".a.b"},
        {"dir.d/name", "name"},
        {"a\\b.txt", "a\\b"}, // a backslash is an ordinary character here
        {"", ""},
        {"dir/", ""},
    };
    for (const auto &[name, base] : cases)
        EXPECT_EQ(splitting::baseName(name), base) << name;
}

TEST(SplitCutLength, TakesTheRestOrCutsAfterTheLastLineFeedBlankOrWholeCharacter)
{
    struct Case {
        const char *name;
        std::string rest;
        std::size_t cut;
    };
    const std::vector<Case> cases = {
        {"empty rest", "", 0},
        {"rest fits whole", "ab\ncdefghij", 11},
        {"last line feed in the window", "a\nbc\ndefghijklmn", 5},
        {"line feed beyond the window is not seen", "abcdefghijk\nl", 11},
        {"no line feed: after the last blank", "a b cdefghijklm", 4},
        {"blank as the window's last byte", "abcdefghij kl", 11},
        {"blank just past the window is not seen", "abcdefghijk lmn", 11},
        {"plain cut at the window's end", "abcdefghijklmn", 11},
        {"two-byte letter across the end", "abcdefghij\xD0\xB1z", 10},
        {"three-byte sign across the end", "abcdefghi\xE2\x82\xACz", 9},
        {"three-byte sign ending at the window's end", "abcdefgh\xE2\x82\xACzz", 11},
        {"<br> ends at the window", "abcdefg<br>z", 11},
        {"<br> cut after '<br'", "abcdefgh<br>z", 8},
        {"<br> cut after '<b'", "abcdefghi<br>z", 9},
        {"<br> cut after '<'", "abcdefghij<br>z", 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitting::cutLength(c.rest, 11), c.cut) << c.name;
}

TEST(SplitCutLength, SeesABreakThatEndsTheRest)
{
    EXPECT_EQ(splitting::cutLength("abcdefgh<br>", 10), 8u);
    EXPECT_EQ(splitting::cutLength("abcdefg<br>", 10), 7u);
}

class SplitFiles : public ::testing::Test {
  protected:
    TempWorkingFolder dir{"quorvit-split"};
    RecordingReporter reporter;
};

TEST_F(SplitFiles, PartFileHoldsHeaderConvertedBodyAndFooterExactly)
{
    fs::copy_file(fs::path(QUORVIT_TEST_DATA) / "splitting/markup.txt", "markup.txt");
    const auto result = runSplit(reporter, "markup.txt");
    ASSERT_EQ(result.status, SplitStatus::Done);
    EXPECT_EQ(readFile("temp/markup/1/part1.htm"),
              readFile(fs::path(QUORVIT_TEST_DATA) / "splitting/markup-first-page.htm"));
    EXPECT_EQ(result.firstDirectory, std::vector<std::string>{"temp/markup/1/part1.htm"});
    EXPECT_EQ(result.parts, 1);
    EXPECT_EQ(result.directories, 1);
    EXPECT_TRUE(result.firstDirectoryDone);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_TRUE(reporter.lines.empty());
    // The source goes straight into the parts: no scratch file, nothing but
    // the book's reading position beside them.
    std::vector<std::string> written;
    for (const auto &entry : fs::recursive_directory_iterator("."))
        written.push_back(entry.path().lexically_relative(".").generic_string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written,
              (std::vector<std::string>{"markup.txt", "temp", "temp/current.book", "temp/markup", "temp/markup/1",
                                        "temp/markup/1/part1.htm", "temp/markup/progress", "upload"}));
}

TEST_F(SplitFiles, ConversionOfSingleBytes)
{
    struct Case {
        const char *name;
        std::string source;
        std::string converted;
    };
    const std::string stop1000(1000, 'q');
    const std::vector<Case> cases = {
        {"look-alikes and a two-byte letter", "\xD1\xEE\xED", "Co\xD0\xBD"},
        {"all eighteen look-alikes", "\xC0\xC2\xC5\xCA\xCC\xCD\xCE\xD0\xD1\xD2\xD5\xE0\xE5\xEE\xF0\xF1\xF3\xF5",
         "ABEKMHOPCTXaeopcyx"},
        {"euro sign and the undefined 0x98", "\x88\x98", "\xE2\x82\xAC\xC2\x98"},
        {"markup passes unescaped", "<b>bold</b> & <i>", "<b>bold</b> & <i>"},
        {"CR dropped, LF a break with CR LF", "a\r\nb\rc\n", "a<br>\r\nbc<br>\r\n"},
        {"0x1A ends the text",
         "ab\x1A"
         "cd\n",
         "ab"},
        {"only CRs", "\r\r\r", ""},
        {"full stop as the 1001st byte stays", stop1000 + ".x.", stop1000 + ".x.<br>"},
        {"full stop as the 1002nd byte breaks", stop1000 + "x.y", stop1000 + "x.<br>y"},
        {"count restarts after a line feed, which counts", "a\n" + std::string(999, 'q') + "..",
         "a<br>\r\n" + std::string(999, 'q') + "..<br>"},
        {"count restarts after a stop break", std::string(1001, 'q') + "." + std::string(999, 'q') + "..",
         std::string(1001, 'q') + ".<br>" + std::string(999, 'q') + "..<br>"},
        {"CRs count too", std::string(1000, '\r') + "x.", "x.<br>"},
    };
    for (const auto &c : cases) {
        writeFile("source.txt", c.source);
        RecordingReporter r;
        ASSERT_EQ(runSplit(r, "source.txt").status, SplitStatus::Done) << c.name;
        EXPECT_EQ(readFile("temp/source/1/part1.htm"),
                  partHeader(1, kToEndUtf8) + c.converted + std::string(kPartFooter))
            << c.name;
        EXPECT_EQ(referenceConvert(c.source), c.converted) << c.name;
    }
}

TEST_F(SplitFiles, LongSourceConvertsLikeTheByteByByteRule)
{
    // Several read blocks, with breaks, stops and look-alikes across block edges.
    std::string source;
    for (int i = 0; source.size() < 600000; ++i)
        source += std::string(static_cast<std::size_t>(i % 1500), static_cast<char>(0xC0 + i % 64)) + ". \r\n";
    writeFile("source.txt", source);
    ASSERT_EQ(runSplit(reporter, "source.txt").status, SplitStatus::Done);
    expectSoundCuts(readParts("source", kToEndUtf8), referenceConvert(source), 5120);
}

TEST_F(SplitFiles, HundredByteLinesCutAfterTheLastLineFeed)
{
    writeFile("book.txt", lines(120, 100)); // 12 000 converted bytes
    const auto result = runSplit(reporter, "book.txt");
    ASSERT_EQ(result.status, SplitStatus::Done);
    EXPECT_EQ(sizes(readParts("book", kToEndUtf8)), (std::vector<std::size_t>{5100, 5100, 1800}));
    EXPECT_EQ(result.firstDirectory,
              (std::vector<std::string>{"temp/book/1/part1.htm", "temp/book/1/part2.htm", "temp/book/1/part3.htm"}));
    EXPECT_EQ(result.parts, 3);
}

TEST_F(SplitFiles, RestOfExactlyPartBytesIsOnePart)
{
    writeFile("exact.txt", lines(40, 128)); // 5120 converted bytes
    const auto result = runSplit(reporter, "exact.txt");
    ASSERT_EQ(result.status, SplitStatus::Done);
    EXPECT_EQ(sizes(readParts("exact", kToEndUtf8)), std::vector<std::size_t>{5120});
}

TEST_F(SplitFiles, TwentyFivePartsFillThreeDirectoriesWithTitlesRestarting)
{
    writeFile("long.txt", lines(24 * 51 + 10, 100));
    const auto result = runSplit(reporter, "long.txt");
    ASSERT_EQ(result.status, SplitStatus::Done);
    const auto directories = readParts("long", kToEndUtf8); // checks "Part k" per directory
    ASSERT_EQ(directories.size(), 3u);
    EXPECT_EQ(directories[0].size(), 10u);
    EXPECT_EQ(directories[1].size(), 10u);
    EXPECT_EQ(directories[2].size(), 5u);
    EXPECT_EQ(directories[2].back().size(), 1000u);
    EXPECT_FALSE(fs::exists("temp/long/4"));
    EXPECT_EQ(result.parts, 25);
    EXPECT_EQ(result.directories, 3);
    ASSERT_EQ(result.firstDirectory.size(), 10u);
    EXPECT_EQ(result.firstDirectory[9], "temp/long/1/part10.htm");
}

TEST_F(SplitFiles, EmptyAndCarriageReturnOnlySourcesGiveOneEmptyPart)
{
    for (const std::string source : {"", "\r\r\r\r",
                                     "\x1A"
                                     "text"}) {
        writeFile("empty.txt", source);
        const auto result = runSplit(reporter, "empty.txt");
        ASSERT_EQ(result.status, SplitStatus::Done);
        EXPECT_EQ(readFile("temp/empty/1/part1.htm"), partHeader(1, kToEndUtf8) + std::string(kPartFooter));
        EXPECT_EQ(result.firstDirectory, std::vector<std::string>{"temp/empty/1/part1.htm"});
        EXPECT_EQ(result.parts, 1);
        EXPECT_FALSE(fs::exists("temp/empty/1/part2.htm"));
    }
}

TEST_F(SplitFiles, PartSizeFollowsTheKilobytes)
{
    writeFile("wide.txt", lines(1000, 100));
    ASSERT_EQ(runSplit(reporter, "wide.txt", 35).status, SplitStatus::Done);
    const auto directories = readParts("wide", kToEndUtf8);
    EXPECT_EQ(sizes(directories).front(), 35800u); // 358 lines in 35 840 bytes
    expectSoundCuts(directories, referenceConvert(lines(1000, 100)), 35840);
}

TEST_F(SplitFiles, OpenCutNeverSplitsACharacterOrABreak)
{
    struct Case {
        const char *name;
        std::string source;
        std::vector<std::size_t> firstSizes; // empty: only the general checks
    };
    std::string words; // one line of 100 KB with blanks
    while (words.size() < 100 * 1024)
        words += "\xF1\xEB\xEE\xE2\xEE \xE8 word ";
    std::string crLines; // line ends of CR alone, which the conversion drops
    while (crLines.size() < 40000)
        crLines += "\xE1\xF3\xEA\xE2\xFB \xE8 \xF1\xEB\xEE\xE2\xE0\r";
    std::string letters; // two- and three-byte characters only, with stop breaks
    for (int i = 0; letters.size() < 60000; ++i)
        letters += (i % 1200 == 1199) ? "." : (i % 3 == 0 ? "\x88" : "\xE1");
    const std::vector<Case> cases = {
        {"one 100 KB line with blanks", words, {}},
        {"carriage returns as line ends", crLines, {}},
        {"multi-byte letters only", "x" + letters, {}},
        {"no blank: plain cut", std::string(12000, 'x'), {5120, 5120, 1760}},
        {"cut would split a two-byte letter", std::string(5119, 'x') + "\xE1" + "yy", {5119, 4}},
        {"cut would split a stop break", std::string(5116, 'x') + ".yy", {5117, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder caseDir{"quorvit-split"};
        writeFile("open.txt", c.source);
        ASSERT_EQ(runSplit(reporter, "open.txt").status, SplitStatus::Done);
        const auto directories = readParts("open", kToEndUtf8);
        expectSoundCuts(directories, referenceConvert(c.source), 5120);
        if (!c.firstSizes.empty()) {
            EXPECT_EQ(sizes(directories), c.firstSizes);
        }
    }
}

TEST_F(SplitFiles, MissingSourceIsAnErrorBoxThatWritesNothing)
{
    struct Case {
        std::string name;
        MessageLanguage language;
        const char *title;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"", MessageLanguage::Russian, "Ошибка!", "Файл «» не найден. Ничего не разрезано."},
        {"none/nothing.txt", MessageLanguage::English, "Error!",
         "The file \"none/nothing.txt\" does not exist. Nothing was split."},
        {"книга.txt", MessageLanguage::Russian, "Ошибка!", "Файл «книга.txt» не найден. Ничего не разрезано."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReporter r;
        const auto result = runSplit(r, c.name, 5, c.language);
        EXPECT_EQ(result.status, SplitStatus::Missing);
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].title, w1251(c.title));
        EXPECT_EQ(r.boxes[0].text, w1251(c.text));
        EXPECT_EQ(r.boxes[0].owner, BoxOwner::Dialog);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_TRUE(r.statuses.empty());
        EXPECT_TRUE(fs::is_empty(".")); // not even upload/ or temp/
        EXPECT_TRUE(result.firstDirectory.empty());
    }
}

TEST_F(SplitFiles, DirectoryAsSourceIsAnInputOutputError)
{
    fs::create_directory("adir");
    const auto result = runSplit(reporter, "adir", 5, MessageLanguage::English);
    EXPECT_EQ(result.status, SplitStatus::Failed);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, "Cannot read the file adir: " + std::string(std::strerror(EISDIR)) + ".");
    EXPECT_TRUE(result.firstDirectory.empty());
}

TEST_F(SplitFiles, PartDirectoryThatCannotBeCreatedStopsTheSplitWithTheStandardBox)
{
    // A file in the way of directory 2, put there once directory 1 is written
    // (an earlier split's leftovers are cleared first).
    writeFile("book.txt", lines(24 * 51 + 10, 100));
    const auto result =
        runSplit(reporter, "book.txt", 5, MessageLanguage::English, [](const splitting::SplitProgress &p) {
            if (p.parts == 10)
                writeFile("temp/book/2", "in the way");
            return true;
        });
    EXPECT_EQ(result.status, SplitStatus::Failed);
    EXPECT_TRUE(result.firstDirectoryDone);
    EXPECT_EQ(result.parts, 10);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_TRUE(reporter.boxes[0].text.starts_with("Cannot create the directory temp/book/2: "))
        << reporter.boxes[0].text;
    EXPECT_TRUE(reporter.boxes[0].text.ends_with("."));
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::Dialog);
    EXPECT_FALSE(fs::exists("temp/text.tmp"));
    EXPECT_FALSE(fs::exists("temp/book/progress"));
    EXPECT_TRUE(reporter.lines.empty());

    // The next split starts afresh: the obstacle goes with the old parts.
    RecordingReporter again;
    EXPECT_EQ(runSplit(again, "book.txt").status, SplitStatus::Done);
    EXPECT_EQ(sizes(readParts("book", kToEndUtf8)).size(), 25u);
}

TEST_F(SplitFiles, FailureInALaterDirectoryKeepsTheCompleteFirstOne)
{
    writeFile("long.txt", lines(24 * 51 + 10, 100));
    // A part file that cannot be created, put in the way once directory 2 exists.
    const auto result =
        runSplit(reporter, "long.txt", 5, MessageLanguage::Russian, [](const splitting::SplitProgress &p) {
            if (p.parts == 11)
                fs::create_directory("temp/long/2/part3.htm");
            return true;
        });
    EXPECT_EQ(result.status, SplitStatus::Failed);
    EXPECT_TRUE(result.firstDirectoryDone);
    EXPECT_EQ(result.firstDirectory.size(), 10u);
    EXPECT_EQ(result.parts, 12);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text.substr(0, w1251("Не удалось создать файл temp/long/2/part3.htm: ").size()),
              w1251("Не удалось создать файл temp/long/2/part3.htm: "));
    EXPECT_FALSE(fs::exists("temp/long/3"));
}

TEST_F(SplitFiles, ScratchFileNameInTheWayChangesNothing)
{
    writeFile("book.txt", lines(120, 100));
    fs::create_directories("temp/text.tmp");
    ASSERT_EQ(runSplit(reporter, "book.txt").status, SplitStatus::Done);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(sizes(readParts("book", kToEndUtf8)), (std::vector<std::size_t>{5100, 5100, 1800}));
    EXPECT_TRUE(fs::is_empty("temp/text.tmp"));
}

TEST_F(SplitFiles, SourceThatCannotBeReadIsAnInputOutputError)
{
    // Exists and opens, but reading its first byte fails.
    const auto result = runSplit(reporter, "/proc/self/mem", 5, MessageLanguage::English);
    EXPECT_EQ(result.status, SplitStatus::Failed);
    EXPECT_FALSE(result.firstDirectoryDone);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, "Cannot read the file /proc/self/mem: " + std::string(std::strerror(EIO)) + ".");
    EXPECT_TRUE(fs::is_empty("temp/mem"));
}

TEST_F(SplitFiles, NameThatStartsWithADotKeepsItsOwnFolder)
{
    writeFile(".hidden", lines(120, 100));
    const auto result = runSplit(reporter, ".hidden");
    ASSERT_EQ(result.status, SplitStatus::Done);
    EXPECT_EQ(result.firstDirectory.front(), "temp/.hidden/1/part1.htm");
    EXPECT_EQ(sizes(readParts(".hidden", kToEndUtf8)), (std::vector<std::size_t>{5100, 5100, 1800}));
    EXPECT_FALSE(fs::exists("temp/1"));
}

struct SpecialSourceCase {
    const char *name;
    std::function<std::string()> make; // returns the source's name
};

class SplitSpecialSource : public SplitFiles, public ::testing::WithParamInterface<SpecialSourceCase> {};

// Only regular files are split, as generate takes them: a FIFO would hang the
// split, /dev/zero would fill the disk.
TEST_P(SplitSpecialSource, IsRefusedWithoutReading)
{
    const std::string source = GetParam().make();
    const auto result = runSplit(reporter, source, 5, MessageLanguage::English);
    EXPECT_EQ(result.status, SplitStatus::Failed);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, "Cannot read the file " + source + ": not a regular file.");
    EXPECT_EQ(result.parts, 0);
    EXPECT_TRUE(fs::is_empty("temp/" + splitting::baseName(source)));
}

INSTANTIATE_TEST_SUITE_P(Sources, SplitSpecialSource,
                         ::testing::Values(SpecialSourceCase{"Fifo",
                                                             [] {
                                                                 EXPECT_EQ(::mkfifo("pipe.txt", 0666), 0);
                                                                 return std::string("pipe.txt");
                                                             }},
                                           SpecialSourceCase{"DevZero", [] { return std::string("/dev/zero"); }},
                                           SpecialSourceCase{"LinkToDevZero",
                                                             [] {
                                                                 fs::create_symlink("/dev/zero", "zero.txt");
                                                                 return std::string("zero.txt");
                                                             }}),
                         [](const auto &p) { return std::string(p.param.name); });

struct LinkedPartCase {
    const char *name;
    const char *link; // a link to a folder or file outside temp/
    bool toFolder;
    bool hardLink = false;
};

class SplitLinkedPart : public SplitFiles, public ::testing::WithParamInterface<LinkedPartCase> {};

// Parts are written below temp/ itself: a link in the way is replaced.
TEST_P(SplitLinkedPart, NothingReachesTheFileOutside)
{
    writeFile("book.txt", lines(120, 100));
    fs::create_directories("elsewhere");
    writeFile("elsewhere/precious", "keep");
    fs::create_directories(fs::path(GetParam().link).parent_path());
    if (GetParam().hardLink)
        fs::create_hard_link("elsewhere/precious", GetParam().link);
    else
        fs::create_symlink(fs::absolute(GetParam().toFolder ? "elsewhere" : "elsewhere/precious"), GetParam().link);
    ASSERT_EQ(runSplit(reporter, "book.txt").status, SplitStatus::Done);
    EXPECT_FALSE(fs::is_symlink(GetParam().link));
    EXPECT_EQ(readFile("elsewhere/precious"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator("elsewhere"), fs::directory_iterator()), 1);
    EXPECT_EQ(sizes(readParts("book", kToEndUtf8)), (std::vector<std::size_t>{5100, 5100, 1800}));
}

INSTANTIATE_TEST_SUITE_P(Links, SplitLinkedPart,
                         ::testing::Values(LinkedPartCase{"BaseFolder", "temp/book", true},
                                           LinkedPartCase{"PartFolder", "temp/book/1", true},
                                           LinkedPartCase{"PartFile", "temp/book/1/part2.htm", false},
                                           LinkedPartCase{"HardLinkedPartFile", "temp/book/1/part2.htm", false, true}),
                         [](const auto &p) { return std::string(p.param.name); });

// A source that is one of the part files the split writes would be replaced
// by its own part: refused before any part is written.
TEST_F(SplitFiles, SourceThatIsOneOfItsOwnPartsIsRefused)
{
    fs::create_directories("temp/part1/1");
    writeFile("temp/part1/1/part1.htm", lines(120, 100));
    fs::create_directories("temp/book/2");
    writeFile("temp/book/2/part3.htm", lines(120, 100));
    fs::create_hard_link("temp/book/2/part3.htm", "book.txt");
    struct Case {
        const char *source;
        const char *part;
        MessageLanguage language;
        const char *message;
    };
    const Case cases[] = {
        {"temp/part1/1/part1.htm", "temp/part1/1/part1.htm", MessageLanguage::English,
         "The source file temp/part1/1/part1.htm is temp/part1/1/part1.htm, which the split writes itself. Choose "
         "another file."},
        {"book.txt", "temp/book/2/part3.htm", MessageLanguage::Russian,
         "Исходный файл book.txt — это файл temp/book/2/part3.htm, который разрезание перезаписывает. Выберите "
         "другой файл."},
    };
    for (const Case &c : cases) {
        RecordingReporter r;
        EXPECT_EQ(runSplit(r, c.source, 5, c.language).status, SplitStatus::Failed);
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].title, "Quorvit");
        EXPECT_EQ(r.boxes[0].text, w1251(c.message));
        EXPECT_EQ(readFile(c.part), lines(120, 100));
    }
    EXPECT_FALSE(fs::exists("temp/book/1"));
}

// A new split of a base name replaces the earlier one's parts and position,
// and nothing of another base name; a split refused before it writes leaves
// them all.
TEST_F(SplitFiles, AnEarlierSplitOfTheSameNameIsClearedFirst)
{
    writeFile("long.txt", lines(24 * 51 + 10, 100)); // 25 parts
    ASSERT_EQ(runSplit(reporter, "long.txt").status, SplitStatus::Done);
    ASSERT_TRUE(fs::exists("temp/long/progress"));
    fs::create_directories("temp/long/3/sub");
    writeFile("temp/long/stray.htm", "old");
    fs::create_directories("temp/other");
    writeFile("temp/other/part1.htm", "another book's part");
    fs::create_directories("elsewhere");
    writeFile("elsewhere/kept", "kept");
    fs::create_symlink(fs::absolute("elsewhere"), "temp/long/link");

    // Refused before any part: the old split stays whole.
    fs::create_directories("refused");
    fs::create_hard_link("temp/long/2/part3.htm", "refused/long.txt");
    RecordingReporter refused;
    EXPECT_EQ(runSplit(refused, "refused/long.txt").status, SplitStatus::Failed);
    EXPECT_EQ(runSplit(refused, "missing/long.txt").status, SplitStatus::Missing);
    EXPECT_TRUE(fs::exists("temp/long/3/part5.htm"));
    EXPECT_TRUE(fs::exists("temp/long/progress"));

    fs::create_directories("again");
    writeFile("again/long.txt", lines(51 * 2, 100)); // two parts
    ASSERT_EQ(runSplit(reporter, "again/long.txt").status, SplitStatus::Done);
    std::vector<std::string> left;
    for (const auto &entry : fs::recursive_directory_iterator("temp/long"))
        left.push_back(entry.path().generic_string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"temp/long/1", "temp/long/1/part1.htm", "temp/long/1/part2.htm",
                                              "temp/long/progress"}));
    // The position starts again at the first of the new sets.
    EXPECT_EQ(readFile("temp/long/progress"), "sets=1\nparts=2\nset=1\n");
    EXPECT_EQ(readFile("temp/other/part1.htm"), "another book's part");
    EXPECT_EQ(readFile("elsewhere/kept"), "kept");
    EXPECT_TRUE(reporter.boxes.empty());
}

// The old parts go aside in one rename and are removed a file at a time,
// with progress. A stop before the first file puts them back as they were; a
// later one leaves them half removed, which the console says, and the next
// split of the name removes the rest first.
TEST_F(SplitFiles, OldPartsAreRemovedWithProgressAndAStopIsHeardAtOnce)
{
    writeFile("long.txt", lines(24 * 51 + 10, 100)); // 25 parts and the position: 26 files
    ASSERT_EQ(runSplit(reporter, "long.txt").status, SplitStatus::Done);
    const std::string part = readFile("temp/long/3/part5.htm");
    std::vector<splitting::SplitProgress> seen;
    const auto record = [&seen](bool going) {
        return [&seen, going](const splitting::SplitProgress &p) {
            seen.push_back(p);
            return going;
        };
    };

    RecordingReporter atOnce;
    EXPECT_EQ(runSplit(atOnce, "long.txt", 5, MessageLanguage::English, record(false)).status, SplitStatus::Cancelled);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].removingOldParts);
    EXPECT_EQ(seen[0].sourceBytesRead, 0);
    EXPECT_EQ(seen[0].sourceBytes, 26);
    EXPECT_EQ(readFile("temp/long/3/part5.htm"), part);
    EXPECT_EQ(readFile("temp/long/progress"), "sets=3\nparts=25\nset=1\n");
    EXPECT_FALSE(fs::exists("temp/old.long"));
    EXPECT_TRUE(atOnce.lines.empty());
    EXPECT_TRUE(atOnce.boxes.empty());

    seen.clear();
    RecordingReporter later;
    const auto result =
        runSplit(later, "long.txt", 5, MessageLanguage::English, [&seen](const splitting::SplitProgress &p) {
            seen.push_back(p);
            return p.sourceBytesRead < 10;
        });
    EXPECT_EQ(result.status, SplitStatus::Cancelled);
    EXPECT_EQ(result.parts, 0);
    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].removingOldParts);
        EXPECT_LE(seen[i].sourceBytesRead - seen[i - 1].sourceBytesRead, 8);
    }
    EXPECT_GE(seen.back().sourceBytesRead, 10);
    EXPECT_LT(seen.back().sourceBytesRead, 26);
    EXPECT_EQ(later.lines,
              std::vector<std::string>{"The split was cancelled; the old parts in temp/long are removed already."});
    EXPECT_TRUE(later.boxes.empty());
    EXPECT_TRUE(fs::is_empty("temp/long"));
    EXPECT_FALSE(fs::is_empty("temp/old.long"));
    const std::int64_t removedBefore = seen.back().sourceBytesRead;

    seen.clear();
    RecordingReporter again;
    ASSERT_EQ(runSplit(again, "long.txt", 5, MessageLanguage::English, record(true)).status, SplitStatus::Done);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front().removingOldParts);
    EXPECT_EQ(seen.front().sourceBytes, 26 - removedBefore);
    EXPECT_FALSE(fs::exists("temp/old.long"));
    EXPECT_EQ(readFile("temp/long/3/part5.htm"), part);
    EXPECT_TRUE(again.lines.empty());
}

TEST(SplitProgressText, BilingualKilobytesAndParts)
{
    const splitting::SplitProgress progress{2047 * 1024 + 1023, 102400 * 1024, 34};
    EXPECT_EQ(splitting::progressText(progress, MessageLanguage::English), "2047 of 102400 KB, parts: 34");
    EXPECT_EQ(splitting::progressText(progress, MessageLanguage::Russian), w1251("2047 из 102400 КБ, частей: 34"));
    const splitting::SplitProgress removing{1200, 30001, 0, true};
    EXPECT_EQ(splitting::progressText(removing, MessageLanguage::English), "Removing the old parts: 1200 of 30001");
    EXPECT_EQ(splitting::progressText(removing, MessageLanguage::Russian),
              w1251("Удаление старых частей: 1200 из 30001"));
}

TEST_F(SplitFiles, ProgressAfterEveryPartAndCancelBetweenParts)
{
    const std::string text = lines(24 * 51 + 10, 100); // 25 parts
    writeFile("long.txt", text);
    std::vector<splitting::SplitProgress> seen;
    auto result = runSplit(reporter, "long.txt", 5, MessageLanguage::Russian, [&](const splitting::SplitProgress &p) {
        seen.push_back(p);
        return true;
    });
    ASSERT_EQ(result.status, SplitStatus::Done);
    // After every part but the last, which ends the split anyway.
    ASSERT_EQ(seen.size(), 24u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].parts, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(seen[i].sourceBytes, static_cast<std::int64_t>(text.size()));
        EXPECT_LE(seen[i].sourceBytesRead, seen[i].sourceBytes);
        EXPECT_GT(seen[i].sourceBytesRead, 0);
    }

    // Stopped after a part: what is written stays, as after a failure at the
    // next part; no box, no position.
    const struct {
        std::int64_t stopAfter;
        bool firstDirectoryDone;
    } cases[] = {{1, false}, {9, false}, {10, true}, {12, true}, {24, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopAfter);
        RecordingReporter r;
        result = runSplit(r, "long.txt", 5, MessageLanguage::Russian,
                          [&](const splitting::SplitProgress &p) { return p.parts < c.stopAfter; });
        EXPECT_EQ(result.status, SplitStatus::Cancelled);
        EXPECT_EQ(result.parts, c.stopAfter);
        EXPECT_EQ(result.firstDirectoryDone, c.firstDirectoryDone);
        EXPECT_EQ(result.firstDirectory.size(), static_cast<std::size_t>(std::min<std::int64_t>(c.stopAfter, 10)));
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_TRUE(r.lines.empty());
        EXPECT_TRUE(fs::exists(partOf("long", c.stopAfter)));
        EXPECT_FALSE(fs::exists(partOf("long", c.stopAfter + 1)));
        EXPECT_FALSE(fs::exists("temp/long/progress"));
    }
}

TEST(SplitEnterParts, FillsRowsFromFileCountAndDropsRowsPastTheList)
{
    const auto parts = [](int n) {
        std::vector<std::string> list;
        for (int k = 1; k <= n; ++k)
            list.push_back("temp/b/1/part" + std::to_string(k) + ".htm");
        return list;
    };
    EntryLists lists;
    for (int i = 0; i < 7; ++i)
        lists.setRow(EntryLists::List::File, i, "f" + std::to_string(i));
    lists.setCount(EntryLists::List::File, 7);
    auto buttons = splitting::enterParts(lists, parts(5));
    EXPECT_EQ(lists.count(EntryLists::List::File), 10);
    EXPECT_TRUE(buttons.disableAddFile);
    EXPECT_TRUE(buttons.enableDelFile);
    EXPECT_EQ(lists.row(EntryLists::List::File, 6), "f6");
    EXPECT_EQ(lists.row(EntryLists::List::File, 7), "temp/b/1/part1.htm");
    EXPECT_EQ(lists.row(EntryLists::List::File, 9), "temp/b/1/part3.htm");

    EntryLists partial;
    buttons = splitting::enterParts(partial, parts(3));
    EXPECT_EQ(partial.count(EntryLists::List::File), 3);
    EXPECT_FALSE(buttons.disableAddFile);
    EXPECT_EQ(partial.row(EntryLists::List::File, 2), "temp/b/1/part3.htm");
    EXPECT_EQ(partial.row(EntryLists::List::File, 3), "");
    EXPECT_EQ(partial.count(EntryLists::List::Url), 0);

    // A full list takes none and stays at 10.
    buttons = splitting::enterParts(lists, parts(2));
    EXPECT_EQ(lists.count(EntryLists::List::File), 10);
    EXPECT_TRUE(buttons.disableAddFile);
    EXPECT_EQ(lists.row(EntryLists::List::File, 0), "f0");
}

} // namespace
} // namespace quorvit::test
