// SPDX-License-Identifier: GPL-2.0-or-later
// Faults on the phone, through the real virtual phone loaded as the programs
// load it: unplugged in the middle of an upload, a folder where a file should
// go, a phone too full, and list files no generation run writes. Each gives
// its message, and every other file on the phone stays as it was.
#include "PhoneModel.h"
#include "fakes/RecordingReporter.h"
#include "fakes/ScriptedPhone.h"
#include "fakes/TempFolder.h"
#include "fakes/UploadSet.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneLink.h"
#include "phone/PhoneMessages.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quorvit;
using namespace quorvit::phone;
using quorvit::test::RecordingReporter;

namespace {

constexpr auto En = MessageLanguage::English;

std::string bytesOf(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every plain file below a folder, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path &root)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(root).generic_string()] = bytesOf(entry.path());
    }
    return files;
}

// Passes every call on, and runs a step after the n-th closeFile: the phone
// can be unplugged between two files of an upload.
class PhoneWithEvent : public PhoneLibrary {
  public:
    PhoneWithEvent(PhoneLibrary &real, int afterCloses, std::function<void()> event)
        : m_real(real), m_left(afterCloses), m_event(std::move(event))
    {
    }
    std::int32_t init(std::int32_t zero) override { return m_real.init(zero); }
    std::int32_t getStatus() override { return m_real.getStatus(); }
    std::int32_t volumeInfo(void *buffer) override { return m_real.volumeInfo(buffer); }
    std::int32_t createFile(const char *path, std::int32_t attributes) override
    {
        return m_real.createFile(path, attributes);
    }
    std::int32_t writeFile(const void *data, std::uint32_t count) override { return m_real.writeFile(data, count); }
    std::int32_t closeFile() override
    {
        const std::int32_t result = m_real.closeFile();
        if (--m_left == 0)
            m_event();
        return result;
    }
    std::int32_t deleteFile(const char *path) override { return m_real.deleteFile(path); }

  private:
    PhoneLibrary &m_real;
    int m_left;
    std::function<void()> m_event;
};

class FaultPhoneTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        auto loaded = DynamicPhoneLibrary::load(QUORVIT_BIN_DIR);
        ASSERT_TRUE(loaded.library) << loaded.error;
        s_library = loaded.library.release();
    }
    static void TearDownTestSuite()
    {
        delete s_library;
        s_library = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_library);
        m_oldCwd = fs::current_path();
        fs::create_directories(m_dir / "phone");
        fs::create_directories(m_dir / "upload");
        fs::current_path(m_dir);
        ::setenv("P2KAPI_PHONE_DIR", (m_dir / "phone").c_str(), 1);
        ::unsetenv("P2KAPI_CAPACITY");
        // What the phone holds besides a set: it must survive every fault.
        writeFile("phone/a/notes.txt", "keep me");
        writeFile("phone/ringtone", std::string(300, 'r'));
    }

    void TearDown() override
    {
        ::unsetenv("P2KAPI_PHONE_DIR");
        ::unsetenv("P2KAPI_CAPACITY");
        fs::current_path(m_oldCwd);
    }

    // A C550 set of four files in upload/: l_in, no_rec, l_p0 and l_p1.
    // Returns its size in bytes.
    std::int64_t writeSet(std::size_t firstBody = 15)
    {
        return test::writeUploadSet("upload", PhoneModel::C550, {std::string(firstBody, 'p'), "page one"});
    }
    static std::string page0(std::size_t firstBody = 15) { return test::pageFile(std::string(firstBody, 'p')); }
    static std::string page1() { return test::pageFile("page one"); }
    static std::string index() { return test::indexFile(PhoneModel::C550, {0, 1}); }

    static std::string uploaded(const std::string &name)
    {
        return localized(En, phone::msg::UploadedPrefix) + name + localized(En, phone::msg::UploadedSuffix);
    }
    static bool has(const std::vector<std::string> &lines, const std::string &line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static void expectPhoneBox(const RecordingReporter::Box &box, const Bilingual &message)
    {
        EXPECT_EQ(box.title, "Error!");
        EXPECT_EQ(box.text, localized(En, message));
        EXPECT_EQ(box.owner, BoxOwner::None);
    }

    static PhoneLibrary *s_library;
    fs::path m_oldCwd;
    test::TempFolder m_folder{"quorvit-phone-faults"};
    const fs::path &m_dir = m_folder.path();
};

