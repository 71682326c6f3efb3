#include "SettingsFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvit::settings {

namespace {

namespace fs = std::filesystem;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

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

// One line of the file, as offsets into its bytes.
struct Line {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::size_t begin = 0;      // first byte of the line
    std::size_t contentEnd = 0; // first byte of the line end (or of the file's end)
    std::size_t end = 0;        // first byte after the line end
    std::string_view name;      // section or key name, trimmed
    std::size_t valueBegin = 0; // key lines: the value's bytes, trimmed
    std::size_t valueEnd = 0;
};

std::vector<Line> parseLines(const std::string &bytes)
{
    std::vector<Line> lines;
    const std::string_view all(bytes);
    std::size_t pos = 0;
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        std::size_t eol = all.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos) {
            line.contentEnd = line.end = all.size();
        } else {
            line.contentEnd = eol;
            line.end = (all[eol] == '\r' && eol + 1 < all.size() && all[eol + 1] == '\n') ? eol + 2 : eol + 1;
        }
        pos = line.end;

        const std::string_view raw = all.substr(line.begin, line.contentEnd - line.begin);
        const std::string_view text = trimmed(raw);
        if (text.empty() || text.front() == ';') {
            // blank or comment
        } else if (text.front() == '[') {
            const std::size_t close = text.find(']');
            if (close != std::string_view::npos) {
                line.kind = Line::Kind::Section;
                line.name = trimmed(text.substr(1, close - 1));
            }
        } else if (const std::size_t eq = raw.find('='); eq != std::string_view::npos) {
            line.kind = Line::Kind::Key;
            line.name = trimmed(raw.substr(0, eq));
            const std::string_view value = trimmed(raw.substr(eq + 1));
            line.valueBegin = value.empty() ? line.contentEnd
                                            : static_cast<std::size_t>(value.data() - all.data());
            line.valueEnd = line.valueBegin + value.size();
        }
        lines.push_back(line);
    }
    return lines;
}

enum class ReadResult { Read, Missing, Failed };

// The whole file into bytes. Anything but a readable regular file is a failure.
ReadResult readFile(const fs::path &path, std::string &bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok ? ReadResult::Read : ReadResult::Failed;
}

// The whole file, or an empty text when it is missing or cannot be read.
std::string readAll(const fs::path &path)
{
    std::string bytes;
    readFile(path, bytes);
    return bytes;
}

// Where a section's lines stand: the index of its header, and one past its last line.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

// Of sections with the same name the first is the one in force.
std::optional<SectionRange> findSection(const std::vector<Line> &lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || !sameName(lines[i].name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::Kind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

const Line *findKey(const std::vector<Line> &lines, std::string_view section, std::string_view key)
{
    const auto range = findSection(lines, trimmed(section));
    if (!range)
        return nullptr;
    key = trimmed(key);
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (lines[i].kind == Line::Kind::Key && sameName(lines[i].name, key))
            return &lines[i];
    }
    return nullptr;
}

// The text of a value: without matching enclosing quotes, at most kMaxValue bytes.
std::string valueText(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, SettingsFile::kMaxValue));
}

bool holdsLineEnd(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The form in which a value is stored so that it reads back unchanged: bare
// where it can be, in double quotes where trimming or unquoting would alter it.
std::string storedValue(std::string_view text)
{
    const bool needsQuotes =
        !text.empty() && (isBlank(text.front()) || isBlank(text.back()) ||
                          (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()));
    if (!needsQuotes)
        return std::string(text);
    return '"' + std::string(text) + '"';
}

bool writeAllFd(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary files of the settings file are named ".<name>.<digits>.tmp".
bool isTemporaryOf(const std::string &candidate, const std::string &name)
{
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".tmp";
    if (candidate.size() <= prefix.size() + suffix.size() || !candidate.starts_with(prefix) ||
        !candidate.ends_with(suffix))
        return false;
    for (std::size_t i = prefix.size(); i < candidate.size() - suffix.size(); ++i) {
        if (candidate[i] < '0' || candidate[i] > '9')
            return false;
    }
    return true;
}

// Removes the temporary files that writers killed halfway left behind. A live
// writer holds a lock on its temporary file, so only orphans are unlocked.
void removeOrphans(const fs::path &dir, const std::string &name)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (!isTemporaryOf(candidate.filename().string(), name))
            continue;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(candidate.c_str());
        ::close(fd);
    }
}

