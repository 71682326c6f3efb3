// SPDX-License-Identifier: GPL-2.0-or-later
#include "GenerationTestSupport.h"

#include "generation/GenerationRun.h"
#include "generation/IndexRecords.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace quorvit;
using namespace quorvit::settings;
using namespace quorvit::generation;
using namespace quorvit::testing;
namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string &name)
{
    return readFile(fs::path(QUORVIT_TEST_DATA) / "generation" / name);
}

class Generation : public TempWorkDir {
  protected:
    GenerationOutcome run(PhoneModel model, bool html = false)
    {
        const GenerationRequest request{lists, model, html, settings, texts, encodingFound};
        return generateSet(request, reporter, [this](int n) { done.push_back(n); });
    }
    // Sets the rows of entry i and raises the counts to cover it.
    void entry(int i, const std::string &url, const std::string &caption, const std::string &file)
    {
        lists.setRow(EntryLists::List::Url, i, url);
        lists.setRow(EntryLists::List::Caption, i, caption);
        lists.setRow(EntryLists::List::File, i, file);
        lists.setCount(EntryLists::List::Url, i + 1);
        lists.setCount(EntryLists::List::Caption, i + 1);
        lists.setCount(EntryLists::List::File, i + 1);
    }
    std::string upload(const std::string &name) { return readFile(fs::path("upload") / name); }
    bool scratchGone() { return !fs::exists("temp/p2ktemp.tmp"); }

    EntryLists lists;
    Settings settings;
    InterfaceTexts texts;
    RecordingReporter reporter;
    std::vector<int> done;
    std::function<void(const std::string &fileRow, const text::Detection &reading)> encodingFound;
};

TEST_F(Generation, EmptyFirstFileRowGeneratesNothing)
{
    lists.setRow(EntryLists::List::Url, 0, "page1");
    lists.setCount(EntryLists::List::File, 1);
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::NothingToGenerate);
    EXPECT_EQ(reporter.statuses, std::vector<std::string>{texts.nothingToGenerate});
    EXPECT_EQ(reporter.lines, std::vector<std::string>{texts.nothingToGenerate});
    EXPECT_TRUE(fs::is_directory("upload"));
    EXPECT_TRUE(fs::is_directory("temp"));
    EXPECT_TRUE(fs::is_empty("upload"));
    EXPECT_TRUE(fs::is_empty("temp"));
}

TEST_F(Generation, OneEntryC350)
{
    writeFile("da.txt", hex("C4 E0 0A"));
    entry(0, "page1", "Ab", "da.txt");
    EXPECT_EQ(run(PhoneModel::C350, true), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("l_p0")), showHex(fixture("da_html_c350.l_p0")));
    EXPECT_EQ(showHex(upload("lcd_in")), showHex(fixture("one_entry.lcd_in")));
    EXPECT_EQ(upload("no_rec"), "0");
    EXPECT_EQ(upload("c350.lst"), fixture("one_entry.c350.lst"));
    EXPECT_EQ(snapshot("upload").size(), 4u);
    EXPECT_TRUE(scratchGone());
    EXPECT_EQ(reporter.lines, std::vector<std::string>{texts.filesGenerated});
    EXPECT_EQ(reporter.statuses, std::vector<std::string>{texts.filesGenerated});
    EXPECT_EQ(done, std::vector<int>{1});
}

TEST_F(Generation, OneEntryC550AndPlainC350)
{
    writeFile("da.txt", hex("C4 E0 0A"));
    entry(0, "page1", "Ab", "da.txt");
    EXPECT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("l_in")), showHex(fixture("one_entry.l_in")));
    EXPECT_EQ(upload("c550.lst"), fixture("one_entry.c550.lst"));
    EXPECT_FALSE(fs::exists("upload/lcd_in"));

    EXPECT_EQ(run(PhoneModel::C350, false), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("l_p0")), showHex(fixture("da_html_c350.l_p0").substr(0, 22) + hex("00 02 C4 E0 FF")));
}

