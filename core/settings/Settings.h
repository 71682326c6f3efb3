// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "text/Messages.h"
#include "text/SourceEncoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvit::settings {

class SettingsContent;
class SettingsFile;

// The values of the section Options that the program works with. Texts are
// Windows-1251.
struct Settings {
    std::string url = "http://";
    std::string caption;
    std::string fileName;
    bool textToHtml = false;
    bool enableReset = false;
    bool manual = true;
    // A set step asks before it uploads to a connected phone; the question's
    // "don't ask again" stores 0.
    bool confirmSetStep = true;
    std::int32_t maxSize = 65000;
    std::string defaultUrl = kBuiltInDefaultUrl;
    std::string defaultCaption = "Text %s";
    // Names the language section; empty at start-up, which names no section
    // of an ordinary file, so every interface text keeps its built-in form.
    std::string language;
    bool englishMessages = false; // EnError
    std::int32_t phoneType = 1;
    // How source texts are read: "auto" detects each one's encoding.
    text::SourceEncoding sourceEncoding = text::SourceEncoding::Auto;
    // Written for a character of a source that Windows-1251 cannot hold;
    // empty: such a source is refused.
    std::string sourceReplacement;
    // The phone access library: "virtual", "usb" or a library file
    // (phone::PhoneChoice); empty where quorvit.ini names none, which the
    // phone link takes as the one the build chose.
    std::string phone;

    static constexpr const char *kBuiltInDefaultUrl = "http://texts.example.com/%s";

    // Reads the keys of Options in their order, with defaults and the MaxSize
    // clamping; an encoding name it does not know counts as "auto".
    static Settings load(const SettingsFile &file);
    static Settings load(const SettingsContent &file);

    MessageLanguage messageLanguage() const
    {
        return englishMessages ? MessageLanguage::English : MessageLanguage::Russian;
    }
    // The model PhoneType names, if it names one.
    std::optional<PhoneModel> storedModel() const { return modelFromPhoneType(phoneType); }
    // The model to work with: the one PhoneType names, else the C350.
    PhoneModel phoneModel() const { return storedModel().value_or(PhoneModel::C350); }
    // The byte written for a character Windows-1251 cannot hold, if any.
    std::optional<char> replacement() const
    {
        return sourceReplacement.empty() ? std::nullopt : std::optional<char>(sourceReplacement.front());
    }
};

// 10000..65000 as it stands; anything else becomes 65000.
std::int32_t clampMaxSize(std::int32_t value);

} // namespace quorvit::settings
