// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/Settings.h"
#include "fakes/TempFolder.h"
#include "phone/PhoneChoice.h"
#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "settings/SettingsFile.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

using namespace quorvit;
using namespace quorvit::settings;
namespace fs = std::filesystem;

namespace {

class TempIni {
  public:
    fs::path path() const { return m_dir / "quorvit.ini"; }
    void set(const std::string &bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
    SettingsFile file() const { return SettingsFile(path(), "./quorvit.ini"); }

  private:
    test::TempFolder m_dir{"quorvit-settings"};
};

// ---------------------------------------------------------------- Settings

TEST(Settings, NoFileGivesEveryDefault)
{
    TempIni ini;
    const Settings s = Settings::load(ini.file());
    EXPECT_EQ(s.url, "http://");
    EXPECT_EQ(s.caption, "");
    EXPECT_EQ(s.fileName, "");
    EXPECT_FALSE(s.textToHtml);
    EXPECT_FALSE(s.enableReset);
    EXPECT_TRUE(s.manual);
    EXPECT_EQ(s.maxSize, 65000);
    EXPECT_EQ(s.defaultUrl, "http://texts.example.com/%s");
    EXPECT_EQ(s.defaultCaption, "Text %s");
    EXPECT_EQ(s.language, "");
    EXPECT_FALSE(s.englishMessages);
    EXPECT_EQ(s.messageLanguage(), MessageLanguage::Russian);
    EXPECT_EQ(s.phoneType, 1);
    EXPECT_FALSE(fs::exists(ini.path()));
}

TEST(Settings, ReadsEveryKeyWhateverTheLetterCase)
{
    TempIni ini;
    ini.set(w1251("[options]\r\nurl=u\r\nCAPTION=Заголовок\r\nfilename=f.txt\r\ntexttohtml=1\r\nENABLERESET=1\r\n"
                  "manual=0\r\nmaxsize=20000\r\ndefaulturl=http://h/%s\r\ndefaultcaption=Глава %s\r\n"
                  "language=Русский\r\nenerror=1\r\nphonetype=3\r\n"));
    const Settings s = Settings::load(ini.file());
    EXPECT_EQ(s.url, "u");
    EXPECT_EQ(s.caption, w1251("Заголовок"));
    EXPECT_EQ(s.fileName, "f.txt");
    EXPECT_TRUE(s.textToHtml);
    EXPECT_TRUE(s.enableReset);
    EXPECT_FALSE(s.manual);
    EXPECT_EQ(s.maxSize, 20000);
    EXPECT_EQ(s.defaultUrl, "http://h/%s");
    EXPECT_EQ(s.defaultCaption, w1251("Глава %s"));
    EXPECT_EQ(s.language, w1251("Русский"));
    EXPECT_TRUE(s.englishMessages);
    EXPECT_EQ(s.messageLanguage(), MessageLanguage::English);
    EXPECT_EQ(s.phoneType, 3);
}

struct ValueCase {
    const char *name;
    const char *stored;
    std::int32_t maxSize;
};

class MaxSizeClamp : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MaxSizeClamp, Loads)
{
    TempIni ini;
    ini.set(std::string("[Options]\r\nMaxSize=") + GetParam().stored + "\r\n");
    EXPECT_EQ(Settings::load(ini.file()).maxSize, GetParam().maxSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaxSizeClamp,
                         ::testing::Values(ValueCase{"Below", "9999", 65000}, ValueCase{"Lowest", "10000", 10000},
                                           ValueCase{"Highest", "65000", 65000}, ValueCase{"Above", "65001", 65000},
                                           ValueCase{"Negative", "-1", 65000}, ValueCase{"Word", "big", 65000},
                                           ValueCase{"Empty", "", 65000}, ValueCase{"Hex", "0x2710", 10000},
                                           ValueCase{"Inside", "$9C40", 40000}),
                         [](const ::testing::TestParamInfo<ValueCase> &p) { return std::string(p.param.name); });

struct FlagCase {
    const char *name;
    const char *stored;
    bool english;
};

class EnErrorFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(EnErrorFlag, PicksTheMessageLanguage)
{
    TempIni ini;
    ini.set(std::string("[Options]\r\nEnError=") + GetParam().stored + "\r\n");
    EXPECT_EQ(Settings::load(ini.file()).englishMessages, GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnErrorFlag,
                         ::testing::Values(FlagCase{"One", "1", true}, FlagCase{"Two", "2", true},
                                           FlagCase{"MinusOne", "-1", true}, FlagCase{"Zero", "0", false},
                                           FlagCase{"Empty", "", false}, FlagCase{"WordTrue", "true", false}),
                         [](const ::testing::TestParamInfo<FlagCase> &p) { return std::string(p.param.name); });

TEST(Settings, PhoneTypeOutsideTheModelsIsKeptForTheWindowToIgnore)
{
    TempIni ini;
    ini.set("[Options]\r\nPhoneType=4\r\n");
    EXPECT_EQ(Settings::load(ini.file()).phoneType, 4);
    ini.set("[Options]\r\nPhoneType=0\r\n");
    EXPECT_EQ(Settings::load(ini.file()).phoneType, 0);
    ini.set("[Options]\r\nPhoneType=two\r\n");
    EXPECT_EQ(Settings::load(ini.file()).phoneType, 1);
}

TEST(Settings, SourceEncodingAndReplacement)
{
    TempIni ini;
    Settings s = Settings::load(ini.file());
    EXPECT_EQ(s.sourceEncoding, text::SourceEncoding::Auto);
    EXPECT_EQ(s.replacement(), std::nullopt);
    ini.set("[Options]\r\nSourceEncoding=KOI8-R\r\nSourceReplacement=?\r\n");
    s = Settings::load(ini.file());
    EXPECT_EQ(s.sourceEncoding, text::SourceEncoding::Koi8R);
    EXPECT_EQ(s.replacement(), '?');
    // A name it does not know detects, as the default does.
    ini.set("[Options]\r\nSourceEncoding=latin1\r\n");
    EXPECT_EQ(Settings::load(ini.file()).sourceEncoding, text::SourceEncoding::Auto);
}

TEST(Settings, PhoneNamesTheLibraryAndDefaultsToTheBuildsChoice)
{
    TempIni ini;
    ini.set("[Options]\r\nPhoneType=2\r\n");
    EXPECT_EQ(Settings::load(ini.file()).phone, "");
    EXPECT_EQ(phone::PhoneChoice::parse(Settings::load(ini.file()).phone).text(), QUORVIT_DEFAULT_PHONE);
    ini.set("[Options]\r\nPhone=usb\r\n");
    EXPECT_EQ(Settings::load(ini.file()).phone, "usb");
    ini.set("[Options]\r\nPhone=/opt/phones/libmine.so\r\n");
    EXPECT_EQ(Settings::load(ini.file()).phone, "/opt/phones/libmine.so");
}

TEST(Settings, ClampMaxSize)
{
    EXPECT_EQ(clampMaxSize(INT32_MIN), 65000);
    EXPECT_EQ(clampMaxSize(9999), 65000);
    EXPECT_EQ(clampMaxSize(10000), 10000);
    EXPECT_EQ(clampMaxSize(65000), 65000);
    EXPECT_EQ(clampMaxSize(INT32_MAX), 65000);
}

// ---------------------------------------------------------------- interface texts

TEST(InterfaceTexts, BuiltInTextsAreWindows1251)
{
    const InterfaceTexts t;
    EXPECT_EQ(t.toEndOfPage, "\xE2 \xEA\xEE\xED\xE5\xF6 >");
    EXPECT_EQ(t.entryAdded, w1251("Успешно добавлено в список."));
    EXPECT_EQ(t.nothingEntered, w1251("Вы не ввели информацию!"));
    EXPECT_EQ(t.noSuchFile, w1251("Указанный файл не существует!"));
    EXPECT_EQ(t.filesGenerated, w1251("Файлы сгенерированы!"));
    EXPECT_EQ(t.nothingToGenerate, w1251("Нет данных! Введите необходимые данные и повторите!"));
    EXPECT_EQ(t.entryRemoved, w1251("Удалено из списка."));
    EXPECT_EQ(t.resetDone, w1251("Произведен сброс."));
    EXPECT_EQ(t.fileSplit, w1251("Файл успешно разрезан на части."));
}

void expectBuiltIn(const InterfaceTexts &t, const InterfaceTexts &builtIn = InterfaceTexts())
{
    EXPECT_EQ(t.toEndOfPage, builtIn.toEndOfPage);
    EXPECT_EQ(t.entryAdded, builtIn.entryAdded);
    EXPECT_EQ(t.nothingEntered, builtIn.nothingEntered);
    EXPECT_EQ(t.noSuchFile, builtIn.noSuchFile);
    EXPECT_EQ(t.filesGenerated, builtIn.filesGenerated);
    EXPECT_EQ(t.nothingToGenerate, builtIn.nothingToGenerate);
    EXPECT_EQ(t.entryRemoved, builtIn.entryRemoved);
    EXPECT_EQ(t.resetDone, builtIn.resetDone);
    EXPECT_EQ(t.fileSplit, builtIn.fileSplit);
}

TEST(InterfaceTexts, NoLanguageSectionGivesBuiltIns)
{
    TempIni ini;
    expectBuiltIn(InterfaceTexts::load(ini.file(), "Russian")); // no file
    ini.set("[Options]\r\nLanguage=English\r\n[Russian]\r\nMessage1=Added\r\n");
    // English is built in as Russian is.
    expectBuiltIn(InterfaceTexts::load(ini.file(), "English"), InterfaceTexts::english());
    EXPECT_EQ(InterfaceTexts::load(ini.file(), "English").filesGenerated, "Files generated!");
    expectBuiltIn(InterfaceTexts::load(ini.file(), "Deutsch"));
    // An empty language name finds only a section named [], which this file lacks.
    expectBuiltIn(InterfaceTexts::load(ini.file(), ""));
    EXPECT_EQ(readIfPresent(ini.file(), "", "Message1"), std::nullopt);
}

TEST(InterfaceTexts, SectionWithSomeKeys)
{
    TempIni ini;
    ini.set("[English]\r\nGenerate=Make\r\n[Deutsch]\r\nGenerate=Machen\r\n");
    const SettingsFile file = ini.file();
    expectBuiltIn(InterfaceTexts::load(file, "english"), InterfaceTexts::english());
    expectBuiltIn(InterfaceTexts::load(file, "deutsch"));
    EXPECT_EQ(readIfPresent(file, "English", "generate"), "Make");
    EXPECT_EQ(readIfPresent(file, "English", "Upload"), std::nullopt);
    EXPECT_EQ(InterfaceTexts::load(file, "Deutsch").startMessage, InterfaceTexts().startMessage);

    ini.set("[English]\r\nToEndOfPage=to end >\r\nMessage8=Split done.\r\n"
            "[Deutsch]\r\nToEndOfPage=ans Ende >\r\n");
    const InterfaceTexts t = InterfaceTexts::load(file, "English");
    EXPECT_EQ(t.toEndOfPage, "to end >");
    EXPECT_EQ(t.fileSplit, "Split done.");
    EXPECT_EQ(t.resetDone, InterfaceTexts::english().resetDone);
    const InterfaceTexts german = InterfaceTexts::load(file, "Deutsch");
    EXPECT_EQ(german.toEndOfPage, "ans Ende >");
    EXPECT_EQ(german.resetDone, InterfaceTexts().resetDone);
}

TEST(InterfaceTexts, LanguageFollowsTheStartMessage)
{
    TempIni ini;
    ini.set("[English]\r\nStartMessage=Enter the data\r\n[Partial]\r\nGenerate=Make\r\n"
            "[Serbian]\r\nStartMessage=\x80\xA3\r\n[Empty]\r\nStartMessage=\r\n");
    const SettingsFile file = ini.file();
    EXPECT_EQ(InterfaceTexts().language(), MessageLanguage::Russian);
    EXPECT_EQ(InterfaceTexts::load(file, "English").language(), MessageLanguage::English);
    EXPECT_EQ(InterfaceTexts::load(file, "Partial").language(), MessageLanguage::Russian); // the built-in message
    EXPECT_EQ(InterfaceTexts::load(file, "Serbian").language(), MessageLanguage::Russian); // Cyrillic beyond Russian
    EXPECT_EQ(InterfaceTexts::load(file, "Empty").language(), MessageLanguage::English);
}

TEST(InterfaceTexts, PresentButEmptyKeyGivesEmptyText)
{
    TempIni ini;
    ini.set("[]\r\nMessage3=\r\nReset=\r\nPartSize2=  \r\n");
    const SettingsFile file = ini.file();
    const InterfaceTexts t = InterfaceTexts::load(file, "");
    EXPECT_EQ(t.noSuchFile, "");
    EXPECT_EQ(t.filesGenerated, InterfaceTexts().filesGenerated);
    EXPECT_EQ(readIfPresent(file, "", "Reset"), std::string());
    EXPECT_EQ(readWithDefault(file, "", "PartSize2", "x"), "");
}

// ---------------------------------------------------------------- caption tables

std::vector<std::string> keysOf(CaptionWindow window)
{
    std::vector<std::string> keys;
    for (const auto &caption : captionTable(window))
        keys.emplace_back(caption.key);
    return keys;
}

TEST(CaptionTables, KeysInReadingOrder)
{
    using Keys = std::vector<std::string>;
    const std::vector<std::pair<CaptionWindow, Keys>> cases = {
        {CaptionWindow::Main,
         {"MenuOptions", "URL",         "Caption",         "File",        "AddURL",      "AddCaption", "AddFile",
          "DelURL",      "DelCaption",  "DelFile",         "AutoURL",     "AutoCaption", "SplitFile",  "Browse",
          "Reset",       "Generate",    "TextToHtml",      "MenuFile",    "MenuHelp",    "MenuSplit",  "MenuExit",
          "MenuManual",  "MenuAbout",   "MenuPhone",       "PhoneUpload", "PhoneDelete", "Upload",     "Delete",
          "Console",     "MenuNextSet", "MenuPreviousSet", "Preview",     "MenuNewSet"}},
        {CaptionWindow::Settings,
         {"Options", "Language", "Defaults", "ErrLang", "Russian", "English", "URL", "Caption", "File", "Encoding",
          "Phone", "PhoneVirtual", "PhoneUsb", "OK", "Cancel"}},
        {CaptionWindow::AutofillUrl, {"AutofillURL", "Mask", "Num1", "Num2", "Fill", "Cancel"}},
        {CaptionWindow::AutofillCaption, {"AutofillCaption", "Mask", "Num1", "Num2", "Fill", "Cancel"}},
        {CaptionWindow::Split,
         {"SplitFileForm", "File", "Browse", "Split", "NextSet", "ByChapter", "Cancel", "PartSize1", "PartSize2"}},
    };
    for (const auto &[window, keys] : cases)
        EXPECT_EQ(keysOf(window), keys) << static_cast<int>(window);
}

TEST(CaptionTables, TargetsAndBuiltInBytes)
{
    const auto &main = captionTable(CaptionWindow::Main);
    EXPECT_EQ(main[14].target, "ResetAll");
    EXPECT_EQ(main[15].target, "MakeFiles");
    EXPECT_EQ(main[17].target, "A1");
    EXPECT_EQ(main[28].target, "Cons");
    EXPECT_EQ(main[0].builtIn, "&\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8"); // "&Настройки"
    EXPECT_EQ(main[16].builtIn, w1251("Вставлять HT&ML-тэги автоматически (если указанные файлы - текстовые)"));
    // Russian like every other built-in caption; "About..." only from a language section.
    EXPECT_EQ(main[22].builtIn, w1251("&О программе..."));
    const auto &options = captionTable(CaptionWindow::Settings);
    EXPECT_EQ(options[0].target, kWindowTitle);
    EXPECT_EQ(options[1].builtIn, w1251("Язык:"));
    EXPECT_EQ(options[8].builtIn, w1251("Имя файла:"));
    const auto &autofill = captionTable(CaptionWindow::AutofillCaption);
    EXPECT_EQ(autofill[0].target, kWindowTitle);
    EXPECT_EQ(autofill[0].builtIn, w1251("Автозаполнение: Описание"));
    EXPECT_EQ(autofill[2].target, "Label3");
    EXPECT_EQ(autofill[3].target, "Label2");
    EXPECT_EQ(captionTable(CaptionWindow::AutofillUrl)[0].builtIn, w1251("Автозаполнение: URL"));
    const auto &split = captionTable(CaptionWindow::Split);
    EXPECT_EQ(split[2].target, "BrowseFiles");
    EXPECT_EQ(split[4].target, "NextSet");
    EXPECT_EQ(split[5].target, "ByChapter");
    EXPECT_EQ(split[6].target, "CancelBtn");
    EXPECT_EQ(split[6].builtIn, w1251("Отм&ена"));
    EXPECT_EQ(split[7].target, kPartSizeStart);
    EXPECT_EQ(split[7].builtIn, w1251("Размер части:"));
    EXPECT_EQ(split[8].target, kPartSizeEnd);
    EXPECT_EQ(split[8].builtIn, "\xCA\xE1"); // "Кб"
    EXPECT_EQ(InterfaceTexts().startMessage,
              "\xD3\xEA\xE0\xE6\xE8\xF2\xE5 \xED\xE5\xEE\xE1\xF5\xEE\xE4\xE8\xEC\xFB\xE5 \xE4\xE0\xED\xED\xFB\xE5 "
              "\xE8 \xED\xE0\xE6\xEC\xE8\xF2\xE5 \"\xD1\xE3\xE5\xED\xE5\xF0\xE8\xF0\xEE\xE2\xE0\xF2\xFC\"");
}

std::vector<std::pair<std::string, std::string>> shown(const std::vector<CaptionText> &texts)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &t : texts)
        out.emplace_back(std::string(t.target), t.text);
    return out;
}

// Every caption comes back, stored or built in, so that switching languages
// leaves nothing of the previous one.
TEST(CaptionTables, StoredTextsElseBuiltInOnes)
{
    TempIni ini;
    ini.set("[Deutsch]\r\nFile=Name:\r\nSplit=\r\nPartSize2=KB\r\nFill=Fill in\r\n");
    const SettingsFile file = ini.file();
    using Shown = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(shown(readCaptions(file, "deutsch", CaptionWindow::Split)),
              (Shown{{std::string(kWindowTitle), w1251("Разрезание файла")},
                     {"Label1", "Name:"},
                     {"BrowseFiles", w1251("&Обзор...")},
                     {"SplitFile", ""},
                     {"NextSet", w1251("&Следующий набор")},
                     {"ByChapter", w1251("По &главам")},
                     {"CancelBtn", w1251("Отм&ена")},
                     {std::string(kPartSizeStart), w1251("Размер части:")},
                     {std::string(kPartSizeEnd), "KB"}}));
    const auto autofill = shown(readCaptions(file, "Deutsch", CaptionWindow::AutofillUrl));
    ASSERT_EQ(autofill.size(), 6u);
    EXPECT_EQ(autofill[4], (std::pair<std::string, std::string>{"Fill", "Fill in"}));
    EXPECT_EQ(autofill[1], (std::pair<std::string, std::string>{"Label1", w1251("Маска автозаполнения:")}));
    const auto settings = readCaptions(file, "Russian", CaptionWindow::Settings);
    ASSERT_EQ(settings.size(), 15u);
    EXPECT_EQ(settings[8].text, w1251("Имя файла:"));
    EXPECT_EQ(readCaptions(file, "Deutsch", CaptionWindow::Settings)[8].text, "Name:");
    // The language English falls back on the built-in English captions.
    const auto english = readCaptions(file, "English", CaptionWindow::Split);
    EXPECT_EQ(english[0].text, "Split a file");
    EXPECT_EQ(english[8].text, "KB");
    EXPECT_EQ(readCaptions(file, "ENGLISH", CaptionWindow::Main)[15].text, "&Generate");

    // No language section: exactly the built-in captions.
    const auto builtIn = builtInCaptions(CaptionWindow::Main);
    ASSERT_EQ(builtIn.size(), 33u);
    EXPECT_EQ(builtIn[15].target, "MakeFiles");
    EXPECT_EQ(builtIn[15].text, w1251("&Сгенерировать"));
    EXPECT_EQ(shown(readCaptions(file, "", CaptionWindow::Main)), shown(builtIn));
}

// The phone menu has a key of its own, apart from the settings' phone group;
// a section made before it still captions the menu by the shared key.
TEST(CaptionTables, PhoneMenuTakesTheSharedKeyWhereItsOwnIsMissing)
{
    struct Case {
        const char *section;
        std::string menu;
        std::string group;
    };
    const Case cases[] = {
        {"", w1251("&Телефон"), w1251("Телефон")},
        {"Phone=Handy\r\n", "Handy", "Handy"},
        {"Phone=Handy\r\nMenuPhone=&Handy\r\n", "&Handy", "Handy"},
        {"MenuPhone=\r\n", "", w1251("Телефон")},
    };
    for (const Case &c : cases) {
        TempIni ini;
        ini.set(std::string("[Deutsch]\r\n") + c.section);
        const auto main = readCaptions(ini.file(), "Deutsch", CaptionWindow::Main);
        const auto options = readCaptions(ini.file(), "Deutsch", CaptionWindow::Settings);
        ASSERT_EQ(main[23].target, "PhoneMenu");
        EXPECT_EQ(main[23].text, c.menu) << c.section;
        ASSERT_EQ(options[10].target, "GroupBox5");
        EXPECT_EQ(options[10].text, c.group) << c.section;
    }
}

TEST(CaptionTables, PartSizeLabel)
{
    EXPECT_EQ(partSizeLabel(w1251("Размер части:"), 35, w1251("Кб")), w1251("Размер части: 35 Кб"));
    EXPECT_EQ(partSizeLabel("", 5, ""), " 5 ");
}

} // namespace