TEST_F(Generation, TwoEntriesFillTheIndexFiles)
{
    writeFile("da.txt", hex("C4 E0 0A"));
    entry(0, "page1", "Ab", "da.txt");
    entry(1, "page2", "Ab", "da.txt");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("lcd_in")), showHex(fixture("two_entries.lcd_in")));
    EXPECT_EQ(upload("c350.lst"), "lcd_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n");

    entry(1, "page2", hex("CA EE F2"), "da.txt"); // Кот
    EXPECT_EQ(run(PhoneModel::C650), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("l_in")), showHex(fixture("two_entries.l_in")));
    EXPECT_EQ(upload("c650.lst"), "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n");
}

TEST_F(Generation, EmptyRowsTakeTheDefaultPatterns)
{
    writeFile("a.txt", "a");
    settings.defaultUrl = "u/%s";
    settings.defaultCaption = "c%s";
    lists.setRow(EntryLists::List::Url, 0, "page1");
    lists.setRow(EntryLists::List::Caption, 0, "Ab");
    lists.setRow(EntryLists::List::Caption, 1, "Cd");
    for (int i = 0; i < 4; ++i)
        lists.setRow(EntryLists::List::File, i, "a.txt");
    lists.setRow(EntryLists::List::Url, 3, "beyond the count");
    lists.setCount(EntryLists::List::Url, 1);
    lists.setCount(EntryLists::List::Caption, 2);
    lists.setCount(EntryLists::List::File, 3);
    EXPECT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("l_in")), showHex(hex("00 06") + "page1" + hex("00 03") + "Ab" + hex("00 00 FE") +
                                               hex("01 04") + "u/2" + hex("00 03") + "Cd" + hex("00 00 FE") +
                                               hex("02 04") + "u/3" + hex("00 03") + "c3" + hex("00 00 FE FF FF")));
    EXPECT_EQ(reporter.lines, std::vector<std::string>(3, texts.filesGenerated));
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(fs::exists("upload/l_p3"));
}

TEST_F(Generation, EmptyCaptionPatternGivesBlankCaptions)
{
    writeFile("a.txt", "a");
    settings.defaultCaption = "";
    entry(0, "u", "", "a.txt");
    EXPECT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("l_in")), "00 02 75 00 01 00 00 FE FF FF");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    EXPECT_EQ(showHex(upload("lcd_in")), showHex("1 10 0 0   u " + hex("00 20 00 20 00 20 00 20 00 20")));
}

TEST_F(Generation, FileCountZeroWritesTheListFileAlone)
{
    writeFile("a.txt", "a");
    lists.setRow(EntryLists::List::File, 0, "a.txt");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    EXPECT_EQ(upload("c350.lst"), "lcd_in\r\nno_rec\r\n");
    EXPECT_EQ(snapshot("upload").size(), 1u);
    EXPECT_TRUE(reporter.lines.empty());
}

TEST_F(Generation, TenEntries)
{
    writeFile("a.txt", "text");
    for (int i = 0; i < 10; ++i)
        entry(i, "page" + std::to_string(i), "Ab", "a.txt");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    std::string list = "lcd_in\r\nno_rec\r\n";
    for (int i = 0; i < 10; ++i) {
        list += "l_p" + std::to_string(i) + "\r\n";
        EXPECT_EQ(upload("l_p" + std::to_string(i)).size(), 4u + 25) << i;
    }
    EXPECT_EQ(upload("c350.lst"), list);
    EXPECT_EQ(done.back(), 10);
    const std::string index = upload("lcd_in");
    ASSERT_EQ(index.size(), 313u * 9 + 27);
    EXPECT_EQ(index.substr(313 * 9, 6), "5 10 9");
    EXPECT_TRUE(scratchGone());
}

struct SizeCase {
    const char *name;
    int sourceBytes;
    int maxSize;
    GenerationOutcome outcome;
    const char *sizeBytes;
};

