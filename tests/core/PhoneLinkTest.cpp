#include "phone/PhoneLink.h"
#include "fakes/ScriptedPhone.h"
#include "fakes/TempFolder.h"
#include "phone/PhoneMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace quorvit;
using namespace quorvit::phone;
using quorvit::test::PhoneReporter;
using quorvit::test::ScriptedPhone;
namespace fs = std::filesystem;

namespace {

constexpr auto En = MessageLanguage::English;
constexpr auto Ru = MessageLanguage::Russian;

std::string languageName(MessageLanguage language)
{
    return language == En ? "English" : "Russian";
}

// The 13 removal lines a phone that holds none of the names answers with.
std::vector<std::string> failedRemovalLines(const std::string &prefix, MessageLanguage language)
{
    std::vector<std::string> lines;
    for (const char *name :
         {"l_p0", "l_p1", "l_p2", "l_p3", "l_p4", "l_p5", "l_p6", "l_p7", "l_p8", "l_p9", "lcd_in", "l_in", "no_rec"}) {
        lines.push_back(language == En ? "File delete error: " + prefix + name
                                       : w1251("Ошибка удаления файла ") + prefix + name + "!");
    }
    return lines;
}

std::vector<std::string> tail(const std::vector<std::string> &lines, std::size_t from)
{
    return from < lines.size()
               ? std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end())
               : std::vector<std::string>{};
}

std::size_t countCalls(const ScriptedPhone &phone, const std::string &prefix)
{
    std::size_t n = 0;
    for (const auto &call : phone.calls)
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// An upload folder of its own per test.
class PhoneUpload : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(m_root / "upload");
        link.setUploadDirectory(m_root / "upload");
    }

    void write(const std::string &name, const std::string &bytes)
    {
        std::ofstream(m_root / "upload" / name, std::ios::binary) << bytes;
    }
    fs::path upload() const { return m_root / "upload"; }

    test::TempFolder m_root{"quorvit-phone"};
    ScriptedPhone phone;
    PhoneReporter reporter;
    PhoneLink link{&phone};
};

} // namespace

// --- connection monitor ---

TEST(PhoneMonitor, StartWithoutPhoneReportsOnceAndDisables)
{
    ScriptedPhone phone;
    phone.status = 0;
    PhoneLink link(&phone);
    PhoneReporter reporter;
    link.start();
    const PhoneTick first = link.poll(En, reporter);
    const PhoneTick second = link.poll(En, reporter);
    EXPECT_EQ(reporter.lines, (std::vector<std::string>{"Phone not connected."}));
    EXPECT_EQ(first.statusLine, "Phone not connected.");
    EXPECT_EQ(second.statusLine, "Phone not connected.");
    EXPECT_FALSE(first.buttonsEnabled);
    EXPECT_EQ(phone.calls, (std::vector<std::string>{"P2K_Init 0", "P2K_GetStatus", "P2K_GetStatus", "P2K_GetStatus",
                                                     "P2K_GetStatus", "P2K_GetStatus", "P2K_GetStatus"}));
}

class PhoneMonitorLanguage : public ::testing::TestWithParam<MessageLanguage> {};

TEST_P(PhoneMonitorLanguage, PlugAndUnplugBetweenTicks)
{
    const MessageLanguage language = GetParam();
    ScriptedPhone phone;
    phone.status = 0;
    phone.freeSpace = 1536;
    PhoneLink link(&phone);
    PhoneReporter reporter;
    link.start();
    link.poll(language, reporter);
    reporter.lines.clear();

    phone.status = 1;
    const PhoneTick plugged = link.poll(language, reporter);
    const std::string connected = language == En ? "Phone connected. Free phone memory: 1 Kb"
                                                 : w1251("Телефон подключен. В памяти телефона свободно: 1 Кб");
    const std::vector<std::string> pluggedLines =
        language == En
            ? std::vector<std::string>{"Connect to phone: OK", "Free phone memory: 1 Kb"}
            : std::vector<std::string>{w1251("Подключение к телефону: OK"), w1251("В памяти телефона свободно: 1 Кб")};
    EXPECT_EQ(reporter.lines, pluggedLines);
    EXPECT_EQ(plugged.statusLine, connected);
    EXPECT_TRUE(plugged.buttonsEnabled);
    EXPECT_EQ(link.freeSpace(), 1536);

    // A steady state writes nothing, but the free memory is refreshed.
    phone.freeSpace = 1023 * 1024;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(link.poll(language, reporter).buttonsEnabled);
    EXPECT_EQ(reporter.lines, pluggedLines);
    EXPECT_EQ(link.poll(language, reporter).statusLine,
              language == En ? "Phone connected. Free phone memory: 1023 Kb"
                             : w1251("Телефон подключен. В памяти телефона свободно: 1023 Кб"));

    phone.status = 0;
    const PhoneTick unplugged = link.poll(language, reporter);
    const std::string notConnected = language == En ? "Phone not connected." : w1251("Телефон не подключен.");
    ASSERT_EQ(reporter.lines.size(), 3u);
    EXPECT_EQ(reporter.lines.back(), notConnected);
    EXPECT_EQ(unplugged.statusLine, notConnected);
    EXPECT_FALSE(unplugged.buttonsEnabled);
}

