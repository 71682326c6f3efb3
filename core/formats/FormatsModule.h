// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// The code over libxml2, libzip, libmobi and ICU lives in a private module,
// libquorvit-formats.so, loaded when a book is first read or a character
// first transliterated: a command that needs neither starts without binding
// those libraries. Only the types are named here,
// so that the text layer below the books can call the module too.
namespace quorvit::books {
struct BookInput;
enum class BookFormat;
class BookSink;
struct ReadOptions;
struct BookResult;
} // namespace quorvit::books

namespace quorvit::formats {

inline constexpr const char *kFileName = "libquorvit-formats.so";
// Where an installed program's private libraries lie, relative to its folder.
inline constexpr const char *kPrivateFolder = "../lib/quorvit";
// The module's one exported function; the number changes with the table.
inline constexpr const char *kEntryName = "quorvit_formats_v2";

struct Functions {
    // books::readBook, done by the readers.
    books::BookResult (*readBook)(const books::BookInput &input, books::BookFormat format, books::BookSink &sink,
                                  const books::ReadOptions &options) = nullptr;
    // ICU's "Any-Latin; Latin-ASCII" of one code point into out; false when
    // ICU could not be set up.
    bool (*latin)(char32_t codePoint, std::u32string &out) = nullptr;
};

// The module's functions, loaded on the first call (the program's folder,
// then kPrivateFolder beside it, then the system's library path); nullptr
// when it cannot be loaded, and then loadError() says why. Thread-safe.
const Functions *functions();
// The loader's words (UTF-8) when functions() is nullptr, else "".
const std::string &loadError();

} // namespace quorvit::formats
