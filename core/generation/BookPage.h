// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"
#include "generation/PageBody.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A book (FB2, EPUB) as the source of one page: its text, converted as a
// plain text is with HTML tags inserted, as far as it fits MaxSize.
namespace quorvit::generation {

struct BookPagePlan {
    std::optional<books::BookError> error; // the book cannot be read: nothing may be written
    std::uint64_t textBytes = 0;           // Windows-1251 bytes of the book's text, or of what was read of it
    bool textCounted = true;               // false: the reading stopped, the text has more than textBytes
    std::uint64_t pageTextBytes = 0;       // how many of them, from the start, go on the page
    books::Unmappable unmappable;
    std::vector<books::BookWarning> warnings;

    bool whole() const { return textCounted && pageTextBytes == textBytes; }
};

// Reads the book, so that a damaged one is refused before anything is
// written, up to kCountedPages pages' worth of text past a full page (a long
// book is only said to be longer), and finds the longest beginning of its text whose page body stays
// within maxSize: up to a line end where one fits, else up to a blank, else
// as many bytes as fit, never inside an escape or a tag.
inline constexpr std::uint64_t kCountedPages = 16;
BookPagePlan planBookPage(const std::string &path, const PageBodyOptions &options, std::uint64_t maxSize);

// Writes the page body of the first textBytes bytes of the book's text into
// sink; the book is read only as far as needed. options.textToHtml must be on.
std::optional<books::BookError> writeBookPage(const std::string &path, const PageBodyOptions &options,
                                              std::uint64_t textBytes, ByteSink &sink);

} // namespace quorvit::generation
