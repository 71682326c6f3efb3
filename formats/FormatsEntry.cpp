// SPDX-License-Identifier: GPL-2.0-or-later
// The private module libquorvit-formats.so: the book readers of core/books
// and ICU's transliteration behind one table, which the programs load when
// they first need one of them (core/formats).

#include "books/Book.h"
#include "books/ReadBook.h"
#include "formats/FormatsModule.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace quorvit::formats {

namespace {

bool latin(char32_t codePoint, std::u32string &out)
{
    static std::once_flag once;
    static std::unique_ptr<icu::Transliterator> transliterator;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            transliterator.reset();
    });
    if (!transliterator)
        return false;
    icu::UnicodeString text(static_cast<UChar32>(codePoint));
    transliterator->transliterate(text);
    out.clear();
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        out += static_cast<char32_t>(text.char32At(i));
    return true;
}

const Functions kFunctions{&books::detail::readBookHere, &latin};

} // namespace

// Inside the module the table is at hand: its own readers and the text code
// they share call it without loading anything.
const Functions *functions()
{
    return &kFunctions;
}

const std::string &loadError()
{
    static const std::string none;
    return none;
}

} // namespace quorvit::formats

extern "C" __attribute__((visibility("default"))) const quorvit::formats::Functions *quorvit_formats_v2()
{
    return &quorvit::formats::kFunctions;
}
