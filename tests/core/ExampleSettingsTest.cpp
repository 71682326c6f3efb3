// SPDX-License-Identifier: GPL-2.0-or-later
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

// Copied as it stands, the example changes no setting: not the phone
// library, not the manual, no default.
TEST(ExampleSettings, CopyChangesNothing)
{
    const SettingsFile example = exampleFile();
    const SettingsFile none(std::filesystem::path(QUORVIT_TEST_DATA) / "no-such-quorvit.ini");
    const Settings copied = Settings::load(example);
    const Settings defaults = Settings::load(none);
    EXPECT_EQ(copied.phone, defaults.phone);
    EXPECT_TRUE(copied.manual);
    EXPECT_EQ(copied.language, defaults.language);
    EXPECT_EQ(copied.englishMessages, defaults.englishMessages);
    EXPECT_EQ(copied.url, defaults.url);
    EXPECT_EQ(copied.caption, defaults.caption);
    EXPECT_EQ(copied.fileName, defaults.fileName);
    EXPECT_EQ(copied.textToHtml, defaults.textToHtml);
    EXPECT_EQ(copied.enableReset, defaults.enableReset);
    EXPECT_EQ(copied.confirmSetStep, defaults.confirmSetStep);
    EXPECT_EQ(copied.maxSize, defaults.maxSize);
    EXPECT_EQ(copied.defaultUrl, defaults.defaultUrl);
    EXPECT_EQ(copied.defaultCaption, defaults.defaultCaption);
    EXPECT_EQ(copied.phoneType, defaults.phoneType);
    EXPECT_EQ(copied.sourceEncoding, defaults.sourceEncoding);
    EXPECT_EQ(copied.sourceReplacement, defaults.sourceReplacement);
    EXPECT_EQ(example.sectionNames(), (std::vector<std::string>{"Options", "Russian", "English"}));
    // The keys are there, as comments, each with its default.
    for (const auto *key :
         {"Language", "EnError", "PhoneType", "Manual", "MaxSize", "Phone", "SourceEncoding", "ConfirmSetStep"})
        EXPECT_TRUE(example.hasKey("Options", std::string(";") + key)) << key;
    EXPECT_EQ(example.readText("Options", ";DefaultURL", ""), Settings::kBuiltInDefaultUrl);
}

// The example's English section is the built-in English, so that a
// translation made from it starts from what the program shows.
TEST(ExampleSettings, EnglishSectionIsTheBuiltInEnglish)
{
    const SettingsFile example = exampleFile();
    const SettingsFile none(std::filesystem::path(QUORVIT_TEST_DATA) / "no-such-quorvit.ini");
    for (const auto window : {CaptionWindow::Main, CaptionWindow::Settings, CaptionWindow::AutofillUrl,
                              CaptionWindow::AutofillCaption, CaptionWindow::Split}) {
        const auto &table = captionTable(window);
        const auto builtIn = readCaptions(none, "English", window);
        for (std::size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(builtIn[i].text, example.readText("English", table[i].key, "")) << table[i].key;
    }
    const InterfaceTexts english = InterfaceTexts::load(none, "english");
    EXPECT_EQ(InterfaceTexts::load(example, "English").startMessage, english.startMessage);
    const std::pair<const char *, const std::string *> texts[] = {
        {"ToEndOfPage", &english.toEndOfPage},    {"StartMessage", &english.startMessage},
        {"Message1", &english.entryAdded},        {"Message2", &english.nothingEntered},
        {"Message3", &english.noSuchFile},        {"Message4", &english.filesGenerated},
        {"Message5", &english.nothingToGenerate}, {"Message6", &english.entryRemoved},
        {"Message7", &english.resetDone},         {"Message8", &english.fileSplit}};
    for (const auto &[key, text] : texts)
        EXPECT_EQ(*text, example.readText("English", key, "")) << key;
}