class GenerationSize : public Generation, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(GenerationSize, BodySizeAndLimit)
{
    const SizeCase &c = GetParam();
    writeFile("big.txt", std::string(static_cast<std::size_t>(c.sourceBytes), 'x'));
    settings.maxSize = c.maxSize;
    entry(0, "p", "c", "big.txt");
    EXPECT_EQ(run(PhoneModel::C350), c.outcome);
    if (c.outcome == GenerationOutcome::Done) {
        const std::string page = upload("l_p0");
        ASSERT_EQ(page.size(), static_cast<std::size_t>(c.sourceBytes) + 25);
        EXPECT_EQ(showHex(page.substr(22, 2)), c.sizeBytes);
        EXPECT_EQ(static_cast<unsigned char>(page.back()), 0xFF);
    } else {
        EXPECT_TRUE(fs::is_empty("upload"));
        ASSERT_EQ(reporter.boxes.size(), 1u);
        EXPECT_EQ(reporter.boxes[0].text,
                  w1251("Элемент 1: страница из файла «big.txt» занимает " + std::to_string(c.sourceBytes) +
                        " байт, а предел (MaxSize) - " + std::to_string(c.maxSize) +
                        " байт. Разрежьте файл на части и повторите. Файлы не созданы."));
    }
    EXPECT_TRUE(scratchGone());
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerationSize,
                         ::testing::Values(SizeCase{"Size255", 255, 65000, GenerationOutcome::Done, "00 FF"},
                                           SizeCase{"Size256", 256, 65000, GenerationOutcome::Done, "01 00"},
                                           SizeCase{"Size65000", 65000, 65000, GenerationOutcome::Done, "FD E8"},
                                           SizeCase{"Over65000", 65001, 65000, GenerationOutcome::Refused, ""},
                                           SizeCase{"AtMaxSize", 10000, 10000, GenerationOutcome::Done, "27 10"},
                                           SizeCase{"OverMaxSize", 10001, 10000, GenerationOutcome::Refused, ""}),
                         [](const ::testing::TestParamInfo<SizeCase> &p) { return std::string(p.param.name); });

TEST_F(Generation, RecordOfExactlyOneSlotNeedsNoPadding)
{
    writeFile("a.txt", "a");
    entry(0, std::string(289, 'u'), "Ab", "a.txt"); // "289 10 0 0   " + 289 + " " + 10 = 313
    entry(1, "page2", "Ab", "a.txt");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    const std::string index = upload("lcd_in");
    ASSERT_EQ(index.size(), 313u + 27);
    EXPECT_EQ(index.substr(0, 13), "289 10 0 0   ");
    EXPECT_EQ(index.substr(313), fixture("two_entries.lcd_in").substr(313));
}

// The checks that refuse an entry leave upload/ exactly as it was and say why.
class GenerationRefusal : public Generation {
  protected:
    void SetUp() override
    {
        Generation::SetUp();
        fs::create_directory("upload");
        writeFile("upload/l_p0", "old page");
        writeFile("upload/lcd_in", "old index");
        writeFile("upload/c350.lst", "old list");
        writeFile("a.txt", "a");
        m_before = snapshot("upload");
    }
    void expectUntouched(GenerationOutcome outcome, GenerationOutcome expected)
    {
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(snapshot("upload"), m_before);
        EXPECT_TRUE(scratchGone());
        EXPECT_TRUE(done.empty());
    }
    // One box with the application's title and the same text on the console.
    std::string refusalText()
    {
        EXPECT_EQ(reporter.boxes.size(), 1u);
        if (reporter.boxes.empty())
            return {};
        EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
        EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::MainWindow);
        EXPECT_EQ(reporter.lines, std::vector<std::string>{reporter.boxes[0].text});
        return reporter.boxes[0].text;
    }
    std::map<std::string, std::string> m_before;
};

TEST_F(GenerationRefusal, MissingSourceOfThirdEntryStopsBeforeWriting)
{
    entry(0, "p1", "c", "a.txt");
    entry(1, "p2", "c", "a.txt");
    entry(2, "p3", "c", "missing.txt");
    expectUntouched(run(PhoneModel::C350), GenerationOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, w1251("Ошибка!"));
    EXPECT_EQ(reporter.boxes[0].text, w1251("Элемент 3: файл «missing.txt» не найден. Файлы не созданы."));
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::MainWindow);
    EXPECT_EQ(reporter.lines, std::vector<std::string>{reporter.boxes[0].text});
}

