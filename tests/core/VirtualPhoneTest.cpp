// SPDX-License-Identifier: GPL-2.0-or-later
#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"
#include "phone/DynamicPhoneLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace quorvit;
using namespace quorvit::phone;
namespace fs = std::filesystem;

using quorvit::test::readAll;

namespace {

// The built libp2kapi.so, loaded as the programs load it, over a phone
// folder of its own per test.
class VirtualPhone : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(m_base / "outside");
        m_root = m_base / "phone";
        ::setenv("P2KAPI_PHONE_DIR", m_root.c_str(), 1);
        ::unsetenv("P2KAPI_CAPACITY");
        auto loaded = DynamicPhoneLibrary::load(QUORVIT_BIN_DIR);
        ASSERT_TRUE(loaded.library) << loaded.error;
        phone = std::move(loaded.library);
    }
    void TearDown() override
    {
        if (phone) {
            phone->closeFile();
            phone.reset();
        }
        ::unsetenv("P2KAPI_PHONE_DIR");
        ::unsetenv("P2KAPI_CAPACITY");
    }

    // Creates, writes and closes one file; 0 when every step succeeded.
    int put(const char *phonePath, const std::string &bytes)
    {
        if (phone->createFile(phonePath, 0) == -1)
            return -1;
        const int written = phone->writeFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        phone->closeFile();
        return written;
    }

    test::TempFolder m_folder{"quorvit-vphone"};
    const fs::path &m_base = m_folder.path();
    fs::path m_root;
    std::unique_ptr<DynamicPhoneLibrary> phone;
    unsigned char volumeInfo[4] = {};
};

} // namespace

TEST_F(VirtualPhone, ConnectedExactlyWhileTheRootIsAFolder)
{
    phone->init(0);
    EXPECT_NE(phone->getStatus(), 1);
    EXPECT_EQ(phone->createFile("/a/l_p0", 0), -1);
    fs::create_directory(m_root);
    EXPECT_EQ(phone->getStatus(), 1);
    fs::rename(m_root, m_base / "unplugged");
    EXPECT_NE(phone->getStatus(), 1);
    std::ofstream(m_root) << "a file is no phone";
    EXPECT_NE(phone->getStatus(), 1);
}

TEST_F(VirtualPhone, RootIsFixedAtInit)
{
    // Without the variable the root is ./phone of the working directory at init.
    ::unsetenv("P2KAPI_PHONE_DIR");
    const fs::path before = fs::current_path();
    fs::create_directories(m_base / "home" / "phone");
    fs::current_path(m_base / "home");
    phone->init(0);
    fs::current_path(before);
    EXPECT_EQ(phone->getStatus(), 1);
    EXPECT_EQ(put("lcd_in", "x"), 0);
    EXPECT_EQ(readAll(m_base / "home" / "phone" / "lcd_in"), "x");
}

TEST_F(VirtualPhone, WritesFilesBelowTheRoot)
{
    fs::create_directory(m_root);
    phone->init(0);
    ASSERT_EQ(phone->createFile("/a/l_p0", 0), 0);
    EXPECT_EQ(phone->writeFile("abc", 3), 0);
    EXPECT_EQ(phone->writeFile("\0de", 3), 0); // appends, bytes as given
    EXPECT_EQ(phone->closeFile(), 0);
    EXPECT_EQ(readAll(m_root / "a" / "l_p0"), std::string("abc\0de", 6));

    // A new create truncates; only the low 16 bits of the count are defined.
    ASSERT_EQ(phone->createFile("/a/l_p0", 0), 0);
    EXPECT_EQ(phone->writeFile("xyz", 0x10002u), 0);
    phone->closeFile();
    EXPECT_EQ(readAll(m_root / "a" / "l_p0"), "xy");

    EXPECT_EQ(put("lcd_in", ""), 0);
    EXPECT_TRUE(fs::is_regular_file(m_root / "lcd_in"));
    EXPECT_EQ(fs::file_size(m_root / "lcd_in"), 0u);

    // Writes go to the file of the last create only.
    EXPECT_NE(phone->writeFile("late", 4), 0);
}

TEST_F(VirtualPhone, DeletesPlainFilesOnly)
{
    fs::create_directories(m_root / "a" / "l_p1");
    phone->init(0);
    ASSERT_EQ(put("/a/l_p0", "page"), 0);
    EXPECT_EQ(phone->deleteFile("/a/l_p0"), 0);
    EXPECT_FALSE(fs::exists(m_root / "a" / "l_p0"));
    // A name the phone does not hold is told apart from a failure.
    EXPECT_EQ(phone->deleteFile("/a/l_p0"), quorvit::phone::kNoSuchFile);
    EXPECT_EQ(phone->deleteFile("/b/l_p0"), quorvit::phone::kNoSuchFile);
    EXPECT_EQ(phone->deleteFile("/a/l_p1"), -1); // a folder
    EXPECT_EQ(phone->deleteFile("/a"), -1);
    EXPECT_TRUE(fs::is_directory(m_root / "a" / "l_p1"));
}