PhoneLibrary *FaultPhoneTest::s_library = nullptr;

TEST_F(FaultPhoneTest, UnpluggedBetweenTwoFilesStopsBeforeTheIndex)
{
    writeSet();
    // Unplugged by renaming its folder once the second file is closed.
    PhoneWithEvent phone(*s_library, 2, [] { fs::rename("phone", "phone-away"); });
    PhoneLink link(&phone);
    link.start();
    RecordingReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    EXPECT_TRUE(has(reporter.lines, uploaded("l_p0")));
    EXPECT_TRUE(has(reporter.lines, uploaded("l_p1")));
    ASSERT_EQ(reporter.boxes.size(), 1u); // no_rec; nothing is tried after it
    expectPhoneBox(reporter.boxes[0], phone::msg::ConnectBox);
    EXPECT_EQ(std::count(reporter.lines.begin(), reporter.lines.end(), localized(En, phone::msg::ConnectLine)), 1);
    EXPECT_EQ(reporter.lines.back(),
              "Upload failed: no_rec did not reach the phone whole, so the set's index was not written. The phone "
              "does not answer; left on it, named by no index: /a/l_p0, /a/l_p1. Remove them with Delete once the "
              "phone is connected again.");

    // The pages went first: no index names a page the phone lacks.
    const std::map<std::string, std::string> expected{
        {"a/notes.txt", "keep me"}, {"ringtone", std::string(300, 'r')}, {"a/l_p0", page0()}, {"a/l_p1", page1()}};
    EXPECT_EQ(filesBelow("phone-away"), expected);
}

TEST_F(FaultPhoneTest, FolderInPlaceOfAFileGivesCreateErrorAndTakesTheSetBack)
{
    writeSet();
    writeFile("phone/a/no_rec/inside", "folder content");
    PhoneLink link(s_library);
    link.start();
    RecordingReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    ASSERT_EQ(reporter.boxes.size(), 1u);
    expectPhoneBox(reporter.boxes[0], phone::msg::CreateError);
    EXPECT_TRUE(has(reporter.lines, localized(En, phone::msg::CreateError)));
    EXPECT_TRUE(has(reporter.lines, uploaded("l_p0")));
    EXPECT_TRUE(has(reporter.lines, uploaded("l_p1")));
    EXPECT_FALSE(has(reporter.lines, uploaded("l_in")));
    EXPECT_TRUE(has(reporter.lines, "File delete error: /a/no_rec"));
    // The folder is no file of this upload: it is not named as left behind.
    EXPECT_EQ(reporter.lines.back(), "Upload failed: no_rec did not reach the phone whole, so the set's index was not "
                                     "written. Removed again what this upload wrote: /a/l_p0, /a/l_p1. Nothing this "
                                     "upload wrote is left on the phone.");
    const std::map<std::string, std::string> expected{
        {"a/notes.txt", "keep me"}, {"ringtone", std::string(300, 'r')}, {"a/no_rec/inside", "folder content"}};
    EXPECT_EQ(filesBelow("phone"), expected);
}

