// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as an FB2 book (its length picks the text form): the reader
// never crashes, stays within its memory, and what it hands over keeps the
// promises of BookCheck.h; a refused book gets a message naming it.
#include "BookCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::checkBook(data, size, "book.fb2", quorvit::books::BookFormat::Fb2);
    return 0;
}
