// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/StartLanguage.h"
#include "fakes/TempFolder.h"
#include "settings/Settings.h"
#include "settings/SettingsDialogOptions.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quorvit;
using namespace quorvit::settings;

namespace {

// Each test leaves the start's language as it found it: none.
class StartLanguageTest : public ::testing::Test {
  protected:
    ~StartLanguageTest() override { setStartLanguage(std::nullopt); }
    SettingsFile file() const { return SettingsFile(m_folder / "quorvit.ini", "./quorvit.ini"); }
    void set(const std::string &bytes) const { std::ofstream(m_folder / "quorvit.ini", std::ios::binary) << bytes; }

    test::TempFolder m_folder{"quorvit-start-language"};
};

} // namespace

TEST(DesktopLanguage, LocaleDecides)
{
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ru_RU.UTF-8", "Russian"},
        {nullptr, nullptr, "uk_UA.UTF-8", "Russian"},
        {nullptr, nullptr, "be_BY@latin", "Russian"},
        {nullptr, nullptr, "ru", "Russian"},
        {nullptr, nullptr, "en_GB.UTF-8", "English"},
        {nullptr, nullptr, "de_DE.UTF-8", "English"},
        {nullptr, nullptr, "rue_UA", "English"}, // Rusyn is no Russian
        {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", "English"},
        {"ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "Russian"},
        {"", "", "uk_UA.UTF-8", "Russian"}, // empty counts as not set
        {nullptr, nullptr, "C.UTF-8", std::nullopt},
        {nullptr, nullptr, "POSIX", std::nullopt},
        {nullptr, "C", "en_US.UTF-8", std::nullopt},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktopLanguage(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << ' ' << (c.lcMessages ? c.lcMessages : "-") << ' '
            << (c.lang ? c.lang : "-");
}

TEST_F(StartLanguageTest, FillsOnlyWhatTheFileLacks)
{
    // No start language: the defaults of old.
    EXPECT_EQ(Settings::load(file()).language, "");
    EXPECT_FALSE(Settings::load(file()).englishMessages);
    EXPECT_EQ(SettingsDialogOptions::load(file()).language, "Russian");

    setStartLanguage(StartLanguage{"English", false});
    EXPECT_EQ(Settings::load(file()).language, "English");
    EXPECT_TRUE(Settings::load(file()).englishMessages);
    EXPECT_EQ(SettingsDialogOptions::load(file()).language, "English");
    EXPECT_TRUE(SettingsDialogOptions::load(file()).englishMessages);

    // A stored key wins, an empty Language included.
    set("[Options]\r\nLanguage=\r\nEnError=0\r\n");
    EXPECT_EQ(Settings::load(file()).language, "");
    EXPECT_FALSE(Settings::load(file()).englishMessages);
    set("[Options]\r\nLanguage=Russian\r\n");
    EXPECT_EQ(Settings::load(file()).language, "Russian");
    EXPECT_TRUE(Settings::load(file()).englishMessages); // EnError still absent
}

TEST_F(StartLanguageTest, ForcedReplacesTheStoredKeys)
{
    set("[Options]\r\nLanguage=Deutsch\r\nEnError=1\r\n");
    setStartLanguage(StartLanguage{"Russian", true});
    EXPECT_EQ(Settings::load(file()).language, "Russian");
    EXPECT_FALSE(Settings::load(file()).englishMessages);
    setStartLanguage(StartLanguage{"English", true});
    EXPECT_TRUE(Settings::load(file()).englishMessages);
    // Another section keeps the stored message language.
    set("[Options]\r\nLanguage=English\r\nEnError=1\r\n");
    setStartLanguage(StartLanguage{"Deutsch", true});
    EXPECT_EQ(Settings::load(file()).language, "Deutsch");
    EXPECT_TRUE(Settings::load(file()).englishMessages);
}

TEST(BuiltInLanguage, EnglishInAnyLetterCase)
{
    EXPECT_TRUE(speaksBuiltInEnglish("English"));
    EXPECT_TRUE(speaksBuiltInEnglish("eNGLISH"));
    EXPECT_FALSE(speaksBuiltInEnglish("English2"));
    EXPECT_FALSE(speaksBuiltInEnglish("Russian"));
    EXPECT_FALSE(speaksBuiltInEnglish(""));
}
