// SPDX-License-Identifier: GPL-2.0-or-later
#include "generation/SourcePage.h"

#include "text/SourceDecoder.h"

namespace quorvit::generation {

text::Detection readingOf(bool textToHtml, const text::Detection &found)
{
    if (!textToHtml)
        return {text::SourceEncoding::Windows1251, text::EncodingBasis::Chosen};
    return found;
}

SourceFeed feedPageBody(text::SourceText &text, PageBodyWriter &writer, text::TextWatch *watch,
                        const std::function<bool()> &keepGoing)
{
    std::string piece;
    while (text.next(piece)) {
        if (keepGoing && !keepGoing())
            return SourceFeed::Stopped;
        if (watch != nullptr && watch->nulIn(piece))
            return SourceFeed::NulByte;
        if (!writer.feed(piece.data(), piece.size()))
            break;
    }
    if (text.readFailed())
        return SourceFeed::ReadFailed;
    if (text.problem())
        return SourceFeed::Refused;
    return SourceFeed::Done;
}

} // namespace quorvit::generation