TEST_F(GenerationRefusal, MissingSourcesInEnglish)
{
    settings.englishMessages = true;
    entry(0, "p1", "c", "a.txt");
    for (const std::string source : {"", "missing.txt", "книга.txt"}) {
        reporter = {};
        entry(1, "p2", "c", source);
        expectUntouched(run(PhoneModel::C550), GenerationOutcome::Refused);
        ASSERT_EQ(reporter.boxes.size(), 1u) << source;
        EXPECT_EQ(reporter.boxes[0].title, "Error!");
        EXPECT_EQ(reporter.boxes[0].text,
                  w1251("Entry 2: the file \"" + source + "\" does not exist. No files were generated."));
    }
}

// A source that is there but cannot be read: the standard box with the
// system's reason, nothing written.
TEST_F(GenerationRefusal, UnreadableSourcesAreInputOutputErrors)
{
    settings.englishMessages = true;
    fs::create_directory("folder");
    writeFile("locked.txt", "x");
    fs::permissions("locked.txt", fs::perms::none);
    const bool rootReadsAnything = std::ifstream("locked.txt").is_open();
    ASSERT_EQ(::mkfifo("pipe.txt", 0666), 0);
    struct Case {
        std::string source;
        std::string reason;
    };
    // A FIFO or a device is never read: it would hang the run or never end.
    std::vector<Case> cases = {
        {"folder", std::strerror(EISDIR)}, {"pipe.txt", "not a regular file"}, {"/dev/zero", "not a regular file"}};
    if (!rootReadsAnything)
        cases.push_back({"locked.txt", std::strerror(EACCES)});
    entry(0, "p1", "c", "a.txt");
    for (const Case &c : cases) {
        reporter = {};
        entry(1, "p2", "c", c.source);
        expectUntouched(run(PhoneModel::C350), GenerationOutcome::IoError);
        ASSERT_EQ(reporter.boxes.size(), 1u) << c.source;
        EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
        EXPECT_EQ(reporter.boxes[0].text,
                  "Cannot read the file " + c.source + ": " + c.reason + ". Generation stopped.");
    }
}

TEST_F(GenerationRefusal, OversizeSecondEntryStopsBeforeWriting)
{
    writeFile("big.txt", std::string(35000, 'x') + "\r\n" + std::string(35000, 'x')); // a body of 70000 bytes
    entry(0, "p1", "c", "a.txt");
    entry(1, "p2", "c", "big.txt");
    expectUntouched(run(PhoneModel::C350), GenerationOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, w1251("Ошибка!"));
    // The whole page is measured, so the box can tell how much too large it is.
    EXPECT_EQ(reporter.boxes[0].text, w1251("Элемент 2: страница из файла «big.txt» занимает 70000 байт, а предел "
                                            "(MaxSize) - 65000 байт. Разрежьте файл на части и повторите. Файлы не "
                                            "созданы."));
    EXPECT_EQ(reporter.lines, std::vector<std::string>{reporter.boxes[0].text});
}

// The size is checked on the whole source, not on the 64 KiB read first.
// Plain bodies drop line feeds: 536 of them and 65000 letters fill the first
// read with exactly MaxSize bytes of body.
struct ChunkEdgeCase {
    const char *name;
    std::string after; // the source beyond its first 64 KiB
    bool fits;
    std::uint64_t bodySize = 65000;
};

class GenerationChunkEdge : public GenerationRefusal, public ::testing::WithParamInterface<ChunkEdgeCase> {};

