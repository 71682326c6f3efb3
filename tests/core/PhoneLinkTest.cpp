// SPDX-License-Identifier: GPL-2.0-or-later
#include "phone/PhoneLink.h"
#include "fakes/RecordingReporter.h"
#include "fakes/ScriptedPhone.h"
#include "fakes/TempFolder.h"
#include "fakes/UploadSet.h"
#include "generation/SetFormat.h"
#include "phone/PhoneMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>
#include <vector>

using namespace quorvit;
using namespace quorvit::phone;
using quorvit::test::RecordingReporter;
using quorvit::test::ScriptedPhone;
namespace fs = std::filesystem;

namespace {

constexpr auto En = MessageLanguage::English;
constexpr auto Ru = MessageLanguage::Russian;

std::string languageName(MessageLanguage language)
{
    return language == En ? "English" : "Russian";
}

// The removal's console lines: one per name deleted or failed, in list
// order (the index first), then one line for every name the phone did not hold.
std::vector<std::string> removalLines(const std::string &prefix, MessageLanguage language,
                                      const std::set<std::string> &deleted = {},
                                      const std::set<std::string> &failed = {})
{
    std::vector<std::string> lines;
    std::string missing;
    for (const char *name :
         {"lcd_in", "l_in", "no_rec", "l_p0", "l_p1", "l_p2", "l_p3", "l_p4", "l_p5", "l_p6", "l_p7", "l_p8", "l_p9"}) {
        const std::string path = prefix + name;
        if (deleted.count(name))
            lines.push_back(language == En ? "File " + path + " deleted from phone."
                                           : w1251("Файл ") + path + w1251(" успешно удален."));
        else if (failed.count(name))
            lines.push_back(language == En ? "File delete error: " + path
                                           : w1251("Ошибка удаления файла ") + path + "!");
        else
            missing += (missing.empty() ? "" : ", ") + path;
    }
    if (!missing.empty())
        lines.push_back((language == En ? std::string("Not on the phone (nothing to delete): ")
                                        : w1251("Нет в телефоне (удалять нечего): ")) +
                        missing);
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
    RecordingReporter reporter;
    PhoneLink link{&phone};
};

} // namespace

// --- connection monitor ---

TEST(PhoneMonitor, StartWithoutPhoneReportsOnceAndDisables)
{
    ScriptedPhone phone;
    phone.status = 0;
    PhoneLink link(&phone);
    RecordingReporter reporter;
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
    RecordingReporter reporter;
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
    RecordingReporter reporter;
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
    RecordingReporter reporter;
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
    RecordingReporter reporter;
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

TEST_P(PhoneRemoval, NamesThePhoneDoesNotHoldAreOneLine)
{
    const auto [model, language, name] = GetParam();
    const std::string prefix(generation::phonePathPrefix(model));
    ScriptedPhone phone;
    phone.files = {{prefix + "l_p0", "x"}, {prefix + "l_p1", "x"}, {prefix + "no_rec", "y"}, {"/b/l_p1", "z"}};
    phone.failDelete = {prefix + "l_p1"};
    PhoneLink link(&phone);
    RecordingReporter reporter;
    EXPECT_TRUE(link.removeSet(model, language, reporter));

    std::vector<std::string> lines = removalLines(prefix, language, {"l_p0", "no_rec"}, {"l_p1"});
    // The closing count, on the status line as well.
    const std::string summary =
        language == En ? "Removal from the phone: files deleted: 2; not on the phone: 10; failures: 1."
                       : w1251("Удаление из телефона: удалено файлов: 2; не было в телефоне: 10; ошибок: 1.");
    lines.push_back(summary);
    EXPECT_EQ(reporter.lines, lines);
    EXPECT_EQ(reporter.statuses, std::vector<std::string>{summary});
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{{prefix + "l_p1", "x"}, {"/b/l_p1", "z"}}));
    EXPECT_EQ(countCalls(phone, "File_Delete"), 13u);
    // The index goes first: at no moment does it name a page already gone.
    EXPECT_EQ(phone.fileCalls().front(), "File_Delete " + prefix + "lcd_in");
    EXPECT_EQ(phone.fileCalls().back(), "File_Delete " + prefix + "l_p9");
}

INSTANTIATE_TEST_SUITE_P(ModelsAndLanguages, PhoneRemoval,
                         ::testing::Values(RemovalCase{PhoneModel::C350, En, "C350English"},
                                           RemovalCase{PhoneModel::C350, Ru, "C350Russian"},
                                           RemovalCase{PhoneModel::C550, En, "C550English"},
                                           RemovalCase{PhoneModel::C650, Ru, "C650Russian"}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(PhoneRemovalLines, ExactWordingInBothLanguages)
{
    ScriptedPhone phone;
    phone.files = {{"/a/l_p0", "x"}};
    phone.failDelete = {"/a/l_in"};
    PhoneLink link(&phone);
    RecordingReporter english, russian;
    link.removeSet(PhoneModel::C550, En, english);
    phone.files = {{"/a/l_p0", "x"}};
    link.removeSet(PhoneModel::C550, Ru, russian);
    // The index could not go, so it still names the pages: they stay.
    const std::string missing = "/a/lcd_in, /a/no_rec";
    EXPECT_EQ(english.lines,
              (std::vector<std::string>{
                  "File delete error: /a/l_in", "Not on the phone (nothing to delete): " + missing,
                  "The index /a/l_in was not deleted, so the pages stay on the phone: delete the set again.",
                  "Removal from the phone: files deleted: 0; not on the phone: 2; failures: 1."}));
    EXPECT_EQ(russian.lines,
              (std::vector<std::string>{
                  w1251("Ошибка удаления файла /a/l_in!"), w1251("Нет в телефоне (удалять нечего): ") + missing,
                  w1251("Индекс /a/l_in не удалён, поэтому страницы оставлены в телефоне: удалите набор ещё раз."),
                  w1251("Удаление из телефона: удалено файлов: 0; не было в телефоне: 2; ошибок: 1.")}));
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{{"/a/l_p0", "x"}}));
}

