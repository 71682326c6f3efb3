// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a saved web page (its length picks the text form): the HTML
// parser and the walk through its tree never crash, stay within their memory,
// and what they hand over keeps the promises of BookCheck.h.
#include "BookCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::checkBook(data, size, "page.html", quorvit::books::BookFormat::Html);
    return 0;
}