TEST_P(GenerationChunkEdge, WholeSourceCounts)
{
    writeFile("edge.txt", std::string(536, '\n') + std::string(65000, 'x') + GetParam().after);
    entry(0, "p1", "c", "a.txt");
    entry(1, "p2", "c", "edge.txt");
    if (GetParam().fits) {
        EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
        EXPECT_EQ(upload("l_p1").size(), 22u + 2 + 65000 + 1);
        return;
    }
    // A later entry its own check refuses: the run stops at this one first.
    entry(2, std::string(290, 'u'), "Ab", "a.txt");
    expectUntouched(run(PhoneModel::C350), GenerationOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Элемент 2: страница из файла «edge.txt» занимает " + std::to_string(GetParam().bodySize) +
                    " байт, а предел (MaxSize) - 65000 байт. Разрежьте файл на части и повторите. Файлы не созданы."));
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerationChunkEdge,
                         ::testing::Values(ChunkEdgeCase{"ExactlyMaxSize", "", true},
                                           ChunkEdgeCase{"LineEndsAfter", "\r\n\n", true},
                                           ChunkEdgeCase{"OneByteMore", "y", false, 65001},
                                           ChunkEdgeCase{"ManyBytesMore", std::string(70000, 'y'), false, 135000}),
                         [](const auto &p) { return std::string(p.param.name); });

// A source that grows past MaxSize after its check (here: while the next
// entry is checked) stops the run before anything in upload/ changes.
TEST_F(GenerationRefusal, SourceThatGrowsAfterItsCheckStopsTheRun)
{
    writeFile("grows.txt", std::string(60000, 'x'));
    entry(0, "p1", "c", "grows.txt");
    entry(1, "p2", "c", "a.txt");
    encodingFound = [](const std::string &fileRow, const text::Detection &) {
        if (fileRow == "a.txt")
            std::ofstream("grows.txt", std::ios::binary | std::ios::app) << std::string(10000, 'x');
    };
    expectUntouched(run(PhoneModel::C350, true), GenerationOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    const std::string text = reporter.boxes[0].text;
    EXPECT_TRUE(text.starts_with(w1251("Элемент 1: страница из файла «grows.txt» занимает 7"))) << text;
    EXPECT_TRUE(text.ends_with(w1251(" байт, а предел (MaxSize) - 65000 байт. Разрежьте файл на части и повторите. "
                                     "Файлы не созданы.")))
        << text;
}

TEST_F(GenerationRefusal, C350RecordLongerThanASlot)
{
    entry(0, "p1", "c", "a.txt");
    entry(1, std::string(290, 'u'), "Ab", "a.txt"); // 314 bytes
    expectUntouched(run(PhoneModel::C350), GenerationOutcome::Refused);
    EXPECT_EQ(refusalText(), w1251("Элемент 2: его запись в файле lcd_in заняла бы 314 байт, а ячейка записи вмещает "
                                   "только 313 байт. Сократите URL или описание. Файлы не созданы."));
}

TEST_F(GenerationRefusal, C550UrlAndCaptionLimits)
{
    settings.englishMessages = true;
    entry(0, std::string(254, 'u'), std::string(127, '\xE6'), "a.txt"); // 254 bytes each: the largest
    entry(1, std::string(255, 'u'), "c", "a.txt");
    expectUntouched(run(PhoneModel::C550), GenerationOutcome::Refused);
    EXPECT_EQ(refusalText(), "Entry 2: its URL takes 255 bytes, but l_in holds at most 254 bytes. "
                             "No files were generated.");

    reporter = {};
    entry(1, "u", std::string(128, '\xE6'), "a.txt"); // ж: 256 bytes in UTF-8
    expectUntouched(run(PhoneModel::C650), GenerationOutcome::Refused);
    EXPECT_EQ(refusalText(), "Entry 2: its caption takes 256 bytes in UTF-8, but l_in holds at most 254 bytes. "
                             "No files were generated.");

    reporter = {};
    lists.setCount(EntryLists::List::File, 1);
    EXPECT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);
    const std::string index = upload("l_in");
    EXPECT_EQ(static_cast<unsigned char>(index[1]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(index[2 + 254 + 1]), 0xFF);
    EXPECT_EQ(index.size(), 254u + 254 + 7 + 2);
}

TEST_F(GenerationRefusal, UnusableDefaultPattern)
{
    settings.defaultUrl = "http://x/%d";
    entry(0, "p1", "c", "a.txt");
    entry(1, "", "c", "a.txt");
    expectUntouched(run(PhoneModel::C350), GenerationOutcome::Refused);
    EXPECT_EQ(refusalText(), w1251("Элемент 2: шаблон URL по умолчанию \"http://x/%d\" не подходит (Формат "
                                   "'http://x/%d' неверен или несовместим с аргументом). Файлы не созданы."));

    reporter = {};
    settings.englishMessages = true;
    settings.defaultUrl = "%s";
    settings.defaultCaption = "%s %s";
    entry(1, "", "", "a.txt");
    expectUntouched(run(PhoneModel::C350), GenerationOutcome::Refused);
    const std::string message = refusalText();
    EXPECT_NE(message.find("Entry 2: the default caption pattern \"%s %s\" cannot be used ("), std::string::npos)
        << message;
}

TEST_F(Generation, UploadThatIsAFileStopsWithAStandardError)
{
    writeFile("upload", "not a folder");
    writeFile("a.txt", "a");
    entry(0, "p1", "c", "a.txt");
    settings.englishMessages = true;
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::IoError);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text.rfind("Cannot create the folder upload: ", 0), 0u) << reporter.boxes[0].text;
    EXPECT_EQ(reporter.boxes[0].text.back(), '.');
    EXPECT_EQ(readFile("upload"), "not a folder");
}

