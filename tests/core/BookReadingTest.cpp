// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/SplitTestSupport.h"

#include "entries/EntryLists.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneLink.h"
#include "reading/BookReading.h"
#include "reading/ReadingPosition.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "splitting/Split.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace quorvit::test {
namespace {

using reading::Direction;
using reading::ReadingPosition;
using reading::TurnOutcome;
using List = EntryLists::List;

TEST(ReadingPosition, ProgressFileHoldsAPositionOrNothing)
{
    const ReadingPosition war{"war", 3, 25, 2};
    EXPECT_EQ(reading::progressText(war), "sets=3\nparts=25\nset=2\n");
    EXPECT_EQ(reading::parseProgress("war", reading::progressText(war)), war);

    struct Case {
        const char *name;
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"keys in any order, CR LF", "set=3\r\nparts=30\r\nsets=3\r\n", true},
        {"one folder, one part", "sets=1\nparts=1\nset=1", true},
        {"empty", "", false},
        {"a key missing", "sets=3\nparts=25\n", false},
        {"an unknown key", "sets=3\nparts=25\nset=1\nnext=2\n", false},
        {"set past the last folder", "sets=3\nparts=25\nset=4\n", false},
        {"set 0", "sets=3\nparts=25\nset=0\n", false},
        {"too few parts for the folders", "sets=3\nparts=20\nset=1\n", false},
        {"too many parts for the folders", "sets=3\nparts=31\nset=1\n", false},
        {"not a number", "sets=3\nparts=25\nset=two\n", false},
        {"a blank in the number", "sets=3\nparts=25\nset= 2\n", false},
        {"huge folder count", "sets=9223372036854775807\nparts=1\nset=1\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reading::parseProgress("war", c.text).has_value(), c.valid) << c.name;

    EXPECT_EQ(war.partsIn(1), 10);
    EXPECT_EQ(war.partsIn(3), 5);
    EXPECT_EQ(war.partsIn(4), 0);
}

TEST(ReadingPosition, BookNamesStayInsideTemp)
{
    EXPECT_TRUE(reading::isBookName("war"));
    EXPECT_TRUE(reading::isBookName("\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0")); // UTF-8 Cyrillic
    for (const char *bad : {"..", ".", "a/b", "/etc", "war.txt"})
        EXPECT_FALSE(reading::isBookName(bad)) << bad;
    EXPECT_FALSE(reading::isBookName(std::string_view("a\0b", 3)));
}

// Stops the phone (renames its folder) once a given console line went by.
class UnpluggingReporter : public RecordingReporter {
  public:
    std::string unplugAfter;
    fs::path phone;
    void console(const std::string &line) override
    {
        RecordingReporter::console(line);
        if (!unplugAfter.empty() && line == unplugAfter)
            fs::rename(phone, phone.string() + ".off");
    }
};

// A book of 25 parts in three folders (10, 10, 5), split in a working
// directory of its own, with the virtual phone plugged in there.
class BookWalk : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string source;
        for (int line = 0; line < 1200; ++line)
            source += std::string(98, static_cast<char>('a' + line % 26)) + "\r\n";
        writeFile("war.txt", source);
        splitting::SplitRequest request;
        request.fileName = "war.txt";
        request.toEndOfPage = texts.toEndOfPage;
        const auto result = splitting::split(request, reporter);
        ASSERT_EQ(result.status, splitting::SplitStatus::Done);
        ASSERT_EQ(result.directories, 3);
        ASSERT_EQ(result.parts, 25);

        m_phone = work.path() / "phone";
        fs::create_directory(m_phone);
        ::setenv("P2KAPI_PHONE_DIR", m_phone.c_str(), 1);
        auto loaded = phone::DynamicPhoneLibrary::load(QUORVIT_BIN_DIR);
        ASSERT_TRUE(loaded.library) << loaded.error;
        m_library = std::move(loaded.library);
        restart();
        reporter = UnpluggingReporter{};
        reporter.phone = m_phone;
    }
    void TearDown() override
    {
        m_link.reset();
        m_library.reset();
        ::unsetenv("P2KAPI_PHONE_DIR");
    }

    // What a new start of the program has: fresh lists and a fresh phone link.
    void restart()
    {
        lists = EntryLists{};
        m_link = std::make_unique<phone::PhoneLink>(m_library.get());
        m_link->start();
    }

    TurnOutcome turn(Direction direction, std::optional<std::string> base = std::nullopt)
    {
        const reading::TurnRequest request{std::move(base), lists, PhoneModel::C550, settings, texts, m_link.get()};
        return reading::turnSet(request, direction, reporter);
    }