// A phone that cannot say whether it holds a name refuses the delete of one
// it lacks as it refuses any other: those names are one line, no failure,
// and the pages still go.
TEST(PhoneRemovalLines, NamesNotKnownToBeThereAreOneLineAndNoFailure)
{
    ScriptedPhone phone;
    phone.cannotTellMissing = true;
    PhoneLink link(&phone);
    const std::string notKnown = "/a/lcd_in, /a/l_p1, /a/l_p2, /a/l_p3, /a/l_p4, /a/l_p5, /a/l_p6, /a/l_p7, /a/l_p8, "
                                 "/a/l_p9";
    for (const MessageLanguage language : {En, Ru}) {
        SCOPED_TRACE(languageName(language));
        phone.files = {{"/a/l_in", "i"}, {"/a/no_rec", "0"}, {"/a/l_p0", "x"}};
        RecordingReporter reporter;
        EXPECT_TRUE(link.removeSet(PhoneModel::C650, language, reporter));
        std::vector<std::string> lines = removalLines("/a/", language, {"l_in", "no_rec", "l_p0"});
        lines.back() = language == En ? "Not known whether on the phone (it refused the delete and did not say "
                                        "whether it holds the file): " +
                                            notKnown
                                      : w1251("Неизвестно, есть ли в телефоне (телефон отказался удалить и не "
                                              "ответил, есть ли такой файл): ") +
                                            notKnown;
        lines.push_back(language == En ? "Removal from the phone: files deleted: 3; not on the phone: 0; not known: "
                                         "10; failures: 0."
                                       : w1251("Удаление из телефона: удалено файлов: 3; не было в телефоне: 0; "
                                               "неизвестно: 10; ошибок: 0."));
        EXPECT_EQ(reporter.lines, lines);
        EXPECT_EQ(link.removalFailures(), 0);
        EXPECT_TRUE(phone.files.empty());
    }
}

