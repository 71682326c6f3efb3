#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quorvit;
using namespace quorvit::settings;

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
    std::vector<std::string_view> keys = {"ToEndOfPage", "StartMessage", "Message1", "Message2", "Message3",
                                          "Message4",    "Message5",     "Message6", "Message7", "Message8"};
    for (const auto window : {CaptionWindow::Main, CaptionWindow::Settings, CaptionWindow::AutofillUrl,
                              CaptionWindow::AutofillCaption, CaptionWindow::Split})
        for (const auto &caption : captionTable(window))
            keys.push_back(caption.key);
    for (const auto key : keys) {
        EXPECT_TRUE(file.hasKey("English", key)) << key;
        EXPECT_FALSE(file.readText("English", key, "").empty()) << key;
    }
}

TEST(ExampleSettings, OptionsChooseEnglishThroughout)
{
    const SettingsFile file = exampleFile();
    const Settings settings = Settings::load(file);
    EXPECT_EQ(settings.language, "English");
    EXPECT_TRUE(settings.englishMessages);
    EXPECT_EQ(settings.phoneType, 2);
    EXPECT_EQ(settings.defaultUrl, "http://texts.example.com/%s");
    EXPECT_EQ(InterfaceTexts::load(file, settings.language).filesGenerated, "Files generated!");
    EXPECT_EQ(file.sectionNames(), (std::vector<std::string>{"Options", "Russian", "English"}));
}
