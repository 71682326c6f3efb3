// SPDX-License-Identifier: GPL-2.0-or-later
#include "reading/ReadingPosition.h"

#include "OutputFile.h"
#include "WorkFolders.h"
#include "entries/EntryLists.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace quorvit::reading {

namespace fs = std::filesystem;

namespace {

std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> readSmall(const fs::path &path, std::error_code &ec)
{
    ec.clear();
    const auto state = fs::status(path, ec);
    if (state.type() == fs::file_type::not_found) {
        ec.clear();
        return std::nullopt;
    }
    if (ec)
        return std::nullopt;
    if (state.type() != fs::file_type::regular) {
        ec = std::make_error_code(state.type() == fs::file_type::directory ? std::errc::is_a_directory
                                                                           : std::errc::invalid_seek);
        return std::nullopt;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ec = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
        return std::nullopt;
    }
    // A position is a few dozen bytes; a large file is no progress file.
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        ec = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

std::int64_t ReadingPosition::partsIn(std::int64_t folder) const
{
    if (folder < 1 || folder > sets)
        return 0;
    const std::int64_t before = (folder - 1) * EntryLists::kRows;
    return std::min<std::int64_t>(EntryLists::kRows, parts - before);
}

std::string progressPath(const std::string &base)
{
    return std::string(kTempFolder) + "/" + base + "/" + kPositionFileName;
}

std::string folderPath(const std::string &base, std::int64_t folder)
{
    return bookFolder(base) + "/" + std::to_string(folder);
}

std::string partPath(const std::string &base, std::int64_t folder, std::int64_t part)
{
    return folderPath(base, folder) + "/part" + std::to_string(part) + ".htm";
}

bool isBookName(std::string_view base)
{
    if (base.find_first_not_of(" \t") == std::string_view::npos || base == "." || base == "..")
        return false;
    // A dot only where the split keeps one: a name that starts with it.
    const std::string_view rest = base.starts_with('.') ? base.substr(1) : base;
    return base.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos &&
           (base.starts_with('.') || rest.find('.') == std::string_view::npos);
}

std::string progressText(const ReadingPosition &position)
{
    return "sets=" + std::to_string(position.sets) + "\nparts=" + std::to_string(position.parts) +
           "\nset=" + std::to_string(position.set) + "\n";
}

std::optional<ReadingPosition> parseProgress(const std::string &base, std::string_view text)
{
    std::optional<std::int64_t> sets, parts, set;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        auto value = number(line.substr(equals + 1));
        if (!value)
            return std::nullopt;
        if (key == "sets")
            sets = value;
        else if (key == "parts")
            parts = value;
        else if (key == "set")
            set = value;
        else
            return std::nullopt;
    }
    if (!sets || !parts || !set)
        return std::nullopt;
    const std::int64_t perFolder = EntryLists::kRows;
    // Every folder but the last is full, and the last holds at least one part.
    if (*sets < 1 || *sets > INT64_MAX / perFolder || *parts <= (*sets - 1) * perFolder || *parts > *sets * perFolder ||
        *set < 1 || *set > *sets)
        return std::nullopt;
    return ReadingPosition{base, *sets, *parts, *set};
}

LoadResult loadPosition(const std::optional<std::string> &base)
{
    LoadResult result;
    std::error_code ec;
    if (base) {
        result.base = *base;
    } else {
        const auto current = readSmall(std::string(kCurrentBookFile), ec);
        if (!current) {
            result.status = ec ? LoadStatus::Unreadable : LoadStatus::NoCurrentBook;
            result.reason = ec.message();
            result.notAFile = ec == std::errc::invalid_seek;
            return result;
        }
        std::string_view name = *current;
        while (name.ends_with('\n') || name.ends_with('\r'))
            name.remove_suffix(1);
        result.base = std::string(name);
        if (name.empty()) {
            result.status = LoadStatus::NoCurrentBook;
            return result;
        }
    }
    if (!isBookName(result.base)) {
        result.status = LoadStatus::BadName;
        return result;
    }
    const auto text = readSmall(progressPath(result.base), ec);
    if (!text) {
        result.status = ec ? LoadStatus::Unreadable : LoadStatus::Missing;
        result.reason = ec.message();
        result.notAFile = ec == std::errc::invalid_seek;
        return result;
    }
    auto position = parseProgress(result.base, *text);
    if (!position) {
        result.status = LoadStatus::Garbled;
        return result;
    }
    result.position = std::move(*position);
    return result;
}

std::optional<SaveFailure> savePosition(const ReadingPosition &position)
{
    std::error_code ec;
    fs::path failed;
    if (!replaceWhole(progressPath(position.base), progressText(position), ec, &failed))
        return SaveFailure{failed.string(), ec.message()};
    // Only a convenience for commands without a book name: a temp folder
    // that takes no new file must not stop the split or the reading.
    replaceWhole(std::string(kCurrentBookFile), position.base + "\n", ec);
    return std::nullopt;
}

} // namespace quorvit::reading
