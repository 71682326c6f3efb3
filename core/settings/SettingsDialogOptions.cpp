// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/SettingsDialogOptions.h"

#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/StartLanguage.h"
#include "settings/StorableText.h"

#include <algorithm>
#include <cctype>

namespace quorvit::settings {

namespace {
constexpr std::string_view kOptions = "Options";
}

SettingsDialogOptions SettingsDialogOptions::load(const SettingsFile &settingsFile)
{
    const SettingsContent file = settingsFile.read();
    SettingsDialogOptions options;
    const std::optional<StartLanguage> &start = startLanguage();
    options.language = file.readText(kOptions, "Language", start ? start->language : kDefaultLanguage);
    options.englishMessages = file.readFlag(kOptions, "EnError", start && speaksBuiltInEnglish(start->language));
    // The texts the main window uses, built-in defaults included: an OK with
    // nothing touched must not store an empty URL the user never chose.
    const Settings inForce = Settings::load(file);
    options.url = inForce.url;
    options.caption = inForce.caption;
    options.fileName = inForce.fileName;
    options.model = modelFromPhoneType(file.readInteger(kOptions, "PhoneType", 1));
    options.sourceEncoding =
        text::encodingFromName(file.readText(kOptions, "SourceEncoding", "auto")).value_or(text::SourceEncoding::Auto);
    options.phone = file.readText(kOptions, "Phone", "");
    return options;
}

std::optional<std::string> SettingsDialogOptions::save(SettingsFile &file) const
{
    if (auto failed = file.writeText(kOptions, "Language", language))
        return failed;
    if (auto failed = file.writeText(kOptions, "URL", url))
        return failed;
    if (auto failed = file.writeText(kOptions, "Caption", caption))
        return failed;
    if (auto failed = file.writeText(kOptions, "FileName", fileName))
        return failed;
    if (auto failed = file.writeFlag(kOptions, "EnError", englishMessages))
        return failed;
    if (model) {
        if (auto failed = file.writeInteger(kOptions, "PhoneType", phoneTypeOf(*model)))
            return failed;
    }
    if (auto failed = file.writeText(kOptions, "SourceEncoding", std::string(text::encodingName(sourceEncoding))))
        return failed;
    return file.writeText(kOptions, "Phone", phone);
}

std::vector<std::string> languageChoices(const SettingsFile &file)
{
    std::vector<std::string> choices{std::string(kRussian), std::string(kEnglish)};
    const auto offered = [&](const std::string &name) {
        return std::any_of(choices.begin(), choices.end(), [&](const std::string &choice) {
            return std::equal(choice.begin(), choice.end(), name.begin(), name.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            });
        });
    };
    for (std::string &section : file.sectionNames()) {
        if (section != kOptions && !offered(section))
            choices.push_back(std::move(section));
    }
    return choices;
}

std::optional<std::string> takeTypedOptions(MessageLanguage language, const TypedOptions &typed,
                                            SettingsDialogOptions &options)
{
    struct Field {
        std::string_view key;
        std::string_view typed;
        std::string *target;
    };
    const Field fields[] = {{"Language", typed.language, &options.language},
                            {"URL", typed.url, &options.url},
                            {"Caption", typed.caption, &options.caption},
                            {"FileName", typed.fileName, &options.fileName}};
    // Nothing is taken unless everything can be.
    std::string converted[4];
    for (std::size_t i = 0; i < 4; ++i) {
        SettingCheck check = checkSetting(language, kOptions, fields[i].key, fields[i].typed);
        if (!check.setting)
            return std::move(check.problem);
        converted[i] = std::move(check.setting->value);
    }
    for (std::size_t i = 0; i < 4; ++i)
        *fields[i].target = std::move(converted[i]);
    return std::nullopt;
}

} // namespace quorvit::settings
