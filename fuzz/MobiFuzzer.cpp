// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a Kindle book (its length picks the text form): the checks of
// its headers, libmobi and the HTML of its parts never crash, stay within
// their memory, and what they hand over keeps the promises of BookCheck.h.
#include "BookCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::checkBook(data, size, "book.mobi", quorvit::books::BookFormat::Mobi);
    return 0;
}
