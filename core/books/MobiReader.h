// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <optional>
#include <string_view>

namespace quorvit::books::detail {

class BookText;

// A Kindle book without DRM, MOBI or AZW3 (KF8, also inside a hybrid file),
// through libmobi: its HTML parts, in reading order, are read as saved web
// pages are. Chapters start where the contents (NCX) of a MOBI book point, or,
// in an AZW3 book or one without contents, at headings <h1> to <h3>; what
// comes before the first is a chapter titled by the book's title. A book with
// DRM is refused.
std::optional<BookError> readMobi(std::string_view bytes, BookText &out, const ReadOptions &options, BookInfo &info);

} // namespace quorvit::books::detail
