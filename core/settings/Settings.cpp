// SPDX-License-Identifier: GPL-2.0-or-later
#include "Settings.h"

#include "SettingsFile.h"
#include "StartLanguage.h"

namespace quorvit::settings {

std::int32_t clampMaxSize(std::int32_t value)
{
    // Below the lower bound falls back to the largest size, not to the bound.
    if (value > 65000 || value < 10000)
        return 65000;
    return value;
}

Settings Settings::load(const SettingsFile &file)
{
    return load(file.read());
}

Settings Settings::load(const SettingsContent &file)
{
    Settings s;
    s.url = file.readText("Options", "URL", "http://");
    s.caption = file.readText("Options", "Caption", "");
    s.fileName = file.readText("Options", "FileName", "");
    s.textToHtml = file.readFlag("Options", "TextToHTML", false);
    s.enableReset = file.readFlag("Options", "EnableReset", false);
    s.manual = file.readFlag("Options", "Manual", true);
    s.confirmSetStep = file.readFlag("Options", "ConfirmSetStep", true);
    s.maxSize = clampMaxSize(file.readInteger("Options", "MaxSize", 65000));
    s.defaultUrl = file.readText("Options", "DefaultURL", kBuiltInDefaultUrl);
    s.defaultCaption = file.readText("Options", "DefaultCaption", "Text %s");
    const std::optional<StartLanguage> &start = startLanguage();
    const bool startsEnglish = start && speaksBuiltInEnglish(start->language);
    s.language = file.readText("Options", "Language", start ? start->language : "");
    s.englishMessages = file.readFlag("Options", "EnError", startsEnglish);
    if (start && start->forced) {
        s.language = start->language;
        if (startsEnglish || start->language == kRussian)
            s.englishMessages = startsEnglish;
    }
    s.phoneType = file.readInteger("Options", "PhoneType", 1);
    s.sourceEncoding =
        text::encodingFromName(file.readText("Options", "SourceEncoding", "auto")).value_or(s.sourceEncoding);
    s.sourceReplacement = file.readText("Options", "SourceReplacement", "");
    s.phone = file.readText("Options", "Phone", "");
    return s;
}

} // namespace quorvit::settings
