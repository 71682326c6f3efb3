// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "WorkFolders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the reader of a split book is. A book is read ten parts at a time:
// each part folder temp/<base>/<n> is one set of pages for the phone.
//
// The position is kept in a small state file beside the parts,
// temp/<base>/progress, rather than in quorvit.ini: only the settings
// dialog writes the settings file, and the position belongs to the parts it
// describes, so it goes when the book's folder is removed. The file is
// replaced in one step and never touches a part file. temp/current.book
// names the book split or read last; commands without a book name use it.
// It is written where temp takes it: a temp folder that takes no new file
// still lets a book be split and read by its name. Neither name can clash
// with a book: a base name holds a dot only at its start.
namespace quorvit::reading {

struct ReadingPosition {
    std::string base;       // the book's base name (a native name, UTF-8)
    std::int64_t sets = 1;  // part folders the split wrote
    std::int64_t parts = 1; // part files in all
    std::int64_t set = 1;   // the folder entered last

    // How many part files folder n holds: ten, fewer in the last.
    std::int64_t partsIn(std::int64_t folder) const;
    bool hasNext() const { return set < sets; }
    bool hasPrevious() const { return set > 1; }
    bool operator==(const ReadingPosition &) const = default;
};

using quorvit::kCurrentBookFile;

std::string progressPath(const std::string &base);
std::string folderPath(const std::string &base, std::int64_t folder);
std::string partPath(const std::string &base, std::int64_t folder, std::int64_t part);

// A name that can only mean a folder directly inside temp, as the split
// names them: not empty or blank, no '/', and a '.' only in a name that
// starts with one (".hidden.txt" keeps its whole name).
bool isBookName(std::string_view base);

enum class LoadStatus {
    Ok,
    NoCurrentBook, // no book named and temp/current.book names none
    BadName,       // the name could leave temp
    Missing,       // the book has no progress file
    Unreadable,    // the file is there but cannot be read
    Garbled,       // the file does not hold a position
};

struct LoadResult {
    LoadStatus status = LoadStatus::Ok;
    std::string base;         // the book looked for
    ReadingPosition position; // when Ok
    std::string reason;       // the system's reason when Unreadable
    bool notAFile = false;    // Unreadable: the name is no regular file (a FIFO, a device)
};

// The position of the named book, or of the current one.
LoadResult loadPosition(const std::optional<std::string> &base);

struct SaveFailure {
    std::string file;   // the name that could not be written or renamed
    std::string reason; // the system's
};

// Stores the position and, where temp takes the file, makes its book the
// current one. Each file is written whole under a fresh name and renamed
// into place. What failed when the position could not be stored; then the
// stored position is the old one.
std::optional<SaveFailure> savePosition(const ReadingPosition &position);

// The file's content, and its reading; nothing when the text holds no
// position.
std::string progressText(const ReadingPosition &position);
std::optional<ReadingPosition> parseProgress(const std::string &base, std::string_view text);

} // namespace quorvit::reading