INSTANTIATE_TEST_SUITE_P(Languages, PhoneMonitorLanguage, ::testing::Values(En, Ru),
                         [](const auto &p) { return languageName(p.param); });

TEST(PhoneMonitor, ChangeBetweenTwoOtherValuesReportsAgain)
{
    ScriptedPhone phone;
    phone.status = 0;
    PhoneLink link(&phone);
    PhoneReporter reporter;
    link.start();
    link.poll(En, reporter);
    phone.status = 2;
    link.poll(En, reporter);
    link.poll(En, reporter);
    EXPECT_EQ(reporter.lines, (std::vector<std::string>{"Phone not connected.", "Phone not connected."}));
}

TEST(PhoneMonitor, StartAgainReportsTheConnectionAnew)
{
    ScriptedPhone phone;
    phone.freeSpace = 0;
    PhoneLink link(&phone);
    PhoneReporter reporter;
    link.start();
    link.poll(En, reporter);
    link.poll(En, reporter);
    link.start();
    link.poll(En, reporter);
    EXPECT_EQ(reporter.lines, (std::vector<std::string>{"Connect to phone: OK", "Free phone memory: 0 Kb",
                                                        "Connect to phone: OK", "Free phone memory: 0 Kb"}));
    EXPECT_EQ(countCalls(phone, "P2K_Init 0"), 2u);
}

TEST(PhoneMonitor, MissingLibraryIsSaidOnceAndCountsAsNotConnected)
{
    PhoneLink link(nullptr, "libp2kapi.so: cannot open shared object file");
    PhoneReporter reporter;
    link.start();
    const PhoneTick tick = link.poll(En, reporter);
    link.poll(En, reporter);
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(reporter.lines,
              (std::vector<std::string>{"Phone access library not found: libp2kapi.so: cannot open shared object file",
                                        "Phone not connected.", "Phone initialization error!"}));
    EXPECT_EQ(tick.statusLine, "Phone not connected.");
    EXPECT_FALSE(tick.buttonsEnabled);
}

TEST(PhoneKilobytes, SignedDivisionTowardZero)
{
    const std::pair<std::int32_t, const char *> cases[] = {{-2048, "-2"},
                                                           {-1025, "-1"},
                                                           {-1024, "-1"},
                                                           {-1023, "0"},
                                                           {-1, "0"},
                                                           {0, "0"},
                                                           {1023, "0"},
                                                           {1024, "1"},
                                                           {1536, "1"},
                                                           {5000, "4"},
                                                           {INT32_MAX, "2097151"},
                                                           {INT32_MIN, "-2097152"}};
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(kilobytes(bytes), expected) << bytes;
}

// --- removal ---

struct RemovalCase {
    PhoneModel model;
    MessageLanguage language;
    const char *name;
};

class PhoneRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(PhoneRemoval, ThirteenLinesForEveryName)
{
    const auto [model, language, name] = GetParam();
    const std::string prefix(phonePathPrefix(model));
    ScriptedPhone phone;
    phone.files = {{prefix + "l_p0", "x"}, {prefix + "no_rec", "y"}, {"/b/l_p1", "z"}};
    PhoneLink link(&phone);
    PhoneReporter reporter;
    EXPECT_TRUE(link.removeSet(model, language, reporter));

    std::vector<std::string> expected = failedRemovalLines(prefix, language);
    expected.front() = language == En ? "File " + prefix + "l_p0 deleted from phone."
                                      : w1251("Файл ") + prefix + "l_p0" + w1251(" успешно удален.");
    expected.back() = language == En ? "File " + prefix + "no_rec deleted from phone."
                                     : w1251("Файл ") + prefix + "no_rec" + w1251(" успешно удален.");
    EXPECT_EQ(reporter.lines, expected);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{{"/b/l_p1", "z"}}));
    EXPECT_EQ(phone.fileCalls().front(), "File_Delete " + prefix + "l_p0");
    EXPECT_EQ(phone.fileCalls().back(), "File_Delete " + prefix + "no_rec");
}