TEST(PhoneRemovalErrors, WithoutPhoneShowsTheInitErrorAndDeletesNothing)
{
    for (const MessageLanguage language : {En, Ru}) {
        ScriptedPhone phone;
        phone.status = 0;
        PhoneLink link(&phone);
        RecordingReporter reporter;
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

struct UploadCase {
    PhoneModel model;
    MessageLanguage language;
    const char *name;
};

class PhoneUploadSet : public PhoneUpload, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(PhoneUploadSet, GoesPagesFirstIndexLast)
{
    const auto [model, language, name] = GetParam();
    const std::string prefix(generation::phonePathPrefix(model));
    const std::int64_t total = test::writeUploadSet(upload(), model, {"page zero", std::string(3000, 'p')});
    phone.freeSpace = 1800000;
    EXPECT_TRUE(link.upload(model, language, reporter));

    std::vector<std::string> lines = removalLines(prefix, language);
    std::vector<std::string> calls;
    std::map<std::string, std::string> onPhone;
    for (const std::string &file : std::vector<std::string>{"l_p0", "l_p1", "no_rec", test::indexName(model)}) {
        std::ifstream in(upload() / file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        lines.push_back(language == En ? "Free phone memory: 1757 Kb" : w1251("В памяти телефона свободно: 1757 Кб"));
        lines.push_back(language == En ? "File " + file + " uploaded"
                                       : w1251("Файл ") + file + w1251(" успешно загружен"));
        calls.insert(calls.end(), {"File_VolInfo", "File_Create " + prefix + file + " 0",
                                   "File_Write " + std::to_string(bytes.size()), "File_Close"});
        onPhone[prefix + file] = bytes;
    }
    lines.push_back(language == En
                        ? "Files uploaded: 4, " + std::to_string(total) + " bytes; failures: 0."
                        : w1251("Загружено файлов: 4, ") + std::to_string(total) + w1251(" байт; ошибок: 0."));
    EXPECT_EQ(reporter.lines, lines);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(tail(phone.fileCalls(), phone.fileCalls().size() - calls.size()), calls);
    // The whole set is measured against the free space before the removal.
    EXPECT_EQ(phone.fileCalls().front(), "File_VolInfo");
    EXPECT_EQ(phone.files, onPhone);
    EXPECT_EQ(link.phonePathPrefix(), prefix);
}

INSTANTIATE_TEST_SUITE_P(ModelsAndLanguages, PhoneUploadSet,
                         ::testing::Values(UploadCase{PhoneModel::C350, En, "C350English"},
                                           UploadCase{PhoneModel::C350, Ru, "C350Russian"},
                                           UploadCase{PhoneModel::C550, En, "C550English"},
                                           UploadCase{PhoneModel::C550, Ru, "C550Russian"}),
                         [](const auto &p) { return std::string(p.param.name); });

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
        RecordingReporter boxes;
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

struct BadListCase {
    const char *name;
    std::string list;
    const char *english; // the message for the failing line
    std::function<void(const fs::path &upload)> prepare = {};
};

class PhoneUploadBadList : public PhoneUpload, public ::testing::WithParamInterface<BadListCase> {};

// A set that is not whole never reaches the phone: the old set stays.
TEST_P(PhoneUploadBadList, NothingOnThePhoneIsTouched)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    write("big", std::string(65536, 'b'));
    write("outside", "a file of the machine");
    fs::create_directory(upload() / "folder");
    write("c550.lst", GetParam().list);
    if (GetParam().prepare)
        GetParam().prepare(upload());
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
        BadListCase{"EmptyList", "", "The list file {list} is empty."},
        BadListCase{"MissingFile", "l_in\r\nl_p7",
                    "The file \"l_p7\" of line 2 of the list file {list} is missing from the folder upload."},
        BadListCase{"Folder", "folder\r\n", "\"folder\" of line 1 of the list file {list} is not a plain file."},
        BadListCase{"TooLarge", "l_in\r\nbig\r\n",
                    "The file \"big\" of line 2 of the list file {list} holds 65536 bytes or more; the phone takes at "
                    "most 65535 bytes per file."},
        BadListCase{"LinkOutOfTheFolder", "l_in\r\nno_rec\r\n",
                    "\"no_rec\" of line 2 of the list file {list} is a link; only files of the folder upload itself "
                    "are uploaded.",
                    [](const fs::path &upload) {
                        fs::remove(upload / "no_rec");
                        fs::create_symlink(upload / "outside", upload / "no_rec");
                    }},
        BadListCase{"DanglingLink", "dangling\r\n",
                    "\"dangling\" of line 1 of the list file {list} is a link; only files of the folder upload "
                    "itself are uploaded.",
                    [](const fs::path &upload) { fs::create_symlink("nowhere", upload / "dangling"); }},
        BadListCase{"PageCutShort", "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\n",
                    "The page file \"l_p1\" of line 4 of the list file {list} is not whole: its length does not match "
                    "the size in its header.",
                    [](const fs::path &upload) { fs::resize_file(upload / "l_p1", 20); }},
        BadListCase{
            "PageWithoutItsEnd", "l_in\r\nl_p0\r\nl_p1\r\n",
            "The page file \"l_p0\" of line 2 of the list file {list} is not whole: its length does not match "
            "the size in its header.",
            [](const fs::path &upload) { fs::resize_file(upload / "l_p0", fs::file_size(upload / "l_p0") - 1); }},
        BadListCase{"EmptyPage", "l_in\r\nl_p0\r\n",
                    "The page file \"l_p0\" of line 2 of the list file {list} is not whole: its length does not match "
                    "the size in its header.",
                    [](const fs::path &upload) { fs::resize_file(upload / "l_p0", 0); }},
        BadListCase{
            "IndexOfAStoppedRun", "l_in\r\nl_p0\r\nl_p1\r\n",
            "The index file \"l_in\" of line 1 of the list file {list} is not whole or not one of this model.",
            [](const fs::path &upload) { fs::resize_file(upload / "l_in", fs::file_size(upload / "l_in") - 2); }},
        BadListCase{"IndexOfTheOtherForm", "l_in\r\nl_p0\r\n",
                    "The index file \"l_in\" of line 1 of the list file {list} is not whole or not one of this model.",
                    [](const fs::path &upload) {
                        std::ofstream(upload / "l_in", std::ios::binary) << test::indexFile(PhoneModel::C350, {0});
                    }},
        BadListCase{"IndexNamesAMissingPage", "l_in\r\nno_rec\r\nl_p0\r\n",
                    "The index file \"l_in\" of line 1 of the list file {list} names the pages 0, 1, but the list "
                    "holds the pages 0."},
        BadListCase{
            "PageWithoutIndexRecord", "l_in\r\nl_p0\r\nl_p1\r\nl_p2\r\n",
            "The index file \"l_in\" of line 1 of the list file {list} names the pages 0, 1, but the list "
            "holds the pages 0, 1, 2.",
            [](const fs::path &upload) { std::ofstream(upload / "l_p2", std::ios::binary) << test::pageFile("two"); }},
        BadListCase{"PagesWithoutIndex", "no_rec\r\nl_p0\r\n",
                    "The list file {list} names pages but not the index file \"l_in\"."}),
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

TEST_F(PhoneUpload, ListThatIsAFolderOrALinkIsRefused)
{
    fs::create_directory(upload() / "c550.lst");
    test::writeUploadSet(upload(), PhoneModel::C350, {"x"});
    fs::create_symlink("c350.lst", upload() / "c650.lst");
    for (const PhoneModel model : {PhoneModel::C550, PhoneModel::C650}) {
        RecordingReporter boxes;
        EXPECT_FALSE(link.upload(model, En, boxes));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Quorvit");
    }
    EXPECT_EQ(countCalls(phone, "File_"), 0u);
}

struct SpaceCase {
    const char *name;
    std::int32_t freeSpace;
    bool oldSetUploadedHere;     // the link knows what the removal frees
    const char *english;         // the refusal, or null when the set goes up
    std::size_t oldFileSize = 0; // an old /a/l_p0 this link knows nothing of
};

class PhoneUploadSpace : public PhoneUpload, public ::testing::WithParamInterface<SpaceCase> {};

// The whole set against the free space the phone will have once the old set
// is gone, before anything on the phone changes.
TEST_P(PhoneUploadSpace, SetMustFitAfterTheRemoval)
{
    const SpaceCase &c = GetParam();
    std::int64_t oldSet = 0;
    if (c.oldSetUploadedHere) {
        oldSet = test::writeUploadSet(upload(), PhoneModel::C550, {std::string(700, 'o')});
        ASSERT_TRUE(link.upload(PhoneModel::C550, En, reporter));
        reporter = {};
        phone.calls.clear();
    }
    const std::int64_t needed = test::writeUploadSet(upload(), PhoneModel::C550, {std::string(1000, 'n')});
    ASSERT_EQ(needed, 1038);
    ASSERT_EQ(oldSet, c.oldSetUploadedHere ? 738 : 0);
    if (c.oldFileSize)
        phone.files = {{"/a/l_p0", std::string(c.oldFileSize, 'o')}};
    phone.freeSpace = c.freeSpace;
    const auto before = phone.files;
    // What a removal deletes is free again.
    phone.afterCall = [&](const std::string &call) {
        const std::string deleting = "File_Delete ";
        if (call.rfind(deleting, 0) == 0 && before.count(call.substr(deleting.size())))
            phone.freeSpace += static_cast<std::int32_t>(before.at(call.substr(deleting.size())).size());
    };
    const bool uploaded = link.upload(PhoneModel::C550, En, reporter);
    if (!c.english) {
        EXPECT_TRUE(uploaded);
        EXPECT_TRUE(reporter.boxes.empty());
        return;
    }
    EXPECT_FALSE(uploaded);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, c.english);
    EXPECT_EQ(reporter.lines.back(), c.english);
    if (c.oldSetUploadedHere) {
        EXPECT_EQ(phone.fileCalls(), std::vector<std::string>{"File_VolInfo"});
        EXPECT_EQ(phone.files, before);
        return;
    }
    // Whether an old set was there only the removal could tell: measured
    // again after it, and nothing of the set written.
    EXPECT_EQ(countCalls(phone, "File_Delete"), 13u);
    EXPECT_EQ(countCalls(phone, "File_Create"), 0u);
    EXPECT_EQ(phone.fileCalls().back(), "File_VolInfo");
    EXPECT_TRUE(phone.files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneUploadSpace,
    ::testing::Values(
        SpaceCase{"FitsExactly", 1038, false, nullptr, 0},
        SpaceCase{"OneByteShortOnAnEmptyPhone", 1037, false,
                  "The set needs 1038 bytes, but the phone has 1037 bytes free without the old set. No file of the "
                  "set was written.",
                  0},
        SpaceCase{"NegativeFreeSpace", -1, false,
                  "The set needs 1038 bytes, but the phone has -1 bytes free without the old set. No file of the set "
                  "was written.",
                  0},
        SpaceCase{"FitsOnceAnUnknownOldSetIsGone", 600, false, nullptr, 500},
        SpaceCase{"TooLargeEvenWithAnUnknownOldSetGone", 537, false,
                  "The set needs 1038 bytes, but the phone has 1037 bytes free without the old set. No file of the "
                  "set was written.",
                  500},
        SpaceCase{"FitsInWhatTheOldSetFrees", 300, true, nullptr, 0},
        SpaceCase{"TooLargeEvenWithTheOldSetGone", 299, true,
                  "The set needs 1038 bytes, but the phone will have 1037 bytes free once the old set is removed. The "
                  "upload did not start; nothing on the phone was changed.",
                  0}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(PhoneUpload, SpaceRefusalInRussian)
{
    test::writeUploadSet(upload(), PhoneModel::C350, {std::string(100, 'n')});
    phone.freeSpace = 10;
    EXPECT_FALSE(link.upload(PhoneModel::C350, Ru, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Набору нужно 150 байт, а в телефоне без старого набора свободно 10 байт. Ни один файл набора не "
                    "записан."));
}

TEST_F(PhoneUpload, EachFileMustStillFitTheFreeSpaceAsReported)
{
    // Something else fills the phone while the set goes up.
    write("c550.lst", "small\r\nfits\r\nlarger\r\n");
    write("fits", std::string(5000, 'f'));
    write("larger", std::string(5001, 'l'));
    write("small", "");
    phone.freeSpace = 1000000;
    phone.afterCall = [&](const std::string &call) {
        if (call == "File_Delete /a/no_rec")
            phone.freeSpace = 5000;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(
        tail(reporter.lines, 1),
        (std::vector<std::string>{"Free phone memory: 4 Kb", "File small uploaded", "Free phone memory: 4 Kb",
                                  "File fits uploaded", "Free phone memory: 4 Kb", "Not enough space in phone memory!",
                                  "Upload failed: larger did not reach the phone whole, so the set's index was "
                                  "not written. Removed again what this upload wrote: /a/small, /a/fits. "
                                  "Nothing this upload wrote is left on the phone."}));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Error!");
    EXPECT_EQ(reporter.boxes[0].text, "Not enough space in phone memory!");
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::None);
    EXPECT_EQ(countCalls(phone, "File_Create /a/larger"), 0u);
    EXPECT_TRUE(phone.files.empty());
    // An empty file is written with a count of 0.
    EXPECT_EQ(countCalls(phone, "File_Write 0"), 1u);
}

TEST_F(PhoneUpload, LargestFileTheCountCanHoldIsWrittenWhole)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {std::string(65535 - 25, 'p')});
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Write 65535"), 1u);
    EXPECT_EQ(phone.files["/a/l_p0"].size(), 65535u);
}

TEST_F(PhoneUpload, CreateFailureIsClosedAndEndsTheUploadBeforeTheIndex)
{
    const std::int64_t total = test::writeUploadSet(upload(), PhoneModel::C550, {"p"});
    write("c550.lst", "l_in\r\nl_p0\r\n");
    phone.failCreate = {"/a/l_p0"};
    EXPECT_FALSE(link.upload(PhoneModel::C550, Ru, reporter));
    // The name is asked for again in case the failed create left something.
    EXPECT_EQ(tail(phone.fileCalls(), 14),
              (std::vector<std::string>{"File_VolInfo", "File_Create /a/l_p0 0", "File_Close", "File_Delete /a/l_p0"}));
    EXPECT_TRUE(phone.files.empty());
    const std::string createError = w1251("Ошибка создания файла!");
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Error!");
    EXPECT_EQ(reporter.boxes[0].text, createError);
    EXPECT_EQ(reporter.boxes[0].owner, BoxOwner::None);
    EXPECT_EQ(tail(reporter.lines, 1),
              (std::vector<std::string>{w1251("В памяти телефона свободно: 1757 Кб"), createError,
                                        w1251("Загрузка не удалась: файл l_p0 не попал в телефон целиком, поэтому "
                                              "индекс набора не записан. Из записанного этой загрузкой в телефоне "
                                              "ничего не осталось.")}));
    EXPECT_EQ(total, 1 + 26 + 12);
}

TEST_F(PhoneUpload, WriteFailureIsAConsoleLineAndTheCutFileIsRemoved)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"p"});
    write("c550.lst", "l_in\r\nl_p0\r\n");
    phone.failWrite = {"/a/l_p0"};
    for (const MessageLanguage language : {En, Ru}) {
        RecordingReporter lines;
        EXPECT_FALSE(link.upload(PhoneModel::C550, language, lines));
        EXPECT_TRUE(lines.boxes.empty());
        ASSERT_GE(lines.lines.size(), 3u);
        const auto last = [&](std::size_t back) { return lines.lines[lines.lines.size() - back]; };
        EXPECT_EQ(last(2), language == En ? "Error write file l_p0" : w1251("Ошибка записи файла l_p0"));
        EXPECT_EQ(last(1), language == En
                               ? "Upload failed: l_p0 did not reach the phone whole, so the set's index was not "
                                 "written. Removed again what this upload wrote: /a/l_p0. Nothing this upload wrote "
                                 "is left on the phone."
                               : w1251("Загрузка не удалась: файл l_p0 не попал в телефон целиком, поэтому индекс "
                                       "набора не записан. Записанное этой загрузкой снова удалено: /a/l_p0. Из "
                                       "записанного этой загрузкой в телефоне ничего не осталось."));
        EXPECT_TRUE(phone.files.empty());
    }
}

