// SPDX-License-Identifier: GPL-2.0-or-later
#include "WorkFolders.h"
#include "core/GenerationTestSupport.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

using namespace quorvit;
namespace fs = std::filesystem;

namespace {

TEST(WorkFolders, IoErrorWording)
{
    const std::pair<int, std::string> cases[] = {
        {EACCES, "File access denied"}, {EPERM, "File access denied"}, {ENOENT, "I/O error 2"},
        {EEXIST, "I/O error 17"},       {ENOSPC, "I/O error 28"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(ioErrorText(std::error_code(code, std::generic_category())), text) << code;
}

TEST(WorkFolders, FolderErrorReasonInBothLanguages)
{
    const struct {
        int code;
        const char *ru, *en;
    } cases[] = {
        {EACCES, "нет прав на запись", "permission denied"},
        {EEXIST, "на её месте уже есть файл", "a file of that name is in the way"},
        {EROFS, "файловая система доступна только для чтения", "the file system is read-only"},
        {ENOSPC, "на диске нет места", "no space is left on the disk"},
        {EIO, "ошибка ввода-вывода 5", "input/output error 5"},
    };
    for (const auto &c : cases) {
        const std::error_code error(c.code, std::generic_category());
        EXPECT_EQ(folderErrorReason(MessageLanguage::Russian, error), w1251(c.ru)) << c.code;
        EXPECT_EQ(folderErrorReason(MessageLanguage::English, error), c.en) << c.code;
    }
}

class WorkFoldersAtStart : public quorvit::testing::TempWorkDir {
  protected:
    quorvit::test::RecordingReporter reporter;
};

TEST_F(WorkFoldersAtStart, MadeWhereMissingAndKeptWhereThere)
{
    fs::create_directory("temp");
    std::ofstream("temp/kept") << "x";
    EXPECT_TRUE(makeWorkFolders(reporter, MessageLanguage::Russian));
    EXPECT_TRUE(fs::is_directory("upload"));
    EXPECT_TRUE(fs::exists("temp/kept"));
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(WorkFoldersAtStart, AFileInTheWayIsAnIoError)
{
    std::ofstream("upload") << "not a folder";
    EXPECT_FALSE(makeWorkFolders(reporter, MessageLanguage::Russian));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    // The folder named whole, the reason in the message language.
    const std::string folder = (fs::current_path() / "upload").string();
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Не удалось создать рабочую папку " + folder + ": на её месте уже есть файл."));
    EXPECT_FALSE(fs::exists("temp")); // nothing more is tried
    EXPECT_FALSE(makeWorkFolders(reporter, MessageLanguage::English));
    EXPECT_EQ(reporter.boxes[1].text,
              "The work folder " + folder + " cannot be made: a file of that name is in the way.");
}

TEST_F(WorkFoldersAtStart, AFolderWithoutWriteRightIsAccessDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    fs::create_directory("locked");
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::current_path("locked");
    const bool made = makeWorkFolders(reporter, MessageLanguage::English);
    fs::current_path("..");
    fs::permissions("locked", fs::perms::owner_all);
    EXPECT_FALSE(made);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "The work folder " + (fs::current_path() / "locked" / "upload").string() +
                                          " cannot be made: permission denied.");
}

TEST_F(WorkFoldersAtStart, ReturnToFolder)
{
    const fs::path start = fs::current_path();
    fs::create_directory("sub");
    fs::current_path("sub");
    EXPECT_TRUE(returnToFolder(start, reporter));
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_FALSE(returnToFolder(start / "gone", reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "I/O error " + std::to_string(ENOENT) + ".");
    EXPECT_EQ(fs::current_path(), start);
}

TEST(WorkFolders, DesktopWorkFolderFollowsXdgDataHome)
{
    struct Case {
        const char *xdgDataHome;
        const char *home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/data", "/home/u", "/data/quorvit"},
        {"relative/data", "/home/u", "/home/u/.local/share/quorvit"}, // only absolute paths count
        {"", "/home/u", "/home/u/.local/share/quorvit"},
        {nullptr, "/home/u", "/home/u/.local/share/quorvit"},
        {nullptr, nullptr, {}},
        {nullptr, "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktopWorkFolder(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST_F(WorkFoldersAtStart, EnteringAWorkFolder)
{
    const fs::path start = fs::current_path();
    EXPECT_EQ(enterWorkFolder(start / "deep/er", true), "");
    EXPECT_EQ(fs::current_path(), start / "deep/er");

    const std::string missing = enterWorkFolder(start / "absent", false);
    EXPECT_NE(missing.find("cannot work in " + (start / "absent").string()), std::string::npos) << missing;
    EXPECT_EQ(fs::current_path(), start / "deep/er");

    std::ofstream(start / "file") << "x";
    EXPECT_NE(enterWorkFolder(start / "file/sub", true), "");
    EXPECT_NE(enterWorkFolder({}, true), "");
    EXPECT_EQ(fs::current_path(), start / "deep/er");
}

} // namespace
