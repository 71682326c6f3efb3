// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "WorkFolders.h"
#include "books/Book.h"
#include "text/Messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A book's text, decoded whole into a scratch file before the split cuts it,
// so that a damaged book is refused before any part file is written and the
// cut reads the text as it reads a plain one.
namespace quorvit::splitting::detail {

// A split by chapter refuses a book of more chapters than this; more headings
// are left out of the contents. No real book comes near; a hostile one stays
// bounded.
inline constexpr std::size_t kMaxChapters = 10000;
inline constexpr std::size_t kMaxHeadings = 50000;

struct ChapterMark {
    std::uint64_t offset = 0; // where the chapter's text starts in the scratch file
    std::vector<books::Heading> headings;
    std::string title; // Windows-1251, "" for an untitled chapter
};

struct DecodedBook {
    std::vector<ChapterMark> chapters;
    books::BookInfo info;
    std::uint64_t bytes = 0;           // of the whole text
    std::string unmappable;            // the report of characters Windows-1251 lacks, or ""
    std::vector<std::string> warnings; // how the book was read otherwise than it says
    bool cancelled = false;            // goOn said no: the scratch file is gone
};

// Decodes the book fileName (HTML form) into the scratch file, asking goOn
// (when given) now and then whether to go on. byChapter: the chapters are
// kept apart, so a book of more than kMaxChapters is refused. On failure the
// scratch file is gone and the message (Windows-1251) says why.
std::optional<std::string> decodeBook(const std::string &fileName, const std::string &scratch, bool byChapter,
                                      MessageLanguage language, DecodedBook &book,
                                      const std::function<bool()> &goOn = {});

// Removes the scratch file, if it is there.
void removeBookScratch(const std::string &scratch);

} // namespace quorvit::splitting::detail