// A file counts as uploaded only once the phone has taken its close; a
// removal that fails leaves the file named as left on the phone.
TEST_F(PhoneUpload, RefusedCloseFailsTheFileAndWhatStaysIsNamed)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    struct RefusingClose : ScriptedPhone {
        std::int32_t closeFile() override
        {
            ScriptedPhone::closeFile();
            return ++closes == 2 ? -1 : 0;
        }
        int closes = 0;
    } refusing;
    PhoneLink other(&refusing);
    other.setUploadDirectory(upload());
    refusing.afterCall = [&](const std::string &call) {
        // The old set's removal must not hit the failing name.
        if (call == "File_Delete /a/l_p9")
            refusing.failDelete = {"/a/l_p0"};
    };
    EXPECT_FALSE(other.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(tail(reporter.lines, 2),
              (std::vector<std::string>{"File l_p0 uploaded", "Free phone memory: 1757 Kb",
                                        "The phone did not confirm the write of the file l_p1",
                                        "Upload failed: l_p1 did not reach the phone whole, so the set's index was "
                                        "not written. Removed again what this upload wrote: /a/l_p1. Left on the "
                                        "phone, named by no index: /a/l_p0; remove them with Delete."}));
    EXPECT_EQ(countCalls(refusing, "File_Create"), 2u);
    EXPECT_EQ(refusing.files.count("/a/l_p0"), 1u);
    EXPECT_EQ(refusing.files.count("/a/l_in"), 0u);
}

