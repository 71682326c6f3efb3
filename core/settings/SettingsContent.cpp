// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/SettingsContent.h"

#include "settings/SettingsFile.h"

#include <cstring>

namespace quorvit::settings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lower case of a Windows-1251 byte: Latin, the Russian alphabet, Ё and the
// other Cyrillic letters of the code page.
unsigned char foldCase(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x80: return 0x90; // Ђ
    case 0x81: return 0x83; // Ѓ
    case 0x8A: return 0x9A; // Љ
    case 0x8C: return 0x9C; // Њ
    case 0x8D: return 0x9D; // Ќ
    case 0x8E: return 0x9E; // Ћ
    case 0x8F: return 0x9F; // Џ
    case 0xA1: return 0xA2; // Ў
    case 0xA3: return 0xBC; // Ј
    case 0xA5: return 0xB4; // Ґ
    case 0xA8: return 0xB8; // Ё
    case 0xAA: return 0xBA; // Є
    case 0xAF: return 0xBF; // Ї
    case 0xB2: return 0xB3; // І
    case 0xBD: return 0xBE; // Ѕ
    default: return c;
    }
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// One line of the file, as offsets into its bytes.
struct Line {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::size_t begin = 0;      // first byte of the line
    std::size_t end = 0;        // first byte after the line end
    std::string_view name;      // section or key name, trimmed
    std::size_t valueBegin = 0; // key lines: the value's bytes, trimmed
    std::size_t valueEnd = 0;
};

// The line that starts at begin. A header runs to the last "]" of its line;
// a line that starts with ";" is no comment to a lookup that asks for that
// very name, as with the Windows profile functions.
Line lineAt(std::string_view all, std::size_t begin)
{
    Line line;
    line.begin = begin;
    std::size_t contentEnd = begin;
    while (contentEnd < all.size() && !isLineEnd(all[contentEnd]))
        ++contentEnd;
    line.end = contentEnd;
    if (line.end < all.size())
        line.end += (all[line.end] == '\r' && line.end + 1 < all.size() && all[line.end + 1] == '\n') ? 2 : 1;

    const std::string_view raw = all.substr(begin, contentEnd - begin);
    const std::string_view text = trimmedSettingsName(raw);
    if (text.empty())
        return line;
    if (text.front() == '[') {
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimmedSettingsName(text.substr(1, close - 1));
        }
        return line;
    }
    if (const std::size_t eq = raw.find('='); eq != std::string_view::npos) {
        line.kind = Line::Kind::Key;
        line.name = trimmedSettingsName(raw.substr(0, eq));
        const std::string_view value = trimmedSettingsName(raw.substr(eq + 1));
        line.valueBegin = value.empty() ? contentEnd : static_cast<std::size_t>(value.data() - all.data());
        line.valueEnd = line.valueBegin + value.size();
    }
    return line;
}

// The next section header at or after from. Headers are found through their
// "[", so that a large file without sections costs one pass of memchr.
std::optional<Line> nextHeader(std::string_view all, std::size_t from)
{
    while (from < all.size()) {
        const void *found = std::memchr(all.data() + from, '[', all.size() - from);
        if (!found)
            return std::nullopt;
        const auto bracket = static_cast<std::size_t>(static_cast<const char *>(found) - all.data());
        std::size_t start = bracket;
        while (start > 0 && isSettingsBlank(all[start - 1]))
            --start;
        if (start == 0 || isLineEnd(all[start - 1])) {
            Line line = lineAt(all, start);
            if (line.kind == Line::Kind::Section)
                return line;
        }
        from = bracket + 1;
    }
    return std::nullopt;
}

// Where a section stands: its header line, and the first byte of the next header (or the end).
struct SectionSpan {
    Line header;
    std::size_t end;
};

// Of sections with the same name the first is the one in force.
std::optional<SectionSpan> findSection(std::string_view all, std::string_view section)
{
    section = trimmedSettingsName(section);
    for (auto header = nextHeader(all, 0); header; header = nextHeader(all, header->end)) {
        if (!sameName(header->name, section))
            continue;
        const auto next = nextHeader(all, header->end);
        return SectionSpan{*header, next ? next->begin : all.size()};
    }
    return std::nullopt;
}

// Calls visit(line) for each key line of the section, in file order, until it returns false.
template <typename Visit> void forEachKey(std::string_view all, const SectionSpan &span, Visit visit)
{
    for (std::size_t pos = span.header.end; pos < span.end;) {
        const Line line = lineAt(all, pos);
        if (line.kind == Line::Kind::Key && !visit(line))
            return;
        pos = line.end;
    }
}

