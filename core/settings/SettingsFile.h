#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::settings {

// The settings file: an INI file of Windows-1251 bytes. Every lookup reads the
// file's current content; nothing is cached. Section and key names match
// without regard to letter case (Latin and Cyrillic). A write changes only the
// bytes of the key it writes and replaces the file atomically.
class SettingsFile {
public:
    // path: where the file is; displayName: how messages name it.
    explicit SettingsFile(std::filesystem::path path = "quorvit.ini", std::string displayName = "./quorvit.ini");

    std::string readText(std::string_view section, std::string_view key, std::string_view defaultText) const;
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    bool readFlag(std::string_view section, std::string_view key, bool defaultValue) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> sectionNames() const;
    // The stored text when the key exists (an empty value included), in one read.
    std::optional<std::string> readTextIfPresent(std::string_view section, std::string_view key) const;

    // Each returns the error message ("Unable to write to ./quorvit.ini") when
    // the write failed, nothing on success. A failed write leaves the old file.
    [[nodiscard]] std::optional<std::string> writeText(std::string_view section, std::string_view key, std::string_view text);
    [[nodiscard]] std::optional<std::string> writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    [[nodiscard]] std::optional<std::string> writeFlag(std::string_view section, std::string_view key, bool value);

    const std::filesystem::path &path() const { return m_path; }
    const std::string &displayName() const { return m_displayName; }

    // Whether a write of these names and text could be read back: no line
    // ends anywhere, no "=" in the key, no "]" in the section, and a key that
    // does not begin like a comment or a section header.
    static bool canStore(std::string_view section, std::string_view key, std::string_view text);

    // A text value is returned with at most this many bytes.
    static constexpr std::size_t kMaxValue = 2047;

private:
    std::filesystem::path m_path;
    std::string m_displayName;
};

// Integer syntax of the settings file: leading blanks, an optional sign, then
// decimal digits or hexadecimal after "$", "x", "X", "0x", "0X"; nothing may
// follow, and the value must fit a signed 32-bit integer.
std::optional<std::int32_t> parseInteger(std::string_view text);

} // namespace quorvit::settings
