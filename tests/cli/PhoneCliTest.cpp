// SPDX-License-Identifier: GPL-2.0-or-later
// The phone link from end to end: the built quorvit-cli with the built
// libp2kapi.so beside it, over a phone folder.

#include "fakes/CliRun.h"
#include "fakes/RecordingReporter.h"
#include "fakes/TempFolder.h"
#include "fakes/UploadSet.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using quorvit::test::CliRun;
using quorvit::test::linesOf;
using quorvit::test::readAll;

namespace {

class PhoneCli : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(m_dir / "upload"); }

    void write(const fs::path &relative, const std::string &bytes)
    {
        std::ofstream(m_dir / relative, std::ios::binary) << bytes;
    }

    // Runs the program with -C into the test's folder; the phone is ./phone there.
    CliRun cli(const std::string &arguments, const fs::path &program = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli")
    {
        return quorvit::test::runCli(program, m_dir, arguments);
    }

    quorvit::test::TempFolder m_folder{"quorvit-phonecli"};
    const fs::path &m_dir = m_folder.path();
};

} // namespace

// What the lines say and how a set goes onto the phone is the phone link's
// (its tests); here: the model and the message language reach it, the texts
// come out as UTF-8, and the exit status follows the outcome.
TEST_F(PhoneCli, ModelAndLanguageComeFromTheSettingsFile)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\nPhoneType=2\r\n");
    quorvit::test::writeUploadSet(m_dir / "upload", quorvit::PhoneModel::C550, {"page"});
    write("upload/c350.lst", "missing\r\n");
    // Two lists equally new: PhoneType says which set is meant.
    fs::last_write_time(m_dir / "upload/c350.lst", fs::last_write_time(m_dir / "upload/c550.lst"));
    fs::create_directory(m_dir / "phone");

    const CliRun upload = cli("upload");
    EXPECT_EQ(upload.status, 0) << upload.err;
    EXPECT_EQ(upload.err, "");
    ASSERT_FALSE(upload.out.empty());
    EXPECT_TRUE(linesOf(upload.out).back().starts_with("Files uploaded: 3, ")) << upload.out;
    EXPECT_EQ(readAll(m_dir / "phone" / "a" / "l_p0"), readAll(m_dir / "upload" / "l_p0"));

    const CliRun status = cli("status");
    EXPECT_EQ(status.status, 0);
    EXPECT_TRUE(status.out.starts_with("Phone connected. Free phone memory: ")) << status.out;

    EXPECT_EQ(cli("delete").status, 0);
    EXPECT_TRUE(fs::is_empty(m_dir / "phone" / "a"));
}

// Without --model the set generated last is meant, whatever PhoneType says,
// as in the README: generate --model c550, then upload and delete.
TEST_F(PhoneCli, WithoutModelTheSetGeneratedLastIsMeant)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\nPhoneType=1\r\n");
    write("book.txt", "A short book.\r\n");
    fs::create_directory(m_dir / "phone");
    const CliRun generated = cli("generate --model c550 --html --file book.txt");
    ASSERT_EQ(generated.status, 0) << generated.err;

    const CliRun upload = cli("upload");
    EXPECT_EQ(upload.status, 0) << upload.err;
    for (const char *name : {"l_in", "no_rec", "l_p0"})
        EXPECT_EQ(readAll(m_dir / "phone" / "a" / name), readAll(m_dir / "upload" / name)) << name;

    const CliRun removal = cli("delete");
    EXPECT_EQ(removal.status, 0) << removal.err;
    EXPECT_EQ(linesOf(removal.out).front(), "File /a/l_in deleted from phone.") << "the index first";
    EXPECT_TRUE(fs::is_empty(m_dir / "phone" / "a"));

    // A C350 set generated after it is the one meant next, even beside an
    // older C550 list.
    ASSERT_EQ(cli("generate --model c350 --file book.txt").status, 0);
    write("upload/c550.lst", "l_in\r\nno_rec\r\nl_p0\r\n");
    fs::last_write_time(m_dir / "upload/c550.lst",
                        fs::last_write_time(m_dir / "upload/c350.lst") - std::chrono::seconds(1));
    EXPECT_EQ(cli("upload").status, 0);
    EXPECT_TRUE(fs::exists(m_dir / "phone" / "lcd_in"));
    EXPECT_TRUE(fs::is_empty(m_dir / "phone" / "a"));
}

