#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvit {

class SettingsFile;

// The texts of the language section that the program uses beyond captions.
// All Windows-1251.
struct InterfaceTexts {
    std::string ToEndOfPage;
    std::string Message1, Message2, Message3, Message4, Message5, Message6, Message7, Message8;

    // The built-in (Russian) texts.
    InterfaceTexts();

    // Reads each text with its built-in default from the language section.
    static InterfaceTexts load(const SettingsFile &file, std::string_view language);
};

// The two lookup rules on the language section.
// Read with default: the stored text, or the built-in text when the key is absent.
std::string readWithDefault(const SettingsFile &file, std::string_view language, std::string_view key,
                            std::string_view builtIn);
// Read if present: the stored text only when the key exists (an empty value included).
std::optional<std::string> readIfPresent(const SettingsFile &file, std::string_view language, std::string_view key);

} // namespace quorvit