// The library tells no file's size: whether a set fits when an old set this
// program did not put there is on the phone, only its removal tells. The
// set is measured again after it; once the link knows the phone holds no old
// set, a set too large changes nothing.
TEST_F(FaultPhoneTest, SetTooLargeForThePhoneIsMeasuredAgainWithoutTheOldSet)
{
    const std::int64_t needed = writeSet(2000);
    writeFile("phone/a/l_p0", std::string(1500, 'o'));
    const std::int64_t used = 7 + 300 + 1500;
    ::setenv("P2KAPI_CAPACITY", std::to_string(used + needed - 1 - 1500).c_str(), 1);
    PhoneLink link(s_library);
    link.start();
    RecordingReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    const std::string afterRemoval = "The set needs " + std::to_string(needed) + " bytes, but the phone has " +
                                     std::to_string(needed - 1) +
                                     " bytes free without the old set. No file of the set was written.";
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, afterRemoval);
    const std::map<std::string, std::string> withoutTheOldSet{{"a/notes.txt", "keep me"},
                                                              {"ringtone", std::string(300, 'r')}};
    EXPECT_EQ(filesBelow("phone"), withoutTheOldSet);

    // Known now: the phone holds no old set, and nothing is touched.
    reporter = {};
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "The set needs " + std::to_string(needed) + " bytes, but the phone will have " +
                                          std::to_string(needed - 1) +
                                          " bytes free once the old set is removed. The upload did not start; "
                                          "nothing on the phone was changed.");
    EXPECT_EQ(reporter.lines, std::vector<std::string>{reporter.boxes[0].text});

    // Room for it once the old set is gone: one run removes it and uploads.
    writeFile("phone/a/l_p0", std::string(1500, 'o'));
    ::setenv("P2KAPI_CAPACITY", std::to_string(used + needed - 1).c_str(), 1);
    PhoneLink again(s_library);
    again.start();
    reporter = {};
    EXPECT_TRUE(again.upload(PhoneModel::C550, En, reporter));
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(reporter.lines.back(), "Files uploaded: 4, " + std::to_string(needed) + " bytes; failures: 0.");
    EXPECT_EQ(bytesOf("phone/a/l_p0"), page0(2000));
}

struct BadList {
    const char *name;
    std::string secondLine;
    std::string expectedStart; // of the message, English
};

class FaultPhoneListTest : public FaultPhoneTest, public ::testing::WithParamInterface<BadList> {};

TEST_P(FaultPhoneListTest, ListWithAnOddLineIsRefusedBeforeThePhoneChanges)
{
    writeSet();
    writeFile("upload/c550.lst", "l_in\r\n" + GetParam().secondLine + "\r\nl_p0\r\n");
    // An older set on the phone stays when the new one is refused.
    writeFile("phone/a/l_in", "old index");
    writeFile("phone/a/l_p0", "old page");
    const auto before = filesBelow("phone");

    PhoneLink link(s_library);
    link.start();
    RecordingReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    const std::string &message = reporter.boxes[0].text;
    EXPECT_EQ(message.substr(0, GetParam().expectedStart.size()), GetParam().expectedStart);
    EXPECT_TRUE(message.ends_with(localized(En, phone::msg::NothingChanged))) << message.substr(0, 200);
    EXPECT_EQ(filesBelow("phone"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FaultPhoneListTest,
    ::testing::Values(BadList{"Line10000Bytes", std::string(10000, 'x'),
                              "The file \"" + std::string(10000, 'x') +
                                  "\" of line 2 of the list file upload/c550.lst"},
                      BadList{"NulByte", std::string("l_p\0x", 5), "Line 2 of the list file upload/c550.lst (\"l_p"},
                      BadList{"Windows1251Letters", "\xF4\xE0\xE9\xEB",
                              "The file \"\xF4\xE0\xE9\xEB\" of line 2 of the list file upload/c550.lst is missing"}),
    [](const ::testing::TestParamInfo<BadList> &p) { return std::string(p.param.name); });

TEST_F(FaultPhoneTest, Windows1251NameInTheListReachesThePhoneAsItsBytes)
{
    writeSet();
    writeFile("upload/c550.lst", "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n\xF4\xE0\xE9\xEB\r\n");
    writeFile("upload/\xF4\xE0\xE9\xEB", "cyrillic name");
    PhoneLink link(s_library);
    link.start();
    RecordingReporter reporter;
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_TRUE(has(reporter.lines, uploaded("\xF4\xE0\xE9\xEB")));
    EXPECT_EQ(bytesOf("phone/a/\xF4\xE0\xE9\xEB"), "cyrillic name");
    EXPECT_EQ(bytesOf("phone/a/notes.txt"), "keep me");
}

} // namespace