TEST_F(PhoneCli, ModelOptionOverridesTheSettingsFile)
{
    write("quorvit.ini", "[Options]\r\nPhoneType=2\r\n");
    quorvit::test::writeUploadSet(m_dir / "upload", quorvit::PhoneModel::C350, {"page"});
    write("upload/c550.lst", "missing\r\n");
    fs::create_directory(m_dir / "phone");

    const CliRun upload = cli("upload --model C350");
    EXPECT_EQ(upload.status, 0) << upload.err;
    ASSERT_FALSE(upload.out.empty());
    EXPECT_TRUE(linesOf(upload.out).back().starts_with("Загружено файлов: 3, ")) << upload.out;
    EXPECT_EQ(readAll(m_dir / "phone" / "l_p0"), readAll(m_dir / "upload" / "l_p0"));
    EXPECT_FALSE(fs::exists(m_dir / "phone" / "a"));

    EXPECT_EQ(cli("delete --model=c350").status, 0);
    EXPECT_TRUE(fs::is_empty(m_dir / "phone"));
}

TEST_F(PhoneCli, FailuresGiveExitStatusOne)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\n");
    const CliRun unplugged = cli("upload --model c650");
    EXPECT_EQ(unplugged.status, 1);
    EXPECT_EQ(unplugged.out, "Phone initialization error!\n");
    EXPECT_EQ(unplugged.err, "Error! Phone initialization error!\n");
    EXPECT_EQ(cli("delete").status, 1);
    const CliRun status = cli("status");
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.out, "Phone not connected.\n");

    fs::create_directory(m_dir / "phone");
    const CliRun noList = cli("upload --model c650");
    EXPECT_EQ(noList.status, 1);
    EXPECT_EQ(noList.out, "");
    EXPECT_EQ(noList.err, "Error! The list file upload/c650.lst does not exist: generate the set for this model "
                          "first. Nothing on the phone was changed.\n");

    write("upload/c650.lst", "../quorvit.ini\r\n");
    const CliRun badLine = cli("upload --model c650");
    EXPECT_EQ(badLine.status, 1);
    EXPECT_NE(badLine.out.find("Line 1 of the list file upload/c650.lst (\"../quorvit.ini\")"), std::string::npos)
        << badLine.out;
    EXPECT_EQ(cli("upload --model c999").status, 2);
    EXPECT_EQ(cli("status --bogus").status, 2);
}

TEST_F(PhoneCli, MissingLibraryIsSaidAndCountsAsNotConnected)
{
    // The program alone, without the library beside it.
    fs::create_directory(m_dir / "bin");
    fs::copy_file(fs::path(QUORVIT_BIN_DIR) / "quorvit-cli", m_dir / "bin" / "quorvit-cli");
    fs::create_directory(m_dir / "phone");
    const CliRun status = cli("status", m_dir / "bin" / "quorvit-cli");
    if (status.status == 0)
        GTEST_SKIP() << "a libp2kapi.so is installed in the system's library path";
    EXPECT_EQ(status.status, 1);
    const auto lines = linesOf(status.out);
    ASSERT_EQ(lines.size(), 2u) << status.out;
    EXPECT_EQ(lines[0].rfind("Библиотека доступа к телефону не найдена: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("libp2kapi.so"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Телефон не подключен.");
}

TEST_F(PhoneCli, PhoneKeyAndOptionChooseTheLibrary)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\nPhone=usb\r\n");
    fs::create_directory(m_dir / "phone"); // what the virtual phone would count as plugged in

    // The USB driver with no phone on the bus says so at once.
    const CliRun usb = cli("status");
    EXPECT_EQ(usb.status, 1) << usb.out;
    EXPECT_EQ(usb.out, "Phone not connected.\n");
    EXPECT_EQ(usb.err, "");

    const CliRun chosen = cli("status --phone virtual");
    EXPECT_EQ(chosen.status, 0) << chosen.out << chosen.err;
    EXPECT_EQ(chosen.out, "Phone connected. Free phone memory: 1757 Kb\n");

    const CliRun missing = cli("status --phone /nonexistent/libnone.so");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(linesOf(missing.out).front().rfind("Phone access library not found: /nonexistent/libnone.so", 0), 0u)
        << missing.out;

    EXPECT_EQ(cli("status --phone").status, 2);
}
