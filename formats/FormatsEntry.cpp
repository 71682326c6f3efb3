// SPDX-License-Identifier: GPL-2.0-or-later
// The private module libquorvit-formats.so: the book readers of core/books,
// enca's detector and ICU's transliteration behind one table, which the
// programs load when they first need one of them (core/formats).

#include "books/Book.h"
#include "books/ReadBook.h"
#include "formats/FormatsModule.h"

#include <enca.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace quorvit::formats {

namespace {

const char *cyrillicCharset(const char *text, std::size_t size)
{
    EncaAnalyser analyser = enca_analyser_alloc("ru");
    if (analyser == nullptr)
        return nullptr;
    // enca's defaults want more text than a short note has; with these it
    // answers on a few words as well, and measured right more often (README).
    enca_set_significant(analyser, 1);
    enca_set_threshold(analyser, 1.0);
    enca_set_multibyte(analyser, 0);
    const EncaEncoding found = enca_analyse_const(analyser, reinterpret_cast<const unsigned char *>(text), size);
    enca_analyser_free(analyser);
    if (!enca_charset_is_known(found.charset))
        return nullptr;
    // A name from enca's own static table.
    return enca_charset_name(found.charset, ENCA_NAME_STYLE_ICONV);
}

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

const Functions kFunctions{&books::detail::readBookHere, &cyrillicCharset, &latin};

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

extern "C" __attribute__((visibility("default"))) const quorvit::formats::Functions *quorvit_formats_v1()
{
    return &quorvit::formats::kFunctions;
}
