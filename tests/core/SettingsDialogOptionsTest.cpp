// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/SettingsDialogOptions.h"
#include "fakes/TempFolder.h"
#include "phone/PhoneChoice.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace quorvit;
using namespace quorvit::settings;
namespace fs = std::filesystem;

namespace {

class DialogOptions : public ::testing::Test {
  protected:
    fs::path path() const { return m_folder / "quorvit.ini"; }
    SettingsFile file() const { return SettingsFile(path(), "./quorvit.ini"); }
    void set(const std::string &bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
    std::string bytes() const
    {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TempFolder m_folder{"quorvit-dialog"};
};

TEST_F(DialogOptions, AbsentKeysGiveTheDialogsDefaults)
{
    const SettingsDialogOptions options = SettingsDialogOptions::load(file());
    EXPECT_EQ(options.language, "Russian");
    EXPECT_EQ(options.url, "http://"); // the main window's default, not an empty field
    EXPECT_EQ(options.caption, "");
    EXPECT_EQ(options.fileName, "");
    EXPECT_FALSE(options.englishMessages);
    EXPECT_EQ(options.model, PhoneModel::C350);
    EXPECT_EQ(options.sourceEncoding, text::SourceEncoding::Auto);
    EXPECT_EQ(options.phone, ""); // none stored: the phone link takes the build's choice
    EXPECT_EQ(phone::PhoneChoice::parse(options.phone).text(), QUORVIT_DEFAULT_PHONE);
    // The start-up read differs on purpose: an absent Language names no section.
    EXPECT_EQ(Settings::load(file()).language, "");
    EXPECT_EQ(Settings::load(file()).url, "http://");
}

TEST_F(DialogOptions, PhoneTypeMapsToAModelOrToNone)
{
    const std::pair<const char *, std::optional<PhoneModel>> cases[] = {
        {"1", PhoneModel::C350}, {"2", PhoneModel::C550}, {"3", PhoneModel::C650},
        {"0", std::nullopt},     {"4", std::nullopt},     {"x", PhoneModel::C350}, // unparsable: the default 1
    };
    for (const auto &[stored, model] : cases) {
        set(std::string("[Options]\r\nPhoneType=") + stored + "\r\n");
        EXPECT_EQ(SettingsDialogOptions::load(file()).model, model) << stored;
        // Everything else that works with a model takes the C350 when PhoneType names none.
        EXPECT_EQ(Settings::load(file()).phoneModel(), model.value_or(PhoneModel::C350)) << stored;
        EXPECT_EQ(Settings::load(file()).storedModel(), model) << stored;
    }
}

TEST_F(DialogOptions, SaveWritesTheKeysInOrderAndPhoneTypeOnlyForAModel)
{
    set("[English]\r\nOK=OK\r\n");
    SettingsDialogOptions options;
    options.language = "English";
    options.url = "http://x";
    options.caption = w1251("Кот");
    options.fileName = "a.txt";
    options.englishMessages = true;
    options.model = PhoneModel::C650;
    options.sourceEncoding = text::SourceEncoding::Koi8R;
    options.phone = "usb";
    SettingsFile f = file();
    EXPECT_EQ(options.save(f), std::nullopt);
    EXPECT_EQ(bytes(),
              "[English]\r\nOK=OK\r\n[Options]\r\nLanguage=English\r\nURL=http://x\r\nCaption=" + w1251("Кот") +
                  "\r\nFileName=a.txt\r\nEnError=1\r\nPhoneType=3\r\nSourceEncoding=koi8-r\r\nPhone=usb\r\n");

    options.model.reset();
    options.englishMessages = false;
    EXPECT_EQ(options.save(f), std::nullopt);
    EXPECT_EQ(f.readInteger("Options", "PhoneType", 0), 3); // left as it was
    EXPECT_FALSE(f.readFlag("Options", "EnError", true));
    const SettingsDialogOptions back = SettingsDialogOptions::load(f);
    EXPECT_EQ(back.caption, options.caption);
    EXPECT_EQ(back.model, PhoneModel::C650);
    EXPECT_EQ(back.sourceEncoding, text::SourceEncoding::Koi8R);
    EXPECT_EQ(back.phone, "usb");
    EXPECT_EQ(Settings::load(f).sourceEncoding, text::SourceEncoding::Koi8R);
}

TEST_F(DialogOptions, AHandTypedPhoneLibraryAndAnUnknownEncodingRead)
{
    set("[Options]\r\nSourceEncoding=ebcdic\r\nPhone=/opt/p2k/libmine.so\r\n");
    const SettingsDialogOptions options = SettingsDialogOptions::load(file());
    EXPECT_EQ(options.sourceEncoding, text::SourceEncoding::Auto);
    EXPECT_EQ(options.phone, "/opt/p2k/libmine.so");
}

TEST_F(DialogOptions, SaveStopsAtTheFirstFailedWrite)
{
    fs::create_directory(path()); // no write can replace a folder
    SettingsDialogOptions options;
    SettingsFile f = file();
    EXPECT_EQ(options.save(f), std::string("Unable to write to ./quorvit.ini"));
}

TEST_F(DialogOptions, LanguageChoicesAreEverySectionButExactlyOptions)
{
    set("[Options]\r\n[Russian]\r\n[options]\r\n[english]\r\n[Deutsch]\r\n[Russian]\r\n");
    EXPECT_EQ(languageChoices(file()), (std::vector<std::string>{"Russian", "English", "options", "Deutsch"}));
    // Both built-in languages, even without a file.
    fs::remove(path());
    EXPECT_EQ(languageChoices(file()), (std::vector<std::string>{"Russian", "English"}));
}

TEST_F(DialogOptions, TypedTextsAreTakenOnlyWhenAllCanBeStored)
{
    SettingsDialogOptions options;
    options.url = "old";
    const auto problem = takeTypedOptions(MessageLanguage::English, {"English", "http://ü", "a\nb", "☃.txt"}, options);
    ASSERT_TRUE(problem.has_value());
    // The first text that fails is told; nothing is taken.
    EXPECT_EQ(*problem, "The character \"ü\" (U+00FC) cannot be stored in the Windows-1251 code page. "
                        "Please remove or replace it.");
    EXPECT_EQ(options.url, "old");
    EXPECT_EQ(options.language, "Russian");

    EXPECT_EQ(takeTypedOptions(MessageLanguage::Russian, {"English", "http://x", "a\rb", ""}, options),
              "Значение настройки не может содержать перевод строки.");
    EXPECT_EQ(takeTypedOptions(MessageLanguage::Russian, {"English", "http://x", "Кот", "f.txt"}, options),
              std::nullopt);
    EXPECT_EQ(options.language, "English");
    EXPECT_EQ(options.caption, w1251("Кот"));
    EXPECT_EQ(options.fileName, "f.txt");
}

TEST(Windows1251Message, OneWordingInBothLanguages)
{
    struct Case {
        MessageLanguage language;
        char32_t codePoint;
        std::string expected;
    };
    for (const Case &c : std::vector<Case>{
             {MessageLanguage::English, U'☃',
              "The character \"☃\" (U+2603) cannot be stored in the Windows-1251 code page. Please remove or "
              "replace it."},
             {MessageLanguage::Russian, U'中',
              "Символ \"中\" (U+4E2D) нельзя сохранить в кодировке Windows-1251. Удалите или замените его."},
             {MessageLanguage::English, U'\U0001F600',
              "The character \"\U0001F600\" (U+1F600) cannot be stored in the Windows-1251 code page. Please remove "
              "or replace it."},
             {MessageLanguage::English, U'\uFFFD', "The text holds bytes that are not UTF-8."},
         })
        EXPECT_EQ(notInWindows1251(c.language, c.codePoint), c.expected);

    EXPECT_EQ(toWindows1251(MessageLanguage::English, "ab\xFF").problem, "The text holds bytes that are not UTF-8.");
    const Windows1251Text ok = toWindows1251(MessageLanguage::English, "Кот");
    EXPECT_EQ(ok.text, w1251("Кот"));
    EXPECT_TRUE(ok.problem.empty());
}

TEST(SettingCheck, NamesAndValuesThatCannotReadBack)
{
    const auto problem = [](std::string_view section, std::string_view key, std::string_view value) {
        return checkSetting(MessageLanguage::English, section, key, value).problem;
    };
    const std::string badName = "A section name cannot hold \"]\", and a key cannot hold \"=\" or begin with \";\" "
                                "or \"[\".";
    EXPECT_EQ(problem("Options", "URL", "x"), "");
    EXPECT_EQ(problem("Options", "URL", "a\nb"), "A setting cannot hold a line break.");
    EXPECT_EQ(problem("Opt\rions", "URL", "x"), "A setting cannot hold a line break.");
    EXPECT_EQ(problem("Options", "a=b", "x"), badName);
    EXPECT_EQ(problem("Op]tions", "URL", "x"), badName);
    EXPECT_EQ(problem("Options", ";URL", "x"), badName);
    EXPECT_EQ(problem("Options", "[URL", "x"), badName);
    EXPECT_NE(problem("Options", "ключ☃", "x").find("U+2603"), std::string::npos);

    const SettingCheck good = checkSetting(MessageLanguage::English, "Русский", "Ключ", " значение ");
    ASSERT_TRUE(good.setting.has_value());
    EXPECT_EQ(good.setting->section, w1251("Русский"));
    EXPECT_EQ(good.setting->key, w1251("Ключ"));
    EXPECT_EQ(good.setting->value, w1251(" значение "));
}

} // namespace
