// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file is edited by hand, so its reader meets any bytes. Every
// lookup must stay within its bounds, and a write must read back as written
// without disturbing the rest of the file.
//
// What the format can hold (a write of it must read back unchanged): names and
// text without CR or LF; a section name without "]"; a key without "=" that
// does not begin, after blanks, with ";" or "["; a text of at most 2047 bytes.
// Blanks (space, tab, vertical tab, 0x1A) around names are not part of them.
// Surrounding blanks and quotes of a text are kept (the writer quotes such a
// text). A file of any bytes, a byte order mark at its start included, keeps
// every byte but those of the key written.
#include "FuzzCheck.h"
#include "settings/SettingsFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using quorvit::settings::SettingsFile;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\x1A';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool holdsLineEnd(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool formatHolds(std::string_view section, std::string_view key, std::string_view text)
{
    key = trimmed(key);
    return !holdsLineEnd(section) && !holdsLineEnd(key) && !holdsLineEnd(text) &&
           section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos &&
           (key.empty() || (key.front() != ';' && key.front() != '['));
}

const fs::path &scratchFile()
{
    static const fs::path file = fuzzsupport::scratchDirectory("settings") / "quorvit.ini";
    return file;
}

// A key name that stands in the file, so that writes also replace values.
std::string keyOfLine(const std::string &content, std::size_t pick)
{
    std::vector<std::string> keys;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t eol = content.find_first_of("\r\n", pos);
        if (eol == std::string::npos)
            eol = content.size();
        const std::string_view line(content.data() + pos, eol - pos);
        if (const auto eq = line.find('='); eq != std::string_view::npos)
            keys.emplace_back(line.substr(0, eq));
        pos = eol + 1;
    }
    return keys.empty() ? std::string() : keys[pick % keys.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool existingNames = input.ConsumeBool();
    const std::size_t pick = input.ConsumeIntegral<std::uint8_t>();
    std::string section = input.ConsumeRandomLengthString(64);
    std::string key = input.ConsumeRandomLengthString(64);
    const std::string otherSection = input.ConsumeRandomLengthString(64);
    const std::string otherKey = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRandomLengthString(4096);
    const std::string content = input.ConsumeRemainingBytesAsString();

    const fs::path &path = scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    SettingsFile file(path, "./quorvit.ini");

    const std::vector<std::string> sectionsBefore = file.sectionNames();
    for (const std::string &name : sectionsBefore)
        FUZZ_CHECK(!holdsLineEnd(name));
    if (existingNames) {
        if (!sectionsBefore.empty())
            section = sectionsBefore[pick % sectionsBefore.size()];
        key = keyOfLine(content, pick);
    }

    // Lookups: bounded, and the typed forms agree with one another.
    const auto present = file.readTextIfPresent(section, key);
    FUZZ_CHECK(file.hasKey(section, key) == present.has_value());
    FUZZ_CHECK(!present || present->size() <= SettingsFile::kMaxValue);
    FUZZ_CHECK(file.readText(section, key, text).size() <= SettingsFile::kMaxValue);
    FUZZ_CHECK(file.readFlag(section, key, false) == (file.readInteger(section, key, 0) != 0));
    if (present)
        FUZZ_CHECK(file.readInteger(section, key, 7) == quorvit::settings::parseInteger(*present).value_or(7));

    // A name that cannot be the same as the written one keeps its value.
    const bool otherIsOther =
        trimmed(otherSection).size() != trimmed(section).size() || trimmed(otherKey).size() != trimmed(key).size();
    const auto otherBefore = file.readTextIfPresent(otherSection, otherKey);

    const bool holds = formatHolds(section, key, text);
    FUZZ_CHECK(!holds || SettingsFile::canStore(section, key, text));
    const auto error = file.writeText(section, key, text);
    if (!SettingsFile::canStore(section, key, text)) {
        FUZZ_CHECK(error.has_value() && *error == "Unable to write to ./quorvit.ini");
        FUZZ_CHECK(fuzzsupport::fileBytes(path) == content);
        return 0;
    }
    FUZZ_CHECK(!error.has_value());

    // The file and its lock file: the temporary one was renamed over it.
    FUZZ_CHECK(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()) == 2);

    if (holds && text.size() <= SettingsFile::kMaxValue)
        FUZZ_CHECK(file.readText(section, key, "default") == text);
    FUZZ_CHECK(file.readText(section, key, "default") == text.substr(0, SettingsFile::kMaxValue));
    if (otherIsOther)
        FUZZ_CHECK(file.readTextIfPresent(otherSection, otherKey) == otherBefore);

    std::vector<std::string> sectionsAfter = file.sectionNames();
    if (sectionsAfter.size() != sectionsBefore.size()) {
        FUZZ_CHECK(sectionsAfter.size() == sectionsBefore.size() + 1);
        FUZZ_CHECK(sectionsAfter.back() == trimmed(section));
        sectionsAfter.pop_back();
    }
    FUZZ_CHECK(sectionsAfter == sectionsBefore);

    // Writing the same text again changes no byte.
    const std::string once = fuzzsupport::fileBytes(path);
    FUZZ_CHECK(!file.writeText(section, key, text).has_value());
    FUZZ_CHECK(fuzzsupport::fileBytes(path) == once);
    return 0;
}