TEST_F(VirtualPhone, RefusesPathsThatLeaveTheRootOrAreOdd)
{
    fs::create_directories(m_root / "a");
    std::ofstream(m_base / "outside" / "victim") << "keep";
    std::ofstream(m_root / "a" / "l_p0") << "keep";
    phone->init(0);
    const char *paths[] = {"../outside/victim",
                           "/../outside/victim",
                           "/a/../../outside/victim",
                           "a\\l_p0",
                           "",
                           "/",
                           "//a/l_p0",
                           "/a//l_p0",
                           "/a/",
                           "/./a/l_p0",
                           "/a/.",
                           ".",
                           "..",
                           "/a/l_p0/"};
    for (const char *path : paths) {
        EXPECT_EQ(phone->createFile(path, 0), -1) << path;
        phone->closeFile();
        EXPECT_NE(phone->deleteFile(path), 0) << path;
    }
    EXPECT_EQ(phone->createFile(std::string(5000, 'n').c_str(), 0), -1);
    EXPECT_EQ(readAll(m_base / "outside" / "victim"), "keep");
    EXPECT_EQ(readAll(m_root / "a" / "l_p0"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_base / "outside"), fs::directory_iterator()), 1);
}

TEST_F(VirtualPhone, DoesNotFollowLinksOutOfTheRoot)
{
    fs::create_directory(m_root);
    std::ofstream(m_base / "outside" / "victim") << "keep";
    fs::create_directory_symlink(m_base / "outside", m_root / "a");
    fs::create_symlink(m_base / "outside" / "victim", m_root / "lcd_in");
    phone->init(0);
    EXPECT_EQ(phone->createFile("/a/victim", 0), -1);
    EXPECT_EQ(phone->createFile("/a/new", 0), -1);
    EXPECT_EQ(phone->createFile("lcd_in", 0), -1);
    EXPECT_NE(phone->deleteFile("/a/victim"), 0);
    EXPECT_NE(phone->deleteFile("lcd_in"), 0);
    EXPECT_EQ(readAll(m_base / "outside" / "victim"), "keep");
    EXPECT_FALSE(fs::exists(m_base / "outside" / "new"));
    EXPECT_TRUE(fs::is_symlink(m_root / "lcd_in"));
}

TEST_F(VirtualPhone, FreeSpaceIsCapacityLessTheFilesAndBoundsWrites)
{
    ::setenv("P2KAPI_CAPACITY", "1000", 1);
    fs::create_directories(m_root / "b");
    std::ofstream(m_root / "b" / "other", std::ios::binary) << std::string(100, 'o');
    phone->init(0);
    EXPECT_EQ(phone->volumeInfo(volumeInfo), 900);
    ASSERT_EQ(put("/a/l_p0", std::string(500, 'p')), 0);
    EXPECT_EQ(phone->volumeInfo(volumeInfo), 400);
    EXPECT_NE(put("/a/l_p1", std::string(401, 'q')), 0);
    EXPECT_EQ(fs::file_size(m_root / "a" / "l_p1"), 0u);
    EXPECT_EQ(put("/a/l_p1", std::string(400, 'q')), 0);
    EXPECT_EQ(phone->volumeInfo(volumeInfo), 0);
    // Rewriting a file gives its old bytes back first.
    EXPECT_EQ(put("/a/l_p0", std::string(500, 'r')), 0);
    EXPECT_EQ(phone->volumeInfo(volumeInfo), 0);
    EXPECT_EQ(std::string(volumeInfo, volumeInfo + 4), std::string(4, '\0'));
}

TEST_F(VirtualPhone, DefaultCapacity)
{
    fs::create_directory(m_root);
    ::setenv("P2KAPI_CAPACITY", "lots", 1);
    phone->init(0);
    EXPECT_EQ(phone->volumeInfo(volumeInfo), 1800000);
    ::unsetenv("P2KAPI_CAPACITY");
    phone->init(0);
    EXPECT_EQ(phone->volumeInfo(volumeInfo), 1800000);
}

TEST(PhoneLibraryLoading, BrokenLibraryIsAnErrorNotACrash)
{
    const test::TempFolder folder("quorvit-noplib");
    const fs::path &dir = folder.path();
    // The library beside the "program" is taken first.
    fs::copy_file(fs::path(QUORVIT_BIN_DIR) / "libp2kapi.so", dir / "libp2kapi.so",
                  fs::copy_options::overwrite_existing);
    {
        auto loaded = DynamicPhoneLibrary::load(dir);
        EXPECT_TRUE(loaded.library) << loaded.error;
    }
    std::ofstream(dir / "libp2kapi.so", std::ios::trunc) << "not a library";
    const auto broken = DynamicPhoneLibrary::load(dir);
    if (broken.library)
        GTEST_SKIP() << "a libp2kapi.so is installed in the system's library path";
    EXPECT_NE(broken.error.find("libp2kapi.so"), std::string::npos) << broken.error;
}
