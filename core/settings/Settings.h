#pragma once

#include "settings/Messages.h"

#include <cstdint>
#include <string>

namespace quorvit {

class SettingsFile;

// The values of the section Options, read by the main window's set-up.
struct Settings {
    std::string URL = "http://";
    std::string Caption;
    std::string FileName;
    bool TextToHTML = false;
    bool EnableReset = false;
    bool Manual = true;
    std::int32_t MaxSize = 65000;
    std::string DefaultURL = kBuiltInDefaultUrl;
    std::string DefaultCaption = "Text %s";
    std::string Language;
    bool EnError = false;
    std::int32_t PhoneType = 1;

    static constexpr const char *kBuiltInDefaultUrl = "http://texts.example.com/%s";

    // Reads the twelve keys of Options in their order, with defaults and the
    // MaxSize clamping.
    static Settings load(const SettingsFile &file);

    MessageLanguage messageLanguage() const { return EnError ? MessageLanguage::English : MessageLanguage::Russian; }
};

// 10000..65000 as it stands; anything else becomes 65000.
std::int32_t clampMaxSize(std::int32_t value);

} // namespace quorvit
