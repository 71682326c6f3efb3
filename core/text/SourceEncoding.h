// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The encodings a source text may come in. Page bodies and split parts are
// made from Windows-1251 text, so a source in any other encoding is decoded
// into Windows-1251 first (SourceDecoder).
namespace quorvit::text {

enum class SourceEncoding {
    Auto,  // detect it (EncodingDetector)
    Utf8,  // a leading byte order mark is skipped
    Utf16, // a byte order mark decides the byte order; little-endian without one
    Utf16Le,
    Utf16Be,
    Windows1251,
    Koi8R,
    Cp866,
    Iso88595,
};

// How the encoding of a source was found.
enum class EncodingBasis {
    Chosen,        // named by the user
    ByteOrderMark, // UTF-8, UTF-16LE or UTF-16BE by their mark
    Utf16Pattern,  // no mark, but every other byte 0x00 or 0x04: ASCII and Cyrillic in UTF-16
    ValidUtf8,     // valid UTF-8 holding characters beyond ASCII
    MostlyUtf8,    // UTF-8 but for a few bytes that are none: decoding it tells where they are
    PlainAscii,    // nothing beyond ASCII: the same bytes in Windows-1251
    Detector,      // one of the 8-bit Cyrillic encodings, told apart by the detector
    NoVerdict,     // none of these: read as Windows-1251, as the program always has
};

struct Detection {
    SourceEncoding encoding = SourceEncoding::Windows1251; // never Auto or Utf16
    EncodingBasis basis = EncodingBasis::NoVerdict;
};

// The name a user types and the settings file keeps: "auto", "utf-8",
// "utf-16", "utf-16le", "utf-16be", "cp1251", "koi8-r", "cp866", "iso-8859-5".
std::string_view encodingName(SourceEncoding encoding);

// The encoding of a typed name, letter case ignored; "windows-1251", "utf8"
// and "ibm866" are taken as well.
std::optional<SourceEncoding> encodingFromName(std::string_view name);

// The name people know the encoding by: "UTF-8", "Windows-1251", "KOI8-R".
std::string_view encodingTitle(SourceEncoding encoding);

// What the user's choice means for one source: Auto detects from the text,
// Utf16 looks for a byte order mark, any other choice is taken as it is.
// Reads the stream from its current position (to its end at most); the
// caller rewinds before decoding.
Detection resolveEncoding(SourceEncoding choice, std::istream &source);

// The same for a file; nothing when it cannot be opened or read.
std::optional<Detection> resolveFileEncoding(SourceEncoding choice, const std::string &fileName);

// Whether the user is told how a source is read: a source read as
// Windows-1251 without being asked to is read as it always was.
inline bool worthTelling(const Detection &detection)
{
    return detection.encoding != SourceEncoding::Windows1251 || detection.basis == EncodingBasis::Chosen;
}

// The line that tells the user how a source will be read, Windows-1251:
// "File books/war.txt: encoding KOI8-R (guessed from the text)." fileName is
// a native path.
std::string encodingNotice(MessageLanguage language, const std::string &fileName, const Detection &detection);

} // namespace quorvit::text