    std::int64_t rememberedSet() const
    {
        const auto loaded = reading::loadPosition(std::nullopt);
        EXPECT_EQ(loaded.status, reading::LoadStatus::Ok);
        return loaded.position.set;
    }

    std::vector<std::string> fileRows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < lists.count(List::File); ++i)
            rows.push_back(lists.row(List::File, i));
        return rows;
    }

    static std::vector<std::string> partsOf(int folder, int count)
    {
        std::vector<std::string> parts;
        for (int k = 1; k <= count; ++k)
            parts.push_back("temp/war/" + std::to_string(folder) + "/part" + std::to_string(k) + ".htm");
        return parts;
    }

    // Every part file's bytes: reading a book must leave them as they are.
    static std::map<std::string, std::string> partFiles()
    {
        std::map<std::string, std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator("temp/war"))
            if (entry.is_regular_file() && entry.path().extension() == ".htm")
                files[entry.path().generic_string()] = readFile(entry.path());
        return files;
    }

    quorvit::test::TempWorkingFolder work;
    settings::Settings settings;
    settings::InterfaceTexts texts;
    UnpluggingReporter reporter;
    EntryLists lists;
    fs::path m_phone;
    std::unique_ptr<phone::DynamicPhoneLibrary> m_library;
    std::unique_ptr<phone::PhoneLink> m_link;
};

TEST_F(BookWalk, ForwardAndBackAcrossARestartWithUploads)
{
    EXPECT_EQ(readFile("temp/war/progress"), "sets=3\nparts=25\nset=1\n");
    EXPECT_EQ(readFile("temp/current.book"), "war\n");
    const auto parts = partFiles();

    ASSERT_EQ(turn(Direction::Next), TurnOutcome::Done);
    EXPECT_EQ(fileRows(), partsOf(2, 10));
    EXPECT_EQ(rememberedSet(), 2);
    EXPECT_EQ(reporter.statuses.back(), w1251("war: набор 2 из 3"));
    // The set went through the generation into the phone.
    EXPECT_EQ(readFile("upload/c550.lst").size(), std::string("l_in\r\nno_rec\r\n").size() + 10 * 6);
    for (const char *name : {"l_in", "no_rec", "l_p0", "l_p9"})
        EXPECT_EQ(readFile(m_phone / "a" / name), readFile(fs::path("upload") / name)) << name;
    EXPECT_NE(readFile(m_phone / "a/l_p0").find("Part 1</title>"), std::string::npos);

    restart();
    ASSERT_EQ(turn(Direction::Next), TurnOutcome::Done);
    EXPECT_EQ(fileRows(), partsOf(3, 5));
    EXPECT_EQ(rememberedSet(), 3);
    EXPECT_EQ(readFile("upload/c550.lst"), "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\nl_p2\r\nl_p3\r\nl_p4\r\n");
    EXPECT_EQ(readFile(m_phone / "a/l_p4"), readFile("upload/l_p4"));
    EXPECT_FALSE(fs::exists(m_phone / "a/l_p5")); // the old set went first

    // Nothing after the last set: shown, and nothing changes.
    reporter.boxes.clear();
    EXPECT_EQ(turn(Direction::Next), TurnOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, w1251("war: набор 3 из 3 — последний, следующего нет."));
    EXPECT_EQ(fileRows(), partsOf(3, 5));
    EXPECT_EQ(rememberedSet(), 3);

    for (int set : {2, 1}) {
        ASSERT_EQ(turn(Direction::Previous, "war"), TurnOutcome::Done);
        EXPECT_EQ(fileRows(), partsOf(set, 10));
        EXPECT_EQ(rememberedSet(), set);
    }
    EXPECT_EQ(turn(Direction::Previous), TurnOutcome::Refused);
    EXPECT_EQ(reporter.lines.back(), w1251("war: набор 1 — первый, предыдущего нет."));
    EXPECT_EQ(partFiles(), parts);
}

TEST_F(BookWalk, EveryStepIsReportedInTheMessageLanguage)
{
    settings.englishMessages = true;
    ASSERT_EQ(turn(Direction::Next), TurnOutcome::Done);
    const auto &lines = reporter.lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], texts.resetDone);
    EXPECT_EQ(lines[1], "war: set 2 of 3, 10 parts entered");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), texts.filesGenerated), 10);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "File l_p9 uploaded"), lines.end());
    EXPECT_EQ(lines.back(), "war: set 2 of 3");
    EXPECT_EQ(reporter.statuses.back(), "war: set 2 of 3");
    EXPECT_TRUE(reporter.boxes.empty());

    // Without a phone the set waits in upload/.
    fs::rename(m_phone, m_phone.string() + ".off");
    ASSERT_EQ(turn(Direction::Next), TurnOutcome::Done);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Phone not connected: set 3 of war is in the folder upload; upload it later."),
              lines.end());
    EXPECT_EQ(rememberedSet(), 3);
}