// The text of a value: without matching enclosing quotes, at most kMaxValue bytes.
std::string valueText(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, SettingsFile::kMaxValue));
}

} // namespace

bool isSettingsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\x1A';
}

std::string_view trimmedSettingsName(std::string_view s)
{
    while (!s.empty() && isSettingsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSettingsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

SettingsContent::SettingsContent(std::string bytes, State state) : m_bytes(std::move(bytes)), m_state(state)
{
    if (m_bytes.size() > SettingsFile::kMaxFileSize) {
        m_bytes.clear();
        m_state = State::TooLarge;
    }
    if (m_bytes.starts_with(kByteOrderMark)) {
        m_bytes.erase(0, kByteOrderMark.size());
        m_byteOrderMark = true;
    }
}

const SettingsContent::AskedSection &SettingsContent::section(std::string_view name) const
{
    name = trimmedSettingsName(name);
    for (const AskedSection &asked : m_asked) {
        if (sameName(asked.name, name))
            return asked;
    }
    AskedSection asked;
    asked.name = std::string(name);
    if (const auto span = findSection(m_bytes, name)) {
        asked.found = true;
        forEachKey(m_bytes, *span, [&](const Line &line) {
            asked.keys.push_back({static_cast<std::uint32_t>(line.begin),
                                  static_cast<std::uint32_t>(line.name.data() - m_bytes.data()),
                                  static_cast<std::uint32_t>(line.name.size())});
            return true;
        });
    }
    m_asked.push_back(std::move(asked));
    return m_asked.back();
}

std::optional<std::size_t> SettingsContent::keyLineBegin(std::string_view sectionName, std::string_view key) const
{
    key = trimmedSettingsName(key);
    for (const KeyLine &line : section(sectionName).keys) {
        if (line.nameLength == key.size() &&
            sameName(std::string_view(m_bytes).substr(line.nameBegin, line.nameLength), key))
            return line.lineBegin;
    }
    return std::nullopt;
}

std::optional<std::string> SettingsContent::readTextIfPresent(std::string_view section, std::string_view key) const
{
    const auto begin = keyLineBegin(section, key);
    if (!begin)
        return std::nullopt;
    const Line line = lineAt(m_bytes, *begin);
    return valueText(std::string_view(m_bytes).substr(line.valueBegin, line.valueEnd - line.valueBegin));
}

std::string SettingsContent::readText(std::string_view section, std::string_view key,
                                      std::string_view defaultText) const
{
    if (auto text = readTextIfPresent(section, key))
        return std::move(*text);
    return std::string(defaultText.substr(0, SettingsFile::kMaxValue));
}

std::int32_t SettingsContent::readInteger(std::string_view section, std::string_view key,
                                          std::int32_t defaultValue) const
{
    const auto text = readTextIfPresent(section, key);
    if (!text)
        return defaultValue;
    return parseInteger(*text).value_or(defaultValue);
}

bool SettingsContent::readFlag(std::string_view section, std::string_view key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool SettingsContent::hasKey(std::string_view section, std::string_view key) const
{
    return keyLineBegin(section, key).has_value();
}

std::vector<std::string> SettingsContent::sectionNames() const
{
    std::vector<std::string> names;
    for (auto header = nextHeader(m_bytes, 0); header; header = nextHeader(m_bytes, header->end))
        names.emplace_back(header->name);
    return names;
}

std::string SettingsContent::withValue(std::string_view section, std::string_view key,
                                       std::string_view storedValue) const
{
    section = trimmedSettingsName(section);
    key = trimmedSettingsName(key);
    std::string bytes = m_bytes;
    const std::string newLine = std::string(key) + "=" + std::string(storedValue) + "\r\n";
    // A new line goes after the last line; that one may lack its line end.
    const auto lineEndBefore = [&](std::size_t at) {
        return (at > 0 && at == bytes.size() && !isLineEnd(bytes.back())) ? std::string("\r\n") : std::string();
    };

    if (const auto span = findSection(m_bytes, section)) {
        std::optional<Line> existing;
        std::size_t afterLastKey = span->header.end;
        forEachKey(m_bytes, *span, [&](const Line &line) {
            if (!existing && sameName(line.name, key))
                existing = line;
            afterLastKey = line.end;
            return true;
        });
        if (existing)
            bytes.replace(existing->valueBegin, existing->valueEnd - existing->valueBegin, storedValue);
        else
            bytes.insert(afterLastKey, lineEndBefore(afterLastKey) + newLine);
    } else {
        bytes += lineEndBefore(bytes.size()) + "[" + std::string(section) + "]\r\n" + newLine;
    }
    if (m_byteOrderMark)
        bytes.insert(0, kByteOrderMark);
    return bytes;
}

} // namespace quorvit::settings