TEST_F(PhoneUpload, PhoneUnpluggedMidSetStopsBeforeTheIndexAndSaysWhatIsLeft)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    int closes = 0;
    phone.afterCall = [&](const std::string &call) {
        if (call == "File_Close" && ++closes == 2)
            phone.status = 0;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(tail(reporter.lines, 5),
              (std::vector<std::string>{"Can not connect to phone!",
                                        "Upload failed: no_rec did not reach the phone whole, so the set's index was "
                                        "not written. The phone does not answer; left on it, named by no index: "
                                        "/a/l_p0, /a/l_p1. Remove them with Delete once the phone is connected "
                                        "again."}));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    for (const auto &box : reporter.boxes) {
        EXPECT_EQ(box.title, "Error!");
        EXPECT_EQ(box.text, "Can not connect to phone! Plese connect phone and try again!");
        EXPECT_EQ(box.owner, BoxOwner::None);
    }
    // No index names a page the phone lacks.
    EXPECT_EQ(phone.files, (std::map<std::string, std::string>{{"/a/l_p0", test::pageFile("zero")},
                                                               {"/a/l_p1", test::pageFile("one")}}));
}

TEST_F(PhoneUpload, ConnectionErrorInRussian)
{
    test::writeUploadSet(upload(), PhoneModel::C350, {"p"});
    phone.afterCall = [&](const std::string &call) {
        if (call.rfind("File_Delete no_rec", 0) == 0)
            phone.status = 0;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C350, Ru, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              w1251("Невозможно присоединиться к телефону! Пожалуйста подключите телефон и повторите попытку!"));
    EXPECT_EQ(reporter.lines.back(),
              w1251("Загрузка не удалась: файл l_p0 не попал в телефон целиком, поэтому индекс набора не записан. Из "
                    "записанного этой загрузкой в телефоне ничего не осталось."));
    EXPECT_EQ(reporter.lines[reporter.lines.size() - 2], w1251("Невозможно присоединиться к телефону!"));
}