// Replaces target by a file holding bytes: a temporary file beside it, synced,
// then renamed over it, so that the old file stays whole until the new one is.
bool replaceFile(const fs::path &target, const std::string &bytes)
{
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return false;

    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937 rng(seed());
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = dir / ("." + target.filename().string() + "." + std::to_string(rng() % 1000000u) + ".tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // Held until the rename: marks the file as in use for removeOrphans.
    (void)::flock(fd, LOCK_EX);

    bool ok = writeAllFd(fd, bytes);
    if (ok && existed) {
        // Keep the old file's permissions and, where allowed, its owner.
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            (void)!::fchown(fd, old.st_uid, old.st_gid);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    ::close(fd); // the data is synced; closing cannot lose it now
    if (!ok)
        return false;
    removeOrphans(dir, target.filename().string());
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool digitValue(char c, bool hex, unsigned &out)
{
    if (c >= '0' && c <= '9') {
        out = static_cast<unsigned>(c - '0');
        return true;
    }
    if (hex && c >= 'a' && c <= 'f') {
        out = static_cast<unsigned>(c - 'a' + 10);
        return true;
    }
    if (hex && c >= 'A' && c <= 'F') {
        out = static_cast<unsigned>(c - 'A' + 10);
        return true;
    }
    return false;
}

} // namespace

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    const std::uint64_t base = hex ? 16 : 10;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (!digitValue(c, hex, digit))
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

SettingsFile::SettingsFile(std::filesystem::path path, std::string displayName)
    : m_path(std::move(path)), m_displayName(std::move(displayName))
{
}

std::optional<std::string> SettingsFile::readTextIfPresent(std::string_view section, std::string_view key) const
{
    const std::string bytes = readAll(m_path);
    const auto lines = parseLines(bytes);
    const Line *line = findKey(lines, section, key);
    if (!line)
        return std::nullopt;
    return valueText(std::string_view(bytes).substr(line->valueBegin, line->valueEnd - line->valueBegin));
}

std::string SettingsFile::readText(std::string_view section, std::string_view key, std::string_view defaultText) const
{
    if (auto text = readTextIfPresent(section, key))
        return std::move(*text);
    return std::string(defaultText.substr(0, kMaxValue));
}

std::int32_t SettingsFile::readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    const auto text = readTextIfPresent(section, key);
    if (!text)
        return defaultValue;
    return parseInteger(*text).value_or(defaultValue);
}

bool SettingsFile::readFlag(std::string_view section, std::string_view key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool SettingsFile::hasKey(std::string_view section, std::string_view key) const
{
    return readTextIfPresent(section, key).has_value();
}

std::vector<std::string> SettingsFile::sectionNames() const
{
    const std::string bytes = readAll(m_path);
    std::vector<std::string> names;
    for (const Line &line : parseLines(bytes)) {
        if (line.kind == Line::Kind::Section)
            names.emplace_back(line.name);
    }
    return names;
}

bool SettingsFile::canStore(std::string_view section, std::string_view key, std::string_view text)
{
    section = trimmed(section);
    key = trimmed(key);
    if (holdsLineEnd(section) || holdsLineEnd(key) || holdsLineEnd(text))
        return false;
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
        return false;
    // A key line that begins like a comment or a section header would not read back as a key.
    if (!key.empty() && (key.front() == ';' || key.front() == '['))
        return false;
    return true;
}

std::optional<std::string> SettingsFile::writeText(std::string_view section, std::string_view key, std::string_view text)
{
    const std::string failure = "Unable to write to " + m_displayName;
    if (!canStore(section, key, text))
        return failure;
    section = trimmed(section);
    key = trimmed(key);

    // Write through a symbolic link to the file it names.
    fs::path target = m_path;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (ec)
            return failure;
        target = resolved;
    }

    std::string bytes;
    if (readFile(target, bytes) == ReadResult::Failed)
        return failure;

    const auto lines = parseLines(bytes);
    const std::string value = storedValue(text);
    const std::string newLine = std::string(key) + "=" + value + "\r\n";
    // A new line goes after the last line; that one may lack its line end.
    const auto lineEndBefore = [&](std::size_t at) {
        return (at > 0 && at == bytes.size() && bytes.back() != '\n' && bytes.back() != '\r') ? std::string("\r\n")
                                                                                             : std::string();
    };

    if (const auto range = findSection(lines, section)) {
        const Line *existing = nullptr;
        std::size_t lastKey = range->header;
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
            if (lines[i].kind != Line::Kind::Key)
                continue;
            if (!existing && sameName(lines[i].name, key))
                existing = &lines[i];
            lastKey = i;
        }
        if (existing) {
            bytes.replace(existing->valueBegin, existing->valueEnd - existing->valueBegin, value);
        } else {
            const std::size_t at = lines[lastKey].end;
            bytes.insert(at, lineEndBefore(at) + newLine);
        }
    } else {
        bytes += lineEndBefore(bytes.size()) + "[" + std::string(section) + "]\r\n" + newLine;
    }

    if (!replaceFile(target, bytes))
        return failure;
    return std::nullopt;
}

std::optional<std::string> SettingsFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    return writeText(section, key, std::to_string(value));
}

std::optional<std::string> SettingsFile::writeFlag(std::string_view section, std::string_view key, bool value)
{
    return writeText(section, key, value ? "1" : "0");
}

} // namespace quorvit::settings
