// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as an ODT document (its length picks the text form): the archive
// and XML readers never crash, stay within their memory, and what they hand
// over keeps the promises of BookCheck.h.
#include "BookCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::checkBook(data, size, "book.odt", quorvit::books::BookFormat::Odt);
    return 0;
}