INSTANTIATE_TEST_SUITE_P(ModelsAndLanguages, PhoneRemoval,
                         ::testing::Values(RemovalCase{PhoneModel::C350, En, "C350English"},
                                           RemovalCase{PhoneModel::C350, Ru, "C350Russian"},
                                           RemovalCase{PhoneModel::C550, En, "C550English"},
                                           RemovalCase{PhoneModel::C650, Ru, "C650Russian"}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(PhoneRemovalErrors, WithoutPhoneShowsTheInitErrorAndDeletesNothing)
{
    for (const MessageLanguage language : {En, Ru}) {
        ScriptedPhone phone;
        phone.status = 0;
        PhoneLink link(&phone);
        PhoneReporter reporter;
        EXPECT_FALSE(link.removeSet(PhoneModel::C650, language, reporter));
        const std::string message =
            language == En ? "Phone initialization error!" : w1251("Ошибка инициализации телефона!");
        ASSERT_EQ(reporter.boxes.size(), 1u);
        EXPECT_EQ(reporter.boxes[0].title, "Error!");
        EXPECT_EQ(reporter.boxes[0].text, message);
        EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::None);
        EXPECT_EQ(reporter.lines, std::vector<std::string>{message});
        EXPECT_EQ(countCalls(phone, "File_"), 0u);
        EXPECT_EQ(link.phonePathPrefix(), "/a/"); // follows the model all the same
    }
}

// --- list file lines and names ---

TEST(PhoneListLines, LineEndsAreStripped)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"l_in\r\nno_rec\r\n", {"l_in", "no_rec"}},
        {"l_in\r\nno_rec", {"l_in", "no_rec"}},
        {"l_in\nno_rec\n", {"l_in", "no_rec"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r", {"a\r"}},
        {"a\r\r\n", {"a\r"}},
    };
    for (const auto &[content, lines] : cases)
        EXPECT_EQ(splitListLines(content), lines) << content;
}

TEST(PhoneListLines, BareNames)
{
    for (const char *good : {"l_p0", "lcd_in", "no_rec", "...", "a.b", "\xC0\xE1"})
        EXPECT_TRUE(isBareFileName(good)) << good;
    for (const std::string &bad :
         std::vector<std::string>{"", ".", "..", "../x", "a/b", "/l_p0", "a\\b", "a\r", std::string("a\0b", 3), "\t"})
        EXPECT_FALSE(isBareFileName(bad)) << bad;
}

// --- upload ---

TEST_F(PhoneUpload, C550SetGoesBelowTheFolderAInOrder)
{
    write("c550.lst", "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n");
    write("l_in", std::string("\x01\x00\x02", 3));
    write("no_rec", std::string(1, '\0'));
    write("l_p0", "page zero");
    write("l_p1", std::string(3000, '\xE0'));
    phone.freeSpace = 1800000;
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));

    std::vector<std::string> expected = failedRemovalLines("/a/", En);
    for (const char *name : {"l_in", "no_rec", "l_p0", "l_p1"}) {
        expected.push_back("Free phone memory: 1757 Kb");
        expected.push_back(std::string("File ") + name + " uploaded");
    }
    EXPECT_EQ(reporter.lines, expected);
    EXPECT_TRUE(reporter.boxes.empty());
    const std::vector<std::string> uploadCalls = tail(phone.fileCalls(), 13);
    EXPECT_EQ(uploadCalls,
              (std::vector<std::string>{"File_VolInfo", "File_Create /a/l_in 0", "File_Write 3", "File_Close",
                                        "File_VolInfo", "File_Create /a/no_rec 0", "File_Write 1", "File_Close",
                                        "File_VolInfo", "File_Create /a/l_p0 0", "File_Write 9", "File_Close",
                                        "File_VolInfo", "File_Create /a/l_p1 0", "File_Write 3000", "File_Close"}));
    EXPECT_EQ(phone.files["/a/l_in"], std::string("\x01\x00\x02", 3));
    EXPECT_EQ(phone.files["/a/l_p1"], std::string(3000, '\xE0'));
    EXPECT_EQ(link.phonePathPrefix(), "/a/");
}