TEST_F(PhoneUpload, FileGoneAfterTheCheckStopsTheLoop)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    phone.afterCall = [&](const std::string &call) {
        if (call == "File_Close")
            fs::remove(upload() / "l_p1");
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text,
              "The file " + (upload() / "l_p1").generic_string() + " cannot be read. The upload stopped.");
    EXPECT_EQ(countCalls(phone, "File_Create"), 1u);
    EXPECT_EQ(phone.files.count("/a/l_p0"), 0u);
    EXPECT_EQ(reporter.lines.back(), "Upload failed: l_p1 did not reach the phone whole, so the set's index was not "
                                     "written. Removed again what this upload wrote: /a/l_p0. Nothing this upload "
                                     "wrote is left on the phone.");
}

// The old index may name the pages the upload would rewrite; a later failure
// would leave it naming a page that is gone or cut. So the upload stops
// before its first file, and the old set stays whole.
TEST_F(PhoneUpload, AnOldIndexThePhoneWouldNotDeleteStopsItBeforeTheFirstFile)
{
    struct Case {
        PhoneModel model;
        MessageLanguage language;
        const char *kept;                // the index the phone would not delete
        std::vector<std::string> before; // the lines before the last
    };
    const Case cases[] = {
        {PhoneModel::C550,
         En,
         "l_in",
         {"File delete error: /a/l_in", "Not on the phone (nothing to delete): /a/lcd_in"}},
        {PhoneModel::C350, Ru, "lcd_in", {w1251("Ошибка удаления файла lcd_in!")}},
        // An index of the other model the phone holds is kept as well.
        {PhoneModel::C650, En, "lcd_in", {"File delete error: /a/lcd_in"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kept + (" " + languageName(c.language)));
        const std::string prefix(generation::phonePathPrefix(c.model));
        test::writeUploadSet(upload(), c.model, {"new zero", "new one"});
        ScriptedPhone old;
        old.files = {{prefix + test::indexName(c.model), test::indexFile(c.model, {0, 1})},
                     {prefix + c.kept, "old index"},
                     {prefix + "no_rec", "0"},
                     {prefix + "l_p0", test::pageFile("old zero")},
                     {prefix + "l_p1", test::pageFile("old one")}};
        old.failDelete = {prefix + c.kept};
        const auto before = old.files;
        PhoneLink other(&old);
        other.setUploadDirectory(upload());
        RecordingReporter lines;
        EXPECT_FALSE(other.upload(c.model, c.language, lines));
        EXPECT_EQ(old.files, before);
        // Nothing after the index is tried.
        EXPECT_EQ(old.fileCalls().back(), "File_Delete " + prefix + c.kept);
        EXPECT_EQ(countCalls(old, "File_Create"), 0u);
        std::vector<std::string> expected = c.before;
        expected.push_back(
            c.language == En
                ? "Upload stopped before its first file: the old index " + prefix + c.kept +
                      " was not deleted, and it may name the pages on the phone. The set on the phone is left as it "
                      "was; no file of the new set was written."
                : w1251("Загрузка остановлена до первого файла: старый индекс ") + prefix + c.kept +
                      w1251(" не удалён и может называть страницы в телефоне. Набор в телефоне оставлен как был; ни "
                            "один файл нового набора не записан."));
        EXPECT_EQ(lines.lines, expected);
        EXPECT_EQ(lines.statuses, std::vector<std::string>{expected.back()});
    }
}

// A phone that cannot say whether it holds a name refuses the delete of a
// missing one: no failure, so a C550 phone, which never holds lcd_in, still
// takes a new set.
TEST_F(PhoneUpload, NamesNotKnownToBeThereDoNotStopIt)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"new zero", "new one"});
    phone.cannotTellMissing = true;
    phone.files = {{"/a/l_in", "old index"}, {"/a/no_rec", "0"}, {"/a/l_p0", test::pageFile("old zero")}};
    EXPECT_TRUE(link.upload(PhoneModel::C550, En, reporter));
    const std::vector<std::string> removal{
        "File /a/l_in deleted from phone.", "File /a/no_rec deleted from phone.", "File /a/l_p0 deleted from phone.",
        "Not known whether on the phone (it refused the delete and did not say whether it holds the file): "
        "/a/lcd_in, /a/l_p1, /a/l_p2, /a/l_p3, /a/l_p4, /a/l_p5, /a/l_p6, /a/l_p7, /a/l_p8, /a/l_p9"};
    EXPECT_EQ(std::vector<std::string>(reporter.lines.begin(), reporter.lines.begin() + 4), removal);
    EXPECT_EQ(reporter.lines.back().rfind("Files uploaded: 4,", 0), 0u) << reporter.lines.back();
    EXPECT_EQ(phone.files.at("/a/l_p0"), test::pageFile("new zero"));
    EXPECT_EQ(phone.files.at("/a/l_p1"), test::pageFile("new one"));
}

