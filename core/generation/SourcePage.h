// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "generation/PageBody.h"
#include "text/Messages.h"
#include "text/SourceEncoding.h"
#include "text/SourceText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A source file on its way into a page body. With HTML conversion the source
// is read in its encoding (detected or chosen) and decoded into Windows-1251;
// without, its bytes go into the body as they are, as they always did.
namespace quorvit::generation {

// How the source of a page is read: as found for it with HTML conversion,
// byte for byte without.
text::Detection readingOf(bool textToHtml, const text::Detection &found);

enum class SourceFeed {
    Done,       // the text ended
    ReadFailed, // the file could not be read
    Refused,    // the text holds what cannot be decoded: text.problem()
    NulByte,    // the text holds a NUL byte, where watch says
    Stopped,    // keepGoing said no
};

// Feeds writer with the whole source text; does not finish the writer. With
// watch, a decoded text stops at a NUL byte; keepGoing, when given, is asked
// before each piece.
SourceFeed feedPageBody(text::SourceText &text, PageBodyWriter &writer, text::TextWatch *watch = nullptr,
                        const std::function<bool()> &keepGoing = {});

} // namespace quorvit::generation