TEST_F(PhoneUpload, C350SetGoesToTheRootInRussian)
{
    write("c350.lst", "lcd_in\r\nno_rec\r\nl_p0\r\nl_p1");
    for (const char *name : {"lcd_in", "no_rec", "l_p0", "l_p1"})
        write(name, name);
    phone.freeSpace = 2048;
    EXPECT_TRUE(link.upload(PhoneModel::C350, Ru, reporter));
    std::vector<std::string> expected = failedRemovalLines("", Ru);
    for (const char *name : {"lcd_in", "no_rec", "l_p0", "l_p1"}) {
        expected.push_back(w1251("В памяти телефона свободно: 2 Кб"));
        expected.push_back(w1251("Файл ") + name + w1251(" успешно загружен"));
    }
    EXPECT_EQ(reporter.lines, expected);
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{
                               {"lcd_in", "lcd_in"}, {"no_rec", "no_rec"}, {"l_p0", "l_p0"}, {"l_p1", "l_p1"}}));
}

TEST_F(PhoneUpload, WithoutPhoneNothingIsRemovedOrRead)
{
    phone.status = 0;
    // No list file either: it must not be looked at.
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Error!");
    EXPECT_EQ(reporter.boxes[0].text, "Phone initialization error!");
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::None);
    EXPECT_EQ(reporter.lines, std::vector<std::string>{"Phone initialization error!"});
    EXPECT_EQ(countCalls(phone, "File_"), 0u);
}

TEST_F(PhoneUpload, MissingListStopsBeforeTheOldSetIsRemoved)
{
    for (const MessageLanguage language : {En, Ru}) {
        PhoneReporter boxes;
        phone.files = {{"/a/l_p0", "old"}};
        EXPECT_FALSE(link.upload(PhoneModel::C650, language, boxes));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, language == En ? "Error!" : w1251("Ошибка!"));
        const std::string list = (upload() / "c650.lst").generic_string();
        EXPECT_EQ(boxes.boxes[0].text,
                  language == En ? "The list file " + list +
                                       " does not exist: generate the set for this model first. Nothing on the phone "
                                       "was changed."
                                 : w1251("Файл списка " + list +
                                         " не найден: сначала сгенерируйте набор для этой модели. В телефоне ничего "
                                         "не изменено."));
        EXPECT_EQ(boxes.boxes[0].owner, BoxOwner::MainWindow);
        EXPECT_TRUE(boxes.lines.empty());
        EXPECT_EQ(countCalls(phone, "File_"), 0u);
        EXPECT_EQ(phone.files.size(), 1u);
    }
}

TEST_F(PhoneUpload, EmptyListOnlyRemoves)
{
    write("c550.lst", "");
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(reporter.lines, failedRemovalLines("/a/", En));
    EXPECT_EQ(countCalls(phone, "File_Create"), 0u);
}

struct BadListCase {
    const char *name;
    std::string list;
    const char *english; // the message for the failing line
};

class PhoneUploadBadList : public PhoneUpload, public ::testing::WithParamInterface<BadListCase> {};

