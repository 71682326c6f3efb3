#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quorvit;

namespace {

SettingsFile exampleFile()
{
    return SettingsFile(std::filesystem::path(QUORVIT_TEST_DATA) / ".." / ".." / "examples" / "quorvit.ini");
}

} // namespace

// The shipped example must translate every text a window looks up, or an
// English user would meet Russian captions.
TEST(ExampleSettings, EnglishSectionHoldsEveryKey)
{
    const SettingsFile file = exampleFile();
    std::vector<std::string_view> keys = {"ToEndOfPage", captions::kStartMessageKey, "Message1", "Message2",
                                          "Message3",    "Message4",                 "Message5", "Message6",
                                          "Message7",    "Message8"};
    for (const auto *table : {&captions::mainWindow(), &captions::settingsDialog(), &captions::autofillDialogs(),
                              &captions::splitDialog()})
        for (const auto &entry : *table)
            keys.push_back(entry.key);
    keys.push_back(captions::partSizeStart().key);
    keys.push_back(captions::partSizeEnd().key);
    for (const auto key : keys) {
        EXPECT_TRUE(file.KeyExists("English", key)) << key;
        EXPECT_FALSE(file.ReadText("English", key, "").empty()) << key;
    }
}

TEST(ExampleSettings, OptionsChooseEnglishThroughout)
{
    const SettingsFile file = exampleFile();
    const Settings settings = Settings::load(file);
    EXPECT_EQ(settings.Language, "English");
    EXPECT_TRUE(settings.EnError);
    EXPECT_EQ(settings.PhoneType, 2);
    EXPECT_EQ(settings.DefaultURL, "http://texts.example.com/%s");
    EXPECT_EQ(InterfaceTexts::load(file, settings.Language).Message4, "Files generated!");
    EXPECT_EQ(file.SectionNames(), (std::vector<std::string>{"Options", "Russian", "English"}));
}
