// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::settings {

// The settings file as one read found it. Every lookup of one operation (the
// set-up, a window's captions) goes to one content, so that a large file is
// read once, not once per key. No table of lines is kept: a section asked for
// is found by a scan, and only the key lines of the sections asked for are
// noted (12 bytes each). A content belongs to one thread.
class SettingsContent {
  public:
    enum class State {
        Missing,    // no file: every lookup gives its default
        Read,       // a regular file, read whole
        NotRegular, // a folder, a FIFO, a device: read as empty, never opened for reading
        Unreadable, // a regular file that could not be read
        TooLarge,   // larger than SettingsFile::kMaxFileSize: read as empty
    };

    SettingsContent() = default;
    // bytes: the file as it stands; a UTF-8 byte order mark at its start is
    // no part of the first line.
    explicit SettingsContent(std::string bytes, State state = State::Read);

    State state() const { return m_state; }
    bool hasByteOrderMark() const { return m_byteOrderMark; }

    std::string readText(std::string_view section, std::string_view key, std::string_view defaultText) const;
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    bool readFlag(std::string_view section, std::string_view key, bool defaultValue) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> sectionNames() const;
    std::optional<std::string> readTextIfPresent(std::string_view section, std::string_view key) const;

    // The whole file after storing storedValue under the key: the value of an
    // existing key replaced in place, a new key after the last key of its
    // section, a new section at the end. Every other byte stays, the byte
    // order mark included.
    std::string withValue(std::string_view section, std::string_view key, std::string_view storedValue) const;

  private:
    struct KeyLine {
        std::uint32_t lineBegin;
        std::uint32_t nameBegin;
        std::uint32_t nameLength;
    };
    struct AskedSection {
        std::string name;
        bool found = false;
        std::vector<KeyLine> keys; // in file order
    };
    const AskedSection &section(std::string_view name) const;
    std::optional<std::size_t> keyLineBegin(std::string_view section, std::string_view key) const;

    mutable std::vector<AskedSection> m_asked;
    std::string m_bytes; // without the byte order mark
    State m_state = State::Missing;
    bool m_byteOrderMark = false;
};

// Blanks that surround names and values: space, tab, vertical tab and 0x1A.
bool isSettingsBlank(char c);
std::string_view trimmedSettingsName(std::string_view s);

} // namespace quorvit::settings
