// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvit::settings {

class SettingsContent;
class SettingsFile;

// The texts of the language section that the program reports or writes,
// beyond the captions of its windows. All Windows-1251; each named after
// what it says, with its key in the language section.
struct InterfaceTexts {
    std::string toEndOfPage;       // ToEndOfPage: the link at the top of a page
    std::string startMessage;      // StartMessage: shown when the main window is set up
    std::string entryAdded;        // Message1
    std::string nothingEntered;    // Message2: an Add with an empty field
    std::string noSuchFile;        // Message3: Add File with a name of no plain file
    std::string filesGenerated;    // Message4: one entry of a generation done
    std::string nothingToGenerate; // Message5: row 0 of the file list is empty
    std::string entryRemoved;      // Message6
    std::string resetDone;         // Message7
    std::string fileSplit;         // Message8

    // The built-in Russian texts.
    InterfaceTexts();
    // The built-in English texts.
    static InterfaceTexts english();

    // Reads each text from the language section, with the built-in English
    // text as default for the language English and the Russian one for any
    // other.
    static InterfaceTexts load(const SettingsFile &file, std::string_view language);

    // The language the interface speaks, which the texts that are not the
    // language section's own follow (file filters, Qt's dialogs and
    // buttons): Russian while the start message is written in Cyrillic, as
    // the built-in one is; English for any other language section.
    MessageLanguage language() const;
};

// The two lookup rules on the language section.
// Read with default: the stored text, or the built-in text when the key is absent.
std::string readWithDefault(const SettingsContent &file, std::string_view language, std::string_view key,
                            std::string_view builtIn);
// Read if present: the stored text only when the key exists (an empty value included).
std::optional<std::string> readIfPresent(const SettingsContent &file, std::string_view language, std::string_view key);
// The same on the file as it stands now: one read per lookup.
std::string readWithDefault(const SettingsFile &file, std::string_view language, std::string_view key,
                            std::string_view builtIn);
std::optional<std::string> readIfPresent(const SettingsFile &file, std::string_view language, std::string_view key);

} // namespace quorvit::settings
