// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "text/Messages.h"
#include "text/SourceEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::settings {

class SettingsFile;

// What the settings dialog shows and stores: keys of the section Options.
// Texts are Windows-1251.
struct SettingsDialogOptions {
    // The dialog offers "Russian" when Language is absent (or the start's
    // language, see StartLanguage.h); the start-up read (Settings::load) takes
    // an absent Language as empty instead.
    static constexpr const char *kDefaultLanguage = "Russian";

    std::string language = kDefaultLanguage;
    std::string url;
    std::string caption;
    std::string fileName;
    bool englishMessages = false;    // EnError
    std::optional<PhoneModel> model; // PhoneType 1, 2, 3; otherwise no model is selected
    // An unknown name reads as Auto, as at start-up.
    text::SourceEncoding sourceEncoding = text::SourceEncoding::Auto;
    // "virtual", "usb" or a library path typed into the file, kept as it is.
    std::string phone; // empty: none stored, the build's default applies

    // Reads Language, EnError, URL, Caption, FileName, PhoneType,
    // SourceEncoding and Phone.
    static SettingsDialogOptions load(const SettingsFile &file);

    // Writes Language, URL, Caption, FileName, EnError, PhoneType (only when a
    // model is selected), SourceEncoding and Phone, in this order. Stops at the
    // first write that fails and returns its error message; the keys before it
    // stay written.
    [[nodiscard]] std::optional<std::string> save(SettingsFile &file) const;
};

// The languages the dialog offers: the built-in Russian and English, then
// every other section name except exactly "Options" (an "options" in other
// letter case stays), in file order; a name offered already (in any letter
// case) comes once.
std::vector<std::string> languageChoices(const SettingsFile &file);

// The dialog's texts as typed (UTF-8), in the order they are stored.
struct TypedOptions {
    std::string_view language;
    std::string_view url;
    std::string_view caption;
    std::string_view fileName;
};

// The typed texts with checkSetting applied to each, in order: the first
// problem (UTF-8, message language) when one cannot be stored, otherwise the
// Windows-1251 texts set into options.
[[nodiscard]] std::optional<std::string> takeTypedOptions(MessageLanguage language, const TypedOptions &typed,
                                                          SettingsDialogOptions &options);

} // namespace quorvit::settings