TEST_F(Generation, WriteFailureMidRunStopsAndErasesTheScratchFile)
{
    writeFile("a.txt", "a");
    entry(0, "p1", "c", "a.txt");
    entry(1, "p2", "c", "a.txt");
    fs::create_directories("upload/l_p1"); // cannot be opened as a file
    // Older runs' sets of every model name the pages this run overwrites.
    writeFile("upload/c350.lst", "lcd_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n");
    writeFile("upload/c550.lst", "l_in\r\nno_rec\r\nl_p0\r\n");
    writeFile("upload/c650.lst", "l_in\r\nno_rec\r\nl_p0\r\n");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::IoError);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text.rfind(w1251("Не удалось записать файл upload/l_p1: "), 0), 0u);
    EXPECT_EQ(reporter.lines, std::vector<std::string>{texts.filesGenerated});
    EXPECT_EQ(done, std::vector<int>{1});
    // No list of any model is left to name the half-written set, and the
    // index, put in place only when whole, is not there either.
    EXPECT_EQ(snapshot("upload"),
              (std::map<std::string, std::string>{{"l_p0", upload("l_p0")}, {"l_p1", "<dir>"}, {"no_rec", "0"}}));
    EXPECT_TRUE(scratchGone());
}

TEST_F(Generation, ListIsWrittenLastUnderATemporaryName)
{
    fs::create_directories("upload");
    writeFile("a.txt", "a");
    entry(0, "p1", "c", "a.txt");
    writeFile("upload/c550.lst", "l_in\r\nno_rec\r\nl_p0\r\n");
    // What a killed run left under the temporary names of a list and a page.
    writeFile("upload/c350.lst.4242-7.new", "half a list");
    writeFile("upload/l_p0.4242-3.new", "half a page");
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    EXPECT_EQ(upload("c350.lst"), "lcd_in\r\nno_rec\r\nl_p0\r\n");
    EXPECT_FALSE(fs::exists("upload/c550.lst"));
    EXPECT_FALSE(fs::exists("upload/c350.lst.4242-7.new"));
    EXPECT_FALSE(fs::exists("upload/l_p0.4242-3.new"));
}

struct LinkedOutputCase {
    const char *name;
    const char *output; // where a link to a file outside stands
    bool hardLink = false;
};

class GenerationLinkedOutput : public Generation, public ::testing::WithParamInterface<LinkedOutputCase> {};

