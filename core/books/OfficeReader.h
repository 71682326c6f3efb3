// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <optional>

namespace quorvit::books::detail {

class BookText;
class ZipArchive;

// Office documents: DOCX (word/document.xml) and ODT (content.xml). Paragraphs
// become lines, a paragraph in a heading style (DOCX "Heading 1" to "Heading 3"
// and "Title", ODT <text:h> of outline level 1 to 3) starts a chapter titled
// by it; italic and bold runs keep their emphasis in DOCX, spans their text.
std::optional<BookError> readDocx(ZipArchive &archive, BookText &out, const ReadOptions &options, BookInfo &info);
std::optional<BookError> readOdt(ZipArchive &archive, BookText &out, const ReadOptions &options, BookInfo &info);

} // namespace quorvit::books::detail
