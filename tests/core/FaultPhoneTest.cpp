// Faults on the phone, through the real virtual phone loaded as the programs
// load it: unplugged in the middle of an upload, a folder where a file should
// go, a phone too full, and list files no generation run writes. Each gives
// its message, and every other file on the phone stays as it was.
#include "PhoneModel.h"
#include "fakes/ScriptedPhone.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneLink.h"
#include "phone/PhoneMessages.h"
#include "settings/Messages.h"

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
using quorvit::test::PhoneReporter;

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
        m_dir = fs::temp_directory_path() / ("quorvit-phone-faults-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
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
        fs::remove_all(m_dir);
    }

    // A C550 set of four files in upload/.
    void writeSet(std::size_t pageSize = 40)
    {
        writeFile("upload/c550.lst", "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n");
        writeFile("upload/l_in", "index bytes");
        writeFile("upload/no_rec", "0");
        writeFile("upload/l_p0", std::string(pageSize, 'p'));
        writeFile("upload/l_p1", "page one");
    }

    static std::string uploaded(const std::string &name)
    {
        return text(En, phone::msg::UploadedPrefix) + name + text(En, phone::msg::UploadedSuffix);
    }
    static bool has(const std::vector<std::string> &lines, const std::string &line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static void expectPhoneBox(const PhoneReporter::Box &box, const Bilingual &message)
    {
        EXPECT_EQ(box.title, "Error!");
        EXPECT_EQ(box.text, text(En, message));
        EXPECT_EQ(box.owner, BoxOwner::None);
    }

    static PhoneLibrary *s_library;
    fs::path m_oldCwd;
    fs::path m_dir;
};

PhoneLibrary *FaultPhoneTest::s_library = nullptr;

TEST_F(FaultPhoneTest, UnpluggedBetweenTwoFilesReportsEveryRemainingFile)
{
    writeSet();
    // Unplugged by renaming its folder once the second file is closed.
    PhoneWithEvent phone(*s_library, 2, [] { fs::rename("phone", "phone-away"); });
    PhoneLink link(&phone);
    link.start();
    PhoneReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    EXPECT_TRUE(has(reporter.lines, uploaded("l_in")));
    EXPECT_TRUE(has(reporter.lines, uploaded("no_rec")));
    ASSERT_EQ(reporter.boxes.size(), 2u); // l_p0 and l_p1
    for (const auto &box : reporter.boxes)
        expectPhoneBox(box, phone::msg::ConnectBox);
    EXPECT_EQ(std::count(reporter.lines.begin(), reporter.lines.end(), text(En, phone::msg::ConnectLine)), 2);

    const std::map<std::string, std::string> expected{
        {"a/notes.txt", "keep me"}, {"ringtone", std::string(300, 'r')}, {"a/l_in", "index bytes"}, {"a/no_rec", "0"}};
    EXPECT_EQ(filesBelow("phone-away"), expected);
}

TEST_F(FaultPhoneTest, FolderInPlaceOfAFileGivesCreateErrorAndTheNextFileGoesOn)
{
    writeSet();
    writeFile("phone/a/no_rec/inside", "folder content");
    PhoneLink link(s_library);
    link.start();
    PhoneReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    ASSERT_EQ(reporter.boxes.size(), 1u);
    expectPhoneBox(reporter.boxes[0], phone::msg::CreateError);
    EXPECT_TRUE(has(reporter.lines, text(En, phone::msg::CreateError)));
    EXPECT_TRUE(has(reporter.lines, uploaded("l_p0")));
    EXPECT_TRUE(has(reporter.lines, uploaded("l_p1")));
    const std::map<std::string, std::string> expected{{"a/notes.txt", "keep me"},     {"ringtone", std::string(300, 'r')},
                                                      {"a/l_in", "index bytes"},       {"a/l_p0", std::string(40, 'p')},
                                                      {"a/l_p1", "page one"},          {"a/no_rec/inside", "folder content"}};
    EXPECT_EQ(filesBelow("phone"), expected);
}

TEST_F(FaultPhoneTest, PhoneTooFullForOneFileRefusesItAndTakesTheRest)
{
    // Room for what is there, l_in, no_rec and l_p1, but not for l_p0.
    writeSet(2000);
    const std::size_t room = 7 + 300 + 11 + 1 + 8 + 500;
    ::setenv("P2KAPI_CAPACITY", std::to_string(room).c_str(), 1);
    PhoneLink link(s_library);
    link.start();
    PhoneReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    ASSERT_EQ(reporter.boxes.size(), 1u);
    expectPhoneBox(reporter.boxes[0], phone::msg::NoSpace);
    EXPECT_TRUE(has(reporter.lines, text(En, phone::msg::NoSpace)));
    EXPECT_TRUE(has(reporter.lines, uploaded("l_p1")));
    const std::map<std::string, std::string> expected{{"a/notes.txt", "keep me"}, {"ringtone", std::string(300, 'r')},
                                                      {"a/l_in", "index bytes"},   {"a/no_rec", "0"},
                                                      {"a/l_p1", "page one"}};
    EXPECT_EQ(filesBelow("phone"), expected);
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
    PhoneReporter reporter;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    const std::string &message = reporter.boxes[0].text;
    EXPECT_EQ(message.substr(0, GetParam().expectedStart.size()), GetParam().expectedStart);
    EXPECT_TRUE(message.ends_with(text(En, phone::msg::NothingChanged))) << message.substr(0, 200);
    EXPECT_EQ(filesBelow("phone"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FaultPhoneListTest,
    ::testing::Values(
        BadList{"Line10000Bytes", std::string(10000, 'x'),
                "The file \"" + std::string(10000, 'x') + "\" of line 2 of the list file upload/c550.lst"},
        BadList{"NulByte", std::string("l_p\0x", 5), "Line 2 of the list file upload/c550.lst (\"l_p"},
        BadList{"Windows1251Letters", "\xF4\xE0\xE9\xEB",
                "The file \"\xF4\xE0\xE9\xEB\" of line 2 of the list file upload/c550.lst is missing"}),
    [](const ::testing::TestParamInfo<BadList> &p) { return std::string(p.param.name); });

TEST_F(FaultPhoneTest, Windows1251NameInTheListReachesThePhoneAsItsBytes)
{
    writeSet();
    writeFile("upload/c550.lst", "l_in\r\n\xF4\xE0\xE9\xEB\r\n");
    writeFile("upload/\xF4\xE0\xE9\xEB", "cyrillic name");
    PhoneLink link(s_library);
    link.start();
    PhoneReporter reporter;
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_TRUE(has(reporter.lines, uploaded("\xF4\xE0\xE9\xEB")));
    EXPECT_EQ(bytesOf("phone/a/\xF4\xE0\xE9\xEB"), "cyrillic name");
    EXPECT_EQ(bytesOf("phone/a/notes.txt"), "keep me");
}

} // namespace
