// SPDX-License-Identifier: GPL-2.0-or-later
// Faults on disk: a folder or file that cannot be written, even by root
// (the immutable attribute; chmod does not stop root). Each action must show
// its message in the standard error box, go on and leave no file
// half-written. Skipped where the file system has no immutable flag.
#include "Report.h"
#include "entries/EntryLists.h"
#include "fakes/RecordingReporter.h"
#include "fakes/ScriptedPhone.h"
#include "fakes/TempFolder.h"
#include "generation/GenerationMessages.h"
#include "generation/GenerationRun.h"
#include "generation/PageBody.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "splitting/Split.h"
#include "text/HtmlConverter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quorvit;
using namespace quorvit::phone;
using namespace quorvit::settings;
using quorvit::test::RecordingReporter;

namespace {

// Sets or clears the immutable attribute, as chattr +i / -i do.
bool setImmutable(const fs::path &path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

std::string bytesOf(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> namesIn(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A page file is whole when its size field, its length and its last byte agree.
bool wholePageFile(const std::string &page)
{
    if (page.size() < 25 || static_cast<unsigned char>(page.back()) != 0xFF)
        return false;
    const std::size_t dataSize = static_cast<unsigned char>(page[22]) * 256u + static_cast<unsigned char>(page[23]);
    return page.size() == dataSize + 25;
}

// A working folder on a file system that keeps the immutable flag: the
// temporary folder, else one under the build folder. Immutable marks are
// lifted again whatever the test's outcome.
class FaultDiskTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_oldCwd = fs::current_path();
        for (const fs::path &base : {fs::temp_directory_path(), fs::path(QUORVIT_BIN_DIR).parent_path()}) {
            m_folder.emplace("quorvit-faults", base);
            if (setImmutable(m_folder->path(), true) && setImmutable(m_folder->path(), false)) {
                m_dir = m_folder->path();
                break;
            }
            m_folder.reset();
        }
        if (m_dir.empty())
            GTEST_SKIP() << "no file system here keeps the immutable attribute (or not running as root)";
        fs::current_path(m_dir);
    }

    void TearDown() override
    {
        for (const fs::path &path : m_marked)
            setImmutable(path, false);
        fs::current_path(m_oldCwd);
        m_folder.reset();
    }

    void makeImmutable(const fs::path &path)
    {
        ASSERT_TRUE(setImmutable(path, true)) << path << ": " << std::strerror(errno);
        m_marked.push_back(m_dir / path);
    }
    void liftImmutable(const fs::path &path) { ASSERT_TRUE(setImmutable(path, false)); }

    generation::GenerationOutcome generate(const std::vector<std::string> &sources, RecordingReporter &reporter,
                                           MessageLanguage language = MessageLanguage::English)
    {
        EntryLists lists;
        for (std::size_t i = 0; i < sources.size(); ++i)
            lists.setRow(EntryLists::List::File, static_cast<int>(i), sources[i]);
        lists.setCount(EntryLists::List::File, static_cast<std::int32_t>(sources.size()));
        Settings settings;
        settings.englishMessages = language == MessageLanguage::English;
        InterfaceTexts texts;
        texts.toEndOfPage = "to end";
        texts.filesGenerated = "done";
        return generation::generateSet(generation::GenerationRequest{lists, PhoneModel::C350, true, settings, texts},
                                       reporter);
    }

    fs::path m_oldCwd;
    fs::path m_dir;
    std::optional<quorvit::test::TempFolder> m_folder;
    std::vector<fs::path> m_marked;
};

// A text of 200 short lines in book.txt, and the split of it into 5 KB parts.
void writeBook()
{
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += std::string(60, 'x') + "\r\n";
    writeFile("book.txt", source);
}

splitting::SplitRequest bookRequest()
{
    splitting::SplitRequest request;
    request.fileName = "book.txt";
    request.language = MessageLanguage::English;
    return request;
}

// The standard error box: application title, message with its full stop.
void expectStandardBox(const RecordingReporter &reporter, const std::string &message)
{
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, standardErrorText(message));
}

TEST_F(FaultDiskTest, GenerationIntoImmutableUploadStopsWithItsMessage)
{
    writeFile("a.txt", "first\r\n");
    fs::create_directory("upload");
    makeImmutable("upload");

    for (const auto language : {MessageLanguage::English, MessageLanguage::Russian}) {
        RecordingReporter reporter;
        EXPECT_EQ(generate({"a.txt"}, reporter, language), generation::GenerationOutcome::IoError);
        expectStandardBox(reporter, generation::msg::fill(language, generation::msg::CannotWriteFile,
                                                          {"upload/l_p0", std::strerror(EPERM)}));
        EXPECT_TRUE(namesIn("upload").empty());
        EXPECT_FALSE(fs::exists("temp/p2ktemp.tmp"));
    }

    // The program goes on: once the folder is writable, the same run works.
    liftImmutable("upload");
    RecordingReporter reporter;
    EXPECT_EQ(generate({"a.txt"}, reporter), generation::GenerationOutcome::Done);
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(FaultDiskTest, GenerationStoppedBetweenEntriesLeavesWholeFiles)
{
    writeFile("a.txt", "first\r\n");
    writeFile("b.txt", "second");
    RecordingReporter first;
    ASSERT_EQ(generate({"a.txt"}, first), generation::GenerationOutcome::Done);

    // An older l_p1 that cannot be rewritten: the run stops there. The older
    // list file is gone, so no upload takes the half-made set for a whole one.
    writeFile("upload/l_p1", "old");
    makeImmutable("upload/l_p1");
    RecordingReporter reporter;
    EXPECT_EQ(generate({"a.txt", "b.txt"}, reporter), generation::GenerationOutcome::IoError);
    expectStandardBox(reporter, generation::msg::fill(MessageLanguage::English, generation::msg::CannotWriteFile,
                                                      {"upload/l_p1", std::strerror(EPERM)}));
    EXPECT_EQ(namesIn("upload"), (std::vector<std::string>{"l_p0", "l_p1", "lcd_in", "no_rec"}));
    EXPECT_TRUE(wholePageFile(bytesOf("upload/l_p0")));
    EXPECT_EQ(bytesOf("upload/no_rec"), "0");
    EXPECT_EQ(bytesOf("upload/l_p1"), "old");
    EXPECT_FALSE(fs::exists("temp/p2ktemp.tmp"));
}

TEST_F(FaultDiskTest, SplitWritesNothingIntoTempItself)
{
    // No scratch file: a temp that takes no new file does not stop the split.
    writeBook();
    fs::create_directories("temp/book");
    makeImmutable("temp");
    RecordingReporter reporter;
    const auto result = splitting::split(bookRequest(), reporter);
    EXPECT_EQ(result.status, splitting::SplitStatus::Done);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(namesIn("temp"), std::vector<std::string>{"book"});
    EXPECT_EQ(namesIn("temp/book/1"), (std::vector<std::string>{"part1.htm", "part2.htm", "part3.htm"}));
}

TEST_F(FaultDiskTest, SplitIntoImmutableBaseFolderStopsWithItsMessage)
{
    writeBook();
    fs::create_directories("temp/book");
    makeImmutable("temp/book");

    const splitting::SplitRequest request = bookRequest();
    RecordingReporter reporter;
    const auto result = splitting::split(request, reporter);
    EXPECT_EQ(result.status, splitting::SplitStatus::Failed);
    EXPECT_FALSE(result.firstDirectoryDone);
    expectStandardBox(reporter, "Cannot create the directory temp/book/1: " + std::string(std::strerror(EPERM)));
    EXPECT_EQ(namesIn("temp"), std::vector<std::string>{"book"});
    EXPECT_TRUE(namesIn("temp/book").empty());

    // Writable again, the next split starts afresh and works.
    liftImmutable("temp/book");
    RecordingReporter again;
    EXPECT_EQ(splitting::split(request, again).status, splitting::SplitStatus::Done);
    EXPECT_TRUE(again.boxes.empty());
}

TEST_F(FaultDiskTest, SplitIntoImmutablePartFolderKeepsWholeParts)
{
    // The part folder stops taking files once part1 is written.
    writeBook();
    splitting::SplitRequest request = bookRequest();
    request.progress = [this](const splitting::SplitProgress &progress) {
        if (progress.parts == 1)
            makeImmutable("temp/book/1");
        return true;
    };
    RecordingReporter reporter;
    const auto result = splitting::split(request, reporter);
    EXPECT_EQ(result.status, splitting::SplitStatus::Failed);
    EXPECT_FALSE(result.firstDirectoryDone);
    expectStandardBox(reporter, "Cannot create the file temp/book/1/part2.htm: " + std::string(std::strerror(EPERM)));
    EXPECT_EQ(namesIn("temp/book/1"), std::vector<std::string>{"part1.htm"});
    const std::string part1 = bytesOf("temp/book/1/part1.htm");
    EXPECT_TRUE(part1.ends_with(text::kEndAnchor)) << part1.substr(0, 40);
}

TEST_F(FaultDiskTest, EarlierPartsThatCannotBeClearedStopTheSplitBeforeItWrites)
{
    writeBook();
    fs::create_directories("temp/book/1");
    writeFile("temp/book/1/part1.htm", "old");
    makeImmutable("temp/book/1");
    RecordingReporter reporter;
    const auto result = splitting::split(bookRequest(), reporter);
    EXPECT_EQ(result.status, splitting::SplitStatus::Failed);
    EXPECT_EQ(result.parts, 0);
    expectStandardBox(reporter, "Cannot clear the directory temp/book: " + std::string(std::strerror(EPERM)));
    EXPECT_EQ(bytesOf("temp/book/1/part1.htm"), "old");
}

TEST_F(FaultDiskTest, SettingsWriteToImmutableFileLeavesItAsItWas)
{
    const std::string before = "[Options]\r\nURL=http://old\r\n";
    writeFile("quorvit.ini", before);
    SettingsFile file("quorvit.ini");

    makeImmutable("quorvit.ini");
    const auto error = file.writeText("Options", "URL", "http://new");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Unable to write to ./quorvit.ini");
    RecordingReporter reporter;
    standardError(reporter, *error);
    expectStandardBox(reporter, "Unable to write to ./quorvit.ini");
    EXPECT_EQ(reporter.boxes[0].text, "Unable to write to ./quorvit.ini.");
    EXPECT_EQ(bytesOf("quorvit.ini"), before);
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{".quorvit.ini.lock", "quorvit.ini"}));
    liftImmutable("quorvit.ini");

    // A folder that takes no new file: no temporary file, no rename, the
    // file rewritten in place.
    makeImmutable(".");
    struct stat old {
    }, now{};
    ASSERT_EQ(::stat("quorvit.ini", &old), 0);
    EXPECT_FALSE(file.writeText("Options", "URL", "http://new").has_value());
    EXPECT_EQ(bytesOf("quorvit.ini"), "[Options]\r\nURL=http://new\r\n");
    ASSERT_EQ(::stat("quorvit.ini", &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{".quorvit.ini.lock", "quorvit.ini"}));
    liftImmutable(".");
}

} // namespace
