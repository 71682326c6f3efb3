#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "settings/Messages.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace quorvit;
namespace fs = std::filesystem;

namespace {

class TempIni {
public:
    TempIni()
    {
        std::string pattern = (fs::temp_directory_path() / "quorvit-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
    }
    ~TempIni()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path path() const { return m_dir / "quorvit.ini"; }
    void set(const std::string &bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
    SettingsFile file() const { return SettingsFile(path(), "./quorvit.ini"); }

private:
    fs::path m_dir;
};

// ---------------------------------------------------------------- Settings

TEST(Settings, NoFileGivesEveryDefault)
{
    TempIni ini;
    const Settings s = Settings::load(ini.file());
    EXPECT_EQ(s.URL, "http://");
    EXPECT_EQ(s.Caption, "");
    EXPECT_EQ(s.FileName, "");
    EXPECT_FALSE(s.TextToHTML);
    EXPECT_FALSE(s.EnableReset);
    EXPECT_TRUE(s.Manual);
    EXPECT_EQ(s.MaxSize, 65000);
    EXPECT_EQ(s.DefaultURL, "http://texts.example.com/%s");
    EXPECT_EQ(s.DefaultCaption, "Text %s");
    EXPECT_EQ(s.Language, "");
    EXPECT_FALSE(s.EnError);
    EXPECT_EQ(s.messageLanguage(), MessageLanguage::Russian);
    EXPECT_EQ(s.PhoneType, 1);
    EXPECT_FALSE(fs::exists(ini.path()));
}

TEST(Settings, ReadsEveryKeyWhateverTheLetterCase)
{
    TempIni ini;
    ini.set(w1251("[options]\r\nurl=u\r\nCAPTION=Заголовок\r\nfilename=f.txt\r\ntexttohtml=1\r\nENABLERESET=1\r\n"
                  "manual=0\r\nmaxsize=20000\r\ndefaulturl=http://h/%s\r\ndefaultcaption=Глава %s\r\n"
                  "language=Русский\r\nenerror=1\r\nphonetype=3\r\n"));
    const Settings s = Settings::load(ini.file());
    EXPECT_EQ(s.URL, "u");
    EXPECT_EQ(s.Caption, w1251("Заголовок"));
    EXPECT_EQ(s.FileName, "f.txt");
    EXPECT_TRUE(s.TextToHTML);
    EXPECT_TRUE(s.EnableReset);
    EXPECT_FALSE(s.Manual);
    EXPECT_EQ(s.MaxSize, 20000);
    EXPECT_EQ(s.DefaultURL, "http://h/%s");
    EXPECT_EQ(s.DefaultCaption, w1251("Глава %s"));
    EXPECT_EQ(s.Language, w1251("Русский"));
    EXPECT_TRUE(s.EnError);
    EXPECT_EQ(s.messageLanguage(), MessageLanguage::English);
    EXPECT_EQ(s.PhoneType, 3);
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
    EXPECT_EQ(Settings::load(ini.file()).MaxSize, GetParam().maxSize);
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
    EXPECT_EQ(Settings::load(ini.file()).EnError, GetParam().english);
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
    EXPECT_EQ(Settings::load(ini.file()).PhoneType, 4);
    ini.set("[Options]\r\nPhoneType=0\r\n");
    EXPECT_EQ(Settings::load(ini.file()).PhoneType, 0);
    ini.set("[Options]\r\nPhoneType=two\r\n");
    EXPECT_EQ(Settings::load(ini.file()).PhoneType, 1);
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
    EXPECT_EQ(t.ToEndOfPage, "\xE2 \xEA\xEE\xED\xE5\xF6 >");
    EXPECT_EQ(t.Message1, w1251("Успешно добавлено в список."));
    EXPECT_EQ(t.Message2, w1251("Вы не ввели информацию!"));
    EXPECT_EQ(t.Message3, w1251("Указанный файл не существует!"));
    EXPECT_EQ(t.Message4, w1251("Файлы сгенерированы!"));
    EXPECT_EQ(t.Message5, w1251("Нет данных! Введите необходимые данные и повторите!"));
    EXPECT_EQ(t.Message6, w1251("Удалено из списка."));
    EXPECT_EQ(t.Message7, w1251("Произведен сброс."));
    EXPECT_EQ(t.Message8, w1251("Файл успешно разрезан на части."));
}

void expectBuiltIn(const InterfaceTexts &t)
{
    const InterfaceTexts builtIn;
    EXPECT_EQ(t.ToEndOfPage, builtIn.ToEndOfPage);
    EXPECT_EQ(t.Message1, builtIn.Message1);
    EXPECT_EQ(t.Message2, builtIn.Message2);
    EXPECT_EQ(t.Message3, builtIn.Message3);
    EXPECT_EQ(t.Message4, builtIn.Message4);
    EXPECT_EQ(t.Message5, builtIn.Message5);
    EXPECT_EQ(t.Message6, builtIn.Message6);
    EXPECT_EQ(t.Message7, builtIn.Message7);
    EXPECT_EQ(t.Message8, builtIn.Message8);
}

TEST(InterfaceTexts, NoLanguageSectionGivesBuiltIns)
{
    TempIni ini;
    expectBuiltIn(InterfaceTexts::load(ini.file(), "Russian")); // no file
    ini.set("[Options]\r\nLanguage=English\r\n[Russian]\r\nMessage1=Added\r\n");
    expectBuiltIn(InterfaceTexts::load(ini.file(), "English"));
    // An empty language name finds only a section named [], which this file lacks.
    expectBuiltIn(InterfaceTexts::load(ini.file(), ""));
    EXPECT_EQ(readIfPresent(ini.file(), "", "Message1"), std::nullopt);
}

TEST(InterfaceTexts, SectionWithSomeKeys)
{
    TempIni ini;
    ini.set("[English]\r\nGenerate=Make\r\n");
    const SettingsFile file = ini.file();
    expectBuiltIn(InterfaceTexts::load(file, "english"));
    EXPECT_EQ(readIfPresent(file, "English", "generate"), "Make");
    EXPECT_EQ(readIfPresent(file, "English", "Upload"), std::nullopt);
    EXPECT_EQ(readWithDefault(file, "English", "StartMessage", captions::startMessage()), captions::startMessage());

    ini.set("[English]\r\nToEndOfPage=to end >\r\nMessage8=Split done.\r\n");
    const InterfaceTexts t = InterfaceTexts::load(file, "English");
    EXPECT_EQ(t.ToEndOfPage, "to end >");
    EXPECT_EQ(t.Message8, "Split done.");
    EXPECT_EQ(t.Message7, InterfaceTexts().Message7);
}

TEST(InterfaceTexts, PresentButEmptyKeyGivesEmptyText)
{
    TempIni ini;
    ini.set("[]\r\nMessage3=\r\nReset=\r\nPartSize2=  \r\n");
    const SettingsFile file = ini.file();
    const InterfaceTexts t = InterfaceTexts::load(file, "");
    EXPECT_EQ(t.Message3, "");
    EXPECT_EQ(t.Message4, InterfaceTexts().Message4);
    EXPECT_EQ(readIfPresent(file, "", "Reset"), std::string());
    EXPECT_EQ(readWithDefault(file, "", "PartSize2", captions::partSizeEnd().builtIn), "");
}

// ---------------------------------------------------------------- caption tables

std::vector<std::string> keysOf(const std::vector<captions::CaptionEntry> &table)
{
    std::vector<std::string> keys;
    for (const auto &entry : table)
        keys.emplace_back(entry.key);
    return keys;
}

TEST(CaptionTables, KeysInReadingOrder)
{
    EXPECT_EQ(keysOf(captions::mainWindow()),
              (std::vector<std::string>{"MenuOptions", "URL",         "Caption",     "File",       "AddURL",
                                        "AddCaption",  "AddFile",     "DelURL",      "DelCaption", "DelFile",
                                        "AutoURL",     "AutoCaption", "SplitFile",   "Browse",     "Reset",
                                        "Generate",    "TextToHtml",  "MenuFile",    "MenuHelp",   "MenuSplit",
                                        "MenuExit",    "MenuManual",  "MenuAbout",   "Phone",      "PhoneUpload",
                                        "PhoneDelete", "Upload",      "Delete",      "Console"}));
    EXPECT_EQ(keysOf(captions::settingsDialog()),
              (std::vector<std::string>{"Options", "Language", "Defaults", "ErrLang", "Russian", "English", "URL",
                                        "Caption", "File", "OK", "Cancel"}));
    EXPECT_EQ(keysOf(captions::autofillDialogs()),
              (std::vector<std::string>{"AutofillURL", "AutofillCaption", "Mask", "Num1", "Num2", "Fill"}));
    EXPECT_EQ(keysOf(captions::autofillDialog(true)),
              (std::vector<std::string>{"AutofillURL", "Mask", "Num1", "Num2", "Fill"}));
    EXPECT_EQ(keysOf(captions::autofillDialog(false)),
              (std::vector<std::string>{"AutofillCaption", "Mask", "Num1", "Num2", "Fill"}));
    EXPECT_EQ(keysOf(captions::splitDialog()),
              (std::vector<std::string>{"SplitFileForm", "File", "Browse", "Split"}));
}

TEST(CaptionTables, ObjectNamesAndBuiltInBytes)
{
    const auto &main = captions::mainWindow();
    EXPECT_EQ(main[14].objectName, "ResetAll");
    EXPECT_EQ(main[15].objectName, "MakeFiles");
    EXPECT_EQ(main[17].objectName, "A1");
    EXPECT_EQ(main[28].objectName, "Cons");
    EXPECT_EQ(main[0].builtIn, "&\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8"); // "&Настройки"
    EXPECT_EQ(main[16].builtIn, w1251("Вставлять HTML-тэги автоматически (если указанные файлы - текстовые)"));
    EXPECT_EQ(captions::settingsDialog()[0].objectName, captions::kWindowTitle);
    EXPECT_EQ(captions::settingsDialog()[1].builtIn, w1251("Язык:"));
    EXPECT_EQ(captions::settingsDialog()[8].builtIn, w1251("Имя файла:"));
    EXPECT_EQ(captions::autofillDialogs()[3].objectName, "Label3");
    EXPECT_EQ(captions::autofillDialogs()[4].objectName, "Label2");
    EXPECT_EQ(captions::splitDialog()[2].objectName, "BrowseFiles");
    EXPECT_EQ(captions::partSizeStart().key, "PartSize1");
    EXPECT_EQ(captions::partSizeStart().builtIn, w1251("Размер части:"));
    EXPECT_EQ(captions::partSizeEnd().builtIn, "\xCA\xE1"); // "Кб"
    EXPECT_EQ(captions::startMessage(),
              "\xD3\xEA\xE0\xE6\xE8\xF2\xE5 \xED\xE5\xEE\xE1\xF5\xEE\xE4\xE8\xEC\xFB\xE5 \xE4\xE0\xED\xED\xFB\xE5 "
              "\xE8 \xED\xE0\xE6\xEC\xE8\xF2\xE5 \"\xD1\xE3\xE5\xED\xE5\xF0\xE8\xF0\xEE\xE2\xE0\xF2\xFC\"");
}

} // namespace
