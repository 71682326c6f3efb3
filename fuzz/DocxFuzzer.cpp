// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a DOCX document (its length picks the text form): the archive
// and XML readers never crash, stay within their memory, and what they hand
// over keeps the promises of BookCheck.h.
#include "BookCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::checkBook(data, size, "book.docx", quorvit::books::BookFormat::Docx);
    return 0;
}
