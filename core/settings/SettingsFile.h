// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "settings/SettingsContent.h"
#include "text/Messages.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::settings {

// The settings file: an INI file of Windows-1251 bytes. Every lookup reads the
// file's current content; nothing is cached. An operation of several lookups
// reads once through read(). Section and key names match without regard to
// letter case (Latin and Cyrillic).
//
// Only a regular file of at most kMaxFileSize bytes is read; anything else
// (a FIFO, a device, a folder, a larger file) reads as empty and refuses
// writes. Opening never blocks.
//
// A write is one locked step: read, change, write, under an advisory lock on
// ".<name>.lock" beside the file, which is never renamed, so that concurrent
// writers (the window, the command line) all keep their changes. It changes
// only the bytes of the key it writes. It replaces the file atomically
// (temporary file, fsync, rename) where the folder allows it and the file's
// owner and group can be kept; otherwise it rewrites the file in place. Mode,
// owner and group stay as they were. A file the user may not write is
// refused. A symbolic link stays: the write goes to the file it names, which
// is created where its folder exists.
class SettingsFile {
  public:
    // path: where the file is; displayName: how messages name it.
    explicit SettingsFile(std::filesystem::path path = "quorvit.ini", std::string displayName = "./quorvit.ini");

    // The file's content, read once.
    SettingsContent read() const;
    // What the user must be told before the file's values are used: that it
    // is too large to be read (Windows-1251, in the message language).
    // Nothing for a file that reads normally or is missing.
    std::optional<std::string> readProblem(MessageLanguage language) const;

    std::string readText(std::string_view section, std::string_view key, std::string_view defaultText) const;
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    bool readFlag(std::string_view section, std::string_view key, bool defaultValue) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> sectionNames() const;
    // The stored text when the key exists (an empty value included), in one read.
    std::optional<std::string> readTextIfPresent(std::string_view section, std::string_view key) const;

    // Each returns the error message ("Unable to write to ./quorvit.ini") when
    // the write failed, nothing on success. A failed write leaves the old file.
    [[nodiscard]] std::optional<std::string> writeText(std::string_view section, std::string_view key,
                                                       std::string_view text);
    [[nodiscard]] std::optional<std::string> writeInteger(std::string_view section, std::string_view key,
                                                          std::int32_t value);
    [[nodiscard]] std::optional<std::string> writeFlag(std::string_view section, std::string_view key, bool value);

    const std::filesystem::path &path() const { return m_path; }
    const std::string &displayName() const { return m_displayName; }

    // Whether a write of these names and text could be read back: no line
    // ends anywhere, no "=" in the key, no "]" in the section, and a key that
    // does not begin like a comment or a section header.
    static bool canStore(std::string_view section, std::string_view key, std::string_view text);

    // A text value is returned with at most this many bytes.
    static constexpr std::size_t kMaxValue = 2047;
    // A larger file is not read.
    static constexpr std::uint64_t kMaxFileSize = 16 * 1024 * 1024;

  private:
    std::filesystem::path m_path;
    std::string m_displayName;
};

// Integer syntax of the settings file: leading blanks, an optional sign, then
// decimal digits or hexadecimal after "$", "x", "X", "0x", "0X"; nothing may
// follow, and the value must fit a signed 32-bit integer.
std::optional<std::int32_t> parseInteger(std::string_view text);

} // namespace quorvit::settings