TEST_F(BookWalk, FailuresLeaveThePositionWhereItWas)
{
    const auto expectStays = [this](TurnOutcome outcome, const std::string &message) {
        EXPECT_NE(outcome, TurnOutcome::Done);
        ASSERT_FALSE(reporter.boxes.empty());
        EXPECT_EQ(reporter.boxes.back().text, message);
        EXPECT_EQ(reporter.lines.back(), message);
        EXPECT_EQ(readFile("temp/war/progress"), "sets=3\nparts=25\nset=1\n");
    };
    settings.englishMessages = true;

    // A part deleted by hand: the lists are not touched.
    lists.setRow(List::Url, 0, "kept");
    lists.setCount(List::Url, 1);
    fs::rename("temp/war/2/part7.htm", "part7.htm");
    expectStays(turn(Direction::Next),
                "The part file temp/war/2/part7.htm is missing. The book war stays at set 1 of 3.");
    EXPECT_EQ(lists.count(List::Url), 1);
    fs::rename("part7.htm", "temp/war/2/part7.htm");

    fs::rename("temp/war/2", "two");
    expectStays(turn(Direction::Next), "The folder temp/war/2 is missing. The book war stays at set 1 of 3.");
    fs::rename("two", "temp/war/2");

    // The phone unplugged half-way through the upload.
    reporter.unplugAfter = "File l_p3 uploaded";
    expectStays(turn(Direction::Next), "Set 2 of war did not fully reach the phone; connect the phone and try "
                                       "again. The book war stays at set 1 of 3.");
    EXPECT_TRUE(fs::exists(m_phone.string() + ".off/a/l_p3"));
    EXPECT_FALSE(fs::exists(m_phone.string() + ".off/a/l_p4"));

    // Plugged in again, the same set goes.
    fs::rename(m_phone.string() + ".off", m_phone);
    reporter.unplugAfter.clear();
    ASSERT_EQ(turn(Direction::Next), TurnOutcome::Done);
    EXPECT_EQ(rememberedSet(), 2);
}

TEST_F(BookWalk, ABookThatCannotBeFoundIsExplained)
{
    settings.englishMessages = true;
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::optional<std::string> base;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no such book", [] {}, "peace",
         "The book peace is not known: temp/peace/progress is missing. Split the "
         "file again."},
        {"a name outside temp", [] {}, "../war", "\"../war\" cannot name a book: it holds a \"/\" or a \".\"."},
        {"a garbled position", [] { writeFile("temp/war/progress", "set=7\n"); }, std::nullopt,
         "temp/war/progress holds no reading position of war. Split the file again."},
        {"no current book", [] { fs::remove("temp/current.book"); }, std::nullopt,
         "There is no split book yet: split a file first."},
    };
    for (const Case &c : cases) {
        c.arrange();
        reporter.boxes.clear();
        EXPECT_EQ(turn(Direction::Next, c.base), TurnOutcome::Refused) << c.name;
        ASSERT_EQ(reporter.boxes.size(), 1u) << c.name;
        EXPECT_EQ(reporter.boxes[0].title, "Quorvit") << c.name;
        EXPECT_EQ(reporter.boxes[0].text, c.message) << c.name;
    }
}

} // namespace
} // namespace quorvit::test

namespace quorvit::test {
namespace {

TEST(SplitRecord, APositionThatCannotBeStoredFailsTheSplitAfterEveryPart)
{
    quorvit::test::TempWorkingFolder work;
    writeFile("war.txt", std::string(6000, 'x') + "\r\n"); // two parts
    RecordingReporter reporter;
    splitting::SplitRequest request;
    request.fileName = "war.txt";
    request.language = MessageLanguage::English;
    // A folder where the file must go, put there once the old parts are cleared.
    request.progress = [](const splitting::SplitProgress &) {
        fs::create_directories("temp/war/progress");
        return true;
    };
    const auto result = splitting::split(request, reporter);
    EXPECT_EQ(result.status, splitting::SplitStatus::Failed);
    EXPECT_TRUE(result.firstDirectoryDone);
    EXPECT_TRUE(fs::exists("temp/war/1/part2.htm"));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_TRUE(reporter.boxes[0].text.starts_with("Cannot remember the position of war (temp/war/progress: "))
        << reporter.boxes[0].text;
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::Dialog);
    EXPECT_FALSE(fs::exists("temp/war/progress.new"));
}

} // namespace
} // namespace quorvit::test