TEST_P(PhoneUploadBadList, NothingOnThePhoneIsTouched)
{
    write("l_in", "index");
    write("big", std::string(65536, 'b'));
    fs::create_directory(upload() / "folder");
    write("c550.lst", GetParam().list);
    phone.files = {{"/a/l_p0", "old"}};
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));

    std::string message =
        std::string(GetParam().english) + " The upload did not start; nothing on the phone was changed.";
    message.replace(message.find("{list}"), 6, (upload() / "c550.lst").generic_string());
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, message);
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::MainWindow);
    EXPECT_EQ(reporter.lines, std::vector<std::string>{message});
    EXPECT_EQ(countCalls(phone, "File_"), 0u);
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{{"/a/l_p0", "old"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PhoneUploadBadList,
    ::testing::Values(
        BadListCase{"ParentFolder", "l_in\r\n../x\r\n",
                    "Line 2 of the list file {list} (\"../x\") is not the name of a file in the folder upload."},
        BadListCase{"Subfolder", "a/l_in\r\n",
                    "Line 1 of the list file {list} (\"a/l_in\") is not the name of a file in the folder upload."},
        BadListCase{"Dot", ".\r\n",
                    "Line 1 of the list file {list} (\".\") is not the name of a file in the folder upload."},
        BadListCase{"EmptyLine", "l_in\r\n\r\nl_in\r\n", "Line 2 of the list file {list} is empty."},
        BadListCase{"MissingFile", "l_in\r\nl_p7",
                    "The file \"l_p7\" of line 2 of the list file {list} is missing from the folder upload."},
        BadListCase{"Folder", "folder\r\n", "\"folder\" of line 1 of the list file {list} is not a plain file."},
        BadListCase{"TooLarge", "l_in\r\nbig\r\n",
                    "The file \"big\" of line 2 of the list file {list} holds 65536 bytes or more; the phone takes at "
                    "most 65535 bytes per file."}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(PhoneUpload, BadLineIsNamedInRussian)
{
    write("c350.lst", "..\r\n");
    EXPECT_FALSE(link.upload(PhoneModel::C350, Ru, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Строка 1 файла списка ") + (upload() / "c350.lst").generic_string() +
                  w1251(" («..») не является именем файла в папке upload. Загрузка не начата, в телефоне ничего не "
                        "изменено."));
    EXPECT_EQ(countCalls(phone, "File_"), 0u);
}

TEST_F(PhoneUpload, ListThatIsAFolderIsRefused)
{
    fs::create_directory(upload() / "c550.lst");
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(countCalls(phone, "File_"), 0u);
}

TEST_F(PhoneUpload, FileMustFitTheFreeSpace)
{
    write("c550.lst", "fits\r\nlarger\r\nl_p0\r\n");
    write("fits", std::string(5000, 'f'));
    write("larger", std::string(5001, 'l'));
    write("l_p0", "");
    phone.freeSpace = 5000;
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(tail(reporter.lines, 13),
              (std::vector<std::string>{"Free phone memory: 4 Kb", "File fits uploaded", "Free phone memory: 4 Kb",
                                        "Not enough space in phone memory!", "Free phone memory: 4 Kb",
                                        "File l_p0 uploaded"}));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Error!");
    EXPECT_EQ(reporter.boxes[0].text, "Not enough space in phone memory!");
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::None);
    EXPECT_EQ(countCalls(phone, "File_Create /a/larger"), 0u);
    EXPECT_EQ(phone.files["/a/fits"].size(), 5000u);
    // An empty file is written with a count of 0.
    EXPECT_EQ(tail(phone.fileCalls(), phone.fileCalls().size() - 3),
              (std::vector<std::string>{"File_Create /a/l_p0 0", "File_Write 0", "File_Close"}));
}

TEST_F(PhoneUpload, NegativeFreeSpaceRefusesEvenAnEmptyFile)
{
    write("c350.lst", "no_rec\r\n");
    write("no_rec", "");
    phone.freeSpace = -1;
    EXPECT_FALSE(link.upload(PhoneModel::C350, Ru, reporter));
    EXPECT_EQ(tail(reporter.lines, 13),
              (std::vector<std::string>{w1251("В памяти телефона свободно: 0 Кб"),
                                        w1251("Недостаточно свободного места в памяти телефона!")}));
    EXPECT_EQ(countCalls(phone, "File_Create"), 0u);
}

TEST_F(PhoneUpload, LargestFileTheCountCanHoldIsWrittenWhole)
{
    write("c550.lst", "l_p0\r\n");
    write("l_p0", std::string(65535, 'p'));
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Write 65535"), 1u);
    EXPECT_EQ(phone.files["/a/l_p0"].size(), 65535u);
}

TEST_F(PhoneUpload, CreateFailureIsClosedAndTheNextLineGoesOn)
{
    write("c550.lst", "l_in\r\nl_p0\r\n");
    write("l_in", "i");
    write("l_p0", "p");
    phone.failCreate = {"/a/l_in"};
    EXPECT_FALSE(link.upload(PhoneModel::C550, Ru, reporter));
    EXPECT_EQ(tail(phone.fileCalls(), 13),
              (std::vector<std::string>{"File_VolInfo", "File_Create /a/l_in 0", "File_Close", "File_VolInfo",
                                        "File_Create /a/l_p0 0", "File_Write 1", "File_Close"}));
    const std::string createError = w1251("Ошибка создания файла!");
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Error!");
    EXPECT_EQ(reporter.boxes[0].text, createError);
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::None);
    EXPECT_EQ(
        tail(reporter.lines, 13),
        (std::vector<std::string>{w1251("В памяти телефона свободно: 1757 Кб"), createError,
                                  w1251("В памяти телефона свободно: 1757 Кб"), w1251("Файл l_p0 успешно загружен")}));
}

TEST_F(PhoneUpload, WriteFailureIsAConsoleLineOnly)
{
    write("c550.lst", "l_in\r\nl_p0\r\n");
    write("l_in", "i");
    write("l_p0", "p");
    phone.failWrite = {"/a/l_in"};
    for (const MessageLanguage language : {En, Ru}) {
        PhoneReporter lines;
        EXPECT_FALSE(link.upload(PhoneModel::C550, language, lines));
        EXPECT_TRUE(lines.boxes.empty());
        ASSERT_EQ(lines.lines.size(), 17u);
        EXPECT_EQ(lines.lines[14], language == En ? "Error write file l_in" : w1251("Ошибка записи файла l_in"));
        EXPECT_EQ(lines.lines[16], language == En ? "File l_p0 uploaded" : w1251("Файл l_p0 успешно загружен"));
    }
}

TEST_F(PhoneUpload, PhoneUnpluggedMidListLeavesTheUploadedFiles)
{
    write("c550.lst", "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n");
    for (const char *name : {"l_in", "no_rec", "l_p0", "l_p1"})
        write(name, name);
    int closes = 0;
    phone.afterCall = [&](const std::string &call) {
        if (call == "File_Close" && ++closes == 2)
            phone.status = 0;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(tail(reporter.lines, 17),
              (std::vector<std::string>{"Can not connect to phone!", "Can not connect to phone!"}));
    ASSERT_EQ(reporter.boxes.size(), 2u);
    for (const auto &box : reporter.boxes) {
        EXPECT_EQ(box.title, "Error!");
        EXPECT_EQ(box.text, "Can not connect to phone! Plese connect phone and try again!");
        EXPECT_EQ(box.owner, BoxOwner::None);
    }
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{{"/a/l_in", "l_in"}, {"/a/no_rec", "no_rec"}}));
}

TEST_F(PhoneUpload, ConnectionErrorInRussian)
{
    write("c350.lst", "l_p0\r\n");
    write("l_p0", "p");
    phone.afterCall = [&](const std::string &call) {
        if (call.rfind("File_Delete no_rec", 0) == 0)
            phone.status = 0;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C350, Ru, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Невозможно присоединиться к телефону! Пожалуйста подключите телефон и повторите попытку!"));
    EXPECT_EQ(reporter.lines.back(), w1251("Невозможно присоединиться к телефону!"));
}

TEST_F(PhoneUpload, FileGoneAfterTheCheckStopsTheLoop)
{
    write("c550.lst", "l_in\r\nl_p0\r\nl_p1\r\n");
    for (const char *name : {"l_in", "l_p0", "l_p1"})
        write(name, name);
    phone.afterCall = [&](const std::string &call) {
        if (call == "File_Close")
            fs::remove(upload() / "l_p0");
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text,
              "The file " + (upload() / "l_p0").generic_string() + " cannot be read. The upload stopped.");
    EXPECT_EQ(countCalls(phone, "File_Create"), 1u);
    EXPECT_EQ(phone.files.count("/a/l_in"), 1u);
}

TEST_F(PhoneUpload, RemovalIsSilentWhenThePhoneGoesBeforeIt)
{
    write("c350.lst", "no_rec\r\n");
    write("no_rec", "0");
    // Connected for the upload's own check, gone by the removal's.
    phone.afterCall = [&](const std::string &call) {
        if (call == "P2K_GetStatus")
            phone.status = 0;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C350, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Delete"), 0u);
    EXPECT_EQ(reporter.lines, std::vector<std::string>{"Can not connect to phone!"});
}

TEST_F(PhoneUpload, NoSecondActionStartsWhileABoxIsOpen)
{
    write("c550.lst", "l_in\r\nl_p0\r\n");
    write("l_in", "i");
    write("l_p0", "p");
    phone.failCreate = {"/a/l_in"};
    std::vector<bool> nested;
    reporter.whileBoxOpen = [&] {
        EXPECT_TRUE(link.busy());
        nested.push_back(link.upload(PhoneModel::C350, En, reporter));
        nested.push_back(link.removeSet(PhoneModel::C350, En, reporter));
        // The monitor still ticks.
        link.poll(En, reporter);
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(nested, (std::vector<bool>{false, false}));
    EXPECT_EQ(countCalls(phone, "File_Delete"), 13u);
    EXPECT_EQ(link.phonePathPrefix(), "/a/");
    EXPECT_EQ(phone.files.count("/a/l_p0"), 1u);
    EXPECT_FALSE(link.busy());
    // Once finished, the next action runs.
    EXPECT_TRUE(link.removeSet(PhoneModel::C550, En, reporter));
}