// When the phone would not say whether it still holds the old index, a
// failed upload says that the index may be there, not that no index names
// what is left.
TEST_F(PhoneUpload, AnOldIndexNotKnownToBeGoneIsNamedWhenItFails)
{
    struct Case {
        const char *name;
        enum { WriteRefused, Unplugged, Cancelled } fault;
        const char *last;
    };
    const Case cases[] = {
        {"write refused", Case::WriteRefused,
         "Upload failed: l_p1 did not reach the phone whole, so the set's index was not written. Removed again what "
         "this upload wrote: /a/l_p0, /a/l_p1. Nothing this upload wrote is left on the phone. The phone may still "
         "hold the old index /a/l_in, which it refused to delete: delete the set with Delete before the next "
         "upload."},
        {"unplugged", Case::Unplugged,
         "Upload failed: no_rec did not reach the phone whole, so the set's index was not written. The phone does not "
         "answer; left on it: /a/l_p0, /a/l_p1. The phone may still hold the old index /a/l_in, which it refused to "
         "delete: delete the set with Delete before the next upload."},
        {"cancelled", Case::Cancelled,
         "Upload cancelled: files uploaded: 1, 29 bytes; not uploaded: 3. The phone may still hold the old index "
         "/a/l_in, which it refused to delete: delete the set with Delete before the next upload."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
        ScriptedPhone old;
        old.cannotTellMissing = true;
        old.files = {{"/a/l_in", test::indexFile(PhoneModel::C550, {0, 1})}};
        old.refuseDelete = {"/a/l_in"};
        int closes = 0;
        if (c.fault == Case::Unplugged)
            old.afterCall = [&](const std::string &call) {
                if (call == "File_Close" && ++closes == 2)
                    old.status = 0;
            };
        if (c.fault == Case::WriteRefused)
            old.failWrite = {"/a/l_p1"};
        const auto progress = [&](const UploadProgress &at) { return c.fault != Case::Cancelled || at.filesDone < 1; };
        PhoneLink other(&old);
        other.setUploadDirectory(upload());
        RecordingReporter lines;
        EXPECT_FALSE(other.upload(PhoneModel::C550, En, lines, progress));
        ASSERT_FALSE(lines.lines.empty());
        EXPECT_EQ(lines.lines.back(), c.last);
        EXPECT_EQ(old.files.count("/a/l_in"), 1u);
    }
}

TEST_F(PhoneUpload, RemovalIsSilentWhenThePhoneGoesBeforeIt)
{
    test::writeUploadSet(upload(), PhoneModel::C350, {"p"});
    // Connected for the upload's own check, gone by the removal's.
    phone.afterCall = [&](const std::string &call) {
        if (call == "P2K_GetStatus")
            phone.status = 0;
    };
    EXPECT_FALSE(link.upload(PhoneModel::C350, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Delete"), 0u);
    EXPECT_EQ(reporter.lines, (std::vector<std::string>{"Can not connect to phone!",
                                                        "Upload failed: l_p0 did not reach the phone whole, so the "
                                                        "set's index was not written. Nothing this upload wrote is "
                                                        "left on the phone."}));
}

TEST_F(PhoneUpload, NoSecondActionStartsWhileABoxIsOpen)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"p"});
    phone.failCreate = {"/a/l_p0"};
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
    // The removal, and the failed name asked for again: none of the C350's.
    EXPECT_EQ(countCalls(phone, "File_Delete"), 14u);
    EXPECT_EQ(countCalls(phone, "File_Delete /a/"), 14u);
    EXPECT_EQ(link.phonePathPrefix(), "/a/");
    EXPECT_EQ(phone.files.count("/a/l_in"), 0u);
    EXPECT_FALSE(link.busy());
    // Once finished, the next action runs.
    EXPECT_TRUE(link.removeSet(PhoneModel::C550, En, reporter));
}