// Outputs are made afresh: a link under an output's name is replaced, and
// the file it names stays as it was.
TEST_P(GenerationLinkedOutput, FileOutsideStays)
{
    fs::create_directories("upload");
    fs::create_directories("temp");
    fs::create_directories("elsewhere");
    writeFile("elsewhere/precious", "keep");
    writeFile("a.txt", hex("C4 E0 0A"));
    const fs::path output = GetParam().output;
    if (GetParam().hardLink)
        fs::create_hard_link("elsewhere/precious", output);
    else
        fs::create_symlink(fs::absolute("elsewhere/precious"), output);
    entry(0, "page1", "Ab", "a.txt");
    EXPECT_EQ(run(PhoneModel::C350, true), GenerationOutcome::Done);
    EXPECT_EQ(readFile("elsewhere/precious"), "keep");
    EXPECT_FALSE(fs::is_symlink(output));
    EXPECT_EQ(showHex(upload("l_p0")), showHex(fixture("da_html_c350.l_p0")));
    EXPECT_EQ(upload("c350.lst"), fixture("one_entry.c350.lst"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, GenerationLinkedOutput,
                         ::testing::Values(LinkedOutputCase{"Page", "upload/l_p0"},
                                           LinkedOutputCase{"NoRec", "upload/no_rec"},
                                           LinkedOutputCase{"Index", "upload/lcd_in"},
                                           LinkedOutputCase{"Scratch", "temp/p2ktemp.tmp"},
                                           LinkedOutputCase{"List", "upload/c350.lst"},
                                           LinkedOutputCase{"TemporaryList", "upload/c350.lst.4242-7.new"},
                                           LinkedOutputCase{"OtherModelsList", "upload/c650.lst"},
                                           LinkedOutputCase{"HardLinkedPage", "upload/l_p0", true}),
                         [](const auto &p) { return std::string(p.param.name); });

struct OwnOutputCase {
    const char *name;
    const char *source;                    // the second entry's source
    std::function<void()> prepare = [] {}; // makes it
};

class GenerationOwnOutput : public Generation, public ::testing::WithParamInterface<OwnOutputCase> {};

// A source that is one of the files the run writes (or removes) would be
// emptied before it is read: refused, nothing written.
TEST_P(GenerationOwnOutput, IsRefused)
{
    fs::create_directories("upload");
    fs::create_directories("temp");
    writeFile("a.txt", "a");
    writeFile("upload/l_p0", "an old page");
    writeFile("upload/l_p1", "an old page");
    writeFile("upload/no_rec", "0");
    writeFile("upload/lcd_in", "an old index");
    writeFile("upload/c550.lst", "l_in\r\n");
    writeFile("temp/p2ktemp.tmp", "left by a killed run");
    GetParam().prepare();
    const auto before = snapshot(".");
    settings.englishMessages = true;
    entry(0, "p1", "c", "a.txt");
    entry(1, "p2", "c", GetParam().source);
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Refused);
    EXPECT_EQ(snapshot("."), before);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text.rfind(std::string("Entry 2: its source file ") + GetParam().source + " is ", 0),
              0u)
        << reporter.boxes[0].text;
    EXPECT_TRUE(reporter.boxes[0].text.ends_with(
        ", which the generation writes itself. Choose another file. No files were generated."));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, GenerationOwnOutput,
    ::testing::Values(
        OwnOutputCase{"Scratch", "temp/p2ktemp.tmp"}, OwnOutputCase{"FirstPage", "upload/l_p0"},
        OwnOutputCase{"OwnPage", "upload/l_p1"}, OwnOutputCase{"NoRec", "upload/no_rec"},
        OwnOutputCase{"Index", "upload/lcd_in"}, OwnOutputCase{"OtherModelsList", "upload/c550.lst"},
        OwnOutputCase{"LinkToTheIndex", "index-link", [] { fs::create_symlink("upload/lcd_in", "index-link"); }},
        OwnOutputCase{"HardLinkToAPage", "page-copy", [] { fs::create_hard_link("upload/l_p0", "page-copy"); }}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(Generation, OwnOutputRefusedInRussian)
{
    fs::create_directories("temp");
    writeFile("temp/p2ktemp.tmp", "x");
    entry(0, "p1", "c", "temp/p2ktemp.tmp");
    EXPECT_EQ(run(PhoneModel::C550), GenerationOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Элемент 1: исходный файл temp/p2ktemp.tmp — это файл temp/p2ktemp.tmp, который генерация "
                    "перезаписывает. Выберите другой файл. Файлы не созданы."));
    EXPECT_EQ(readFile("temp/p2ktemp.tmp"), "x");
}

} // namespace
