// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"
#include "text/SourceEncoding.h"

#include <array>
#include <cstdint>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::text {

// The character iconv reads for each byte of a single-byte encoding (iconv's
// name), kNotACharacter for a byte that is none: the tables of the decoder and
// the detector come from here, never from a hand-made list.
inline constexpr char32_t kNotACharacter = 0xFFFFFFFF;
std::array<char32_t, 256> byteCharacters(const char *encoding);

// Why a source could not be decoded, and where: line and column count from 1,
// the column in characters of the source.
struct DecodeProblem {
    enum class Kind {
        Unwritable, // a character that Windows-1251 cannot hold
        Unreadable, // bytes that are no character of the source's encoding
    };
    Kind kind = Kind::Unwritable;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    char32_t codePoint = 0; // Unwritable: the character
    std::string bytes;      // Unreadable: up to four bytes from that place on
};

// What became of the characters that Windows-1251 cannot hold in a text read
// with a replacement, and where the first of them stands (line and column as
// a DecodeProblem's).
struct Replacements {
    std::uint64_t dropped = 0;  // showed nothing (an invisible character, a mark over a letter): left out
    std::uint64_t nearest = 0;  // written in their nearest readable form
    std::uint64_t replaced = 0; // nothing fits: the replacement
    std::uint64_t firstLine = 0;
    std::uint64_t firstColumn = 0;
    std::vector<char32_t> examples; // distinct code points, in order of appearance, at most kMaxExamples
    bool moreKinds = false;         // there were other code points than the examples
    static constexpr std::size_t kMaxExamples = 8;

    std::uint64_t count() const { return dropped + nearest + replaced; }
};

// Turns a source text into Windows-1251 as it streams through: feed it in
// pieces of any size, then finish(). Every character becomes its Windows-1251
// byte; a character that Windows-1251 cannot hold stops decoding, unless a
// replacement byte was given: then it takes its nearest readable form
// (text::nearest), is left out when it shows nothing, and becomes the
// replacement only where nothing fits. A single-byte encoding goes through a
// table of its 256 bytes, taken from iconv when first needed; UTF-8 and UTF-16
// decode the characters Windows-1251 holds on their own, and hand everything
// else (other characters, broken or cut sequences) to iconv one character at a
// time, so that iconv decides what is valid. A Windows-1251 source passes
// through byte for byte. A byte order mark at the start is skipped. The text
// ends with the character U+001A, which is written (0x1A ends a source for the
// page and the split as well); nothing after it is read. Memory stays bounded:
// out grows by at most eight times the size of the piece fed.
class SourceDecoder {
  public:
    // encoding is a resolved one; Auto is taken as Windows-1251 and Utf16 as
    // UTF-16LE. replacement, when set, stands for a character that
    // Windows-1251 cannot hold and that has no readable form.
    explicit SourceDecoder(SourceEncoding encoding, std::optional<char> replacement = std::nullopt);
    ~SourceDecoder();
    SourceDecoder(const SourceDecoder &) = delete;
    SourceDecoder &operator=(const SourceDecoder &) = delete;

    // Appends the Windows-1251 form of the next piece to out. False once
    // decoding has stopped: the text ended (ended()) or a problem (problem()).
    bool feed(std::string_view bytes, std::string &out);
    // After the last piece: false when the source stops inside a character,
    // or decoding had stopped on a problem.
    bool finish(std::string &out);

    bool ended() const { return m_ended; }
    const std::optional<DecodeProblem> &problem() const { return m_problem; }
    // Characters that Windows-1251 cannot hold, whatever became of them.
    std::uint64_t replaced() const { return m_replaced; }
    // The same by what became of them.
    const Replacements &replacements() const { return m_replacements; }

  private:
    struct ByteTable;

    bool decodeAll(std::string_view bytes, std::string &out, bool last);
    const char *decode(const char *p, const char *end, char *&o, bool last);
    const char *decodeTable(const char *p, const char *end, char *&o);
    const char *decodeUtf8(const char *p, const char *end, char *&o, bool last);
    template <bool BigEndian> const char *decodeUtf16(const char *p, const char *end, char *&o, bool last);
    std::size_t throughIconv(const char *p, const char *end, char *&o, bool last);
    bool put(char32_t codePoint, char *&o);
    void unreadable(const char *p, const char *end);
    void countLines(std::string_view written);

    SourceEncoding m_encoding;
    std::optional<char> m_replacement;
    const ByteTable *m_table = nullptr; // for a single-byte encoding
    const unsigned char *m_reverse;     // the Windows-1251 byte of each code point below U+2200, 0 for none
    iconv_t m_iconv = nullptr;          // for UTF-8 and UTF-16
    std::string m_input;                // bytes not yet decoded: the mark check, a character cut by a piece's end
    bool m_atStart = true;
    bool m_ended = false;
    std::optional<DecodeProblem> m_problem;
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    std::uint64_t m_replaced = 0;
    Replacements m_replacements;
    const char *m_firstReplacedAt = nullptr; // in the piece's output, until countLines() places it
};

// The Windows-1251 message for a problem with the source file fileName (a
// native path) read as encoding.
std::string problemMessage(MessageLanguage language, const DecodeProblem &problem, SourceEncoding encoding,
                           const std::string &fileName);

// The console line about the characters of the source file fileName that
// Windows-1251 lacks, in Windows-1251; "" when there were none.
std::string replacementsMessage(MessageLanguage language, const Replacements &replacements, char replacement,
                                const std::string &fileName);

// Why a text read with a replacement is refused all the same: when more than
// a few per cent of its characters had to be replaced, the text is in another
// encoding rather than holding a few foreign letters. length is the decoded
// text's length in bytes.
std::optional<std::string> replacedShareRefusal(MessageLanguage language, std::uint64_t replaced, std::uint64_t length,
                                                SourceEncoding encoding, const std::string &fileName);

} // namespace quorvit::text