struct StopCase {
    const char *name;
    const char *stopAfter; // the library call after which the program stops
    std::size_t deletes;   // File_Delete calls made
    std::size_t creates;   // File_Create calls made
};

class PhoneUploadStop : public PhoneUpload, public ::testing::WithParamInterface<StopCase> {};

// After an exit, nothing more reaches the phone: the running upload stops
// before its next file and says nothing more.
TEST_P(PhoneUploadStop, NothingMoreAfterTheStop)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    phone.failCreate = {"/a/l_in"}; // its box is where the user can end the program
    phone.afterCall = [&](const std::string &call) {
        if (call == GetParam().stopAfter)
            link.stop();
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Delete"), GetParam().deletes);
    EXPECT_EQ(countCalls(phone, "File_Create"), GetParam().creates);
    // Every create is closed; no summary follows.
    EXPECT_EQ(countCalls(phone, "File_Close"), GetParam().creates);
    EXPECT_TRUE(reporter.lines.empty() || reporter.lines.back().rfind("Files uploaded", 0) != 0);
    // Nothing starts again.
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_FALSE(link.removeSet(PhoneModel::C550, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Delete"), GetParam().deletes);
}

INSTANTIATE_TEST_SUITE_P(Moments, PhoneUploadStop,
                         ::testing::Values(StopCase{"DuringTheRemoval", "File_Delete /a/l_p2", 6, 0},
                                           StopCase{"InTheCreateErrorBox", "File_Create /a/l_in 0", 13, 4},
                                           StopCase{"AfterAFile", "File_Write 28", 13, 2}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(PhoneUpload, StopWhileABoxIsOpenEndsTheUploadAtOnce)
{
    test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    phone.failCreate = {"/a/l_p0"};
    std::size_t linesAtStop = 0;
    reporter.whileBoxOpen = [&] {
        link.stop();
        linesAtStop = reporter.lines.size();
    };
    EXPECT_FALSE(link.upload(PhoneModel::C550, En, reporter));
    EXPECT_EQ(countCalls(phone, "File_Create"), 1u);
    EXPECT_EQ(countCalls(phone, "File_Close"), 1u);
    EXPECT_EQ(reporter.lines.size(), linesAtStop);
    EXPECT_EQ(reporter.lines.back(), "Free phone memory: 1757 Kb");
}

namespace {

// Progress before each file and once after the last; a stop before a file
// leaves the files before it on the phone and the index off it, and says so.
TEST_F(PhoneUpload, ProgressBeforeEachFileAndCancelBeforeTheNext)
{
    const std::int64_t total = test::writeUploadSet(upload(), PhoneModel::C550, {"zero", "one"});
    std::vector<std::string> heard;
    const auto record = [&](const UploadProgress &p) {
        heard.push_back(std::to_string(p.filesDone) + "/" + std::to_string(p.files) + " " + p.next);
        return true;
    };
    ASSERT_TRUE(link.upload(PhoneModel::C550, En, reporter, record));
    EXPECT_EQ(heard, (std::vector<std::string>{"0/4 l_p0", "1/4 l_p1", "2/4 no_rec", "3/4 l_in", "4/4 "}));
    EXPECT_EQ(reporter.lines.back(), "Files uploaded: 4, " + std::to_string(total) + " bytes; failures: 0.");

    for (const MessageLanguage language : {En, Ru}) {
        ScriptedPhone fresh;
        PhoneLink other{&fresh};
        other.setUploadDirectory(upload());
        RecordingReporter lines;
        const bool uploaded =
            other.upload(PhoneModel::C550, language, lines, [](const UploadProgress &p) { return p.filesDone < 2; });
        EXPECT_FALSE(uploaded);
        EXPECT_EQ(fresh.files.size(), 2u);
        EXPECT_TRUE(fresh.files.count("/a/l_p0") && fresh.files.count("/a/l_p1"));
        EXPECT_FALSE(fresh.files.count("/a/l_in"));
        EXPECT_TRUE(lines.boxes.empty());
        const std::string bytes = std::to_string(fresh.files["/a/l_p0"].size() + fresh.files["/a/l_p1"].size());
        EXPECT_EQ(lines.lines.back(),
                  language == En
                      ? "Upload cancelled: files uploaded: 2, " + bytes + " bytes; not uploaded: 2."
                      : w1251("Загрузка отменена: загружено файлов: 2, ") + bytes + w1251(" байт; не загружено: 2."));
        // The link is free for the next upload.
        EXPECT_TRUE(other.upload(PhoneModel::C550, language, lines));
    }
}

} // namespace
