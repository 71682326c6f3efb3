// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

namespace quorvit::books::detail {

// readBook itself, over libxml2, libzip and libmobi: built into the private
// module (formats/FormatsModule.h), which readBook reaches it through.
BookResult readBookHere(const BookInput &input, BookFormat format, BookSink &sink, const ReadOptions &options);

} // namespace quorvit::books::detail
