// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/SourceEncoding.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace quorvit::text {

// Finds the encoding of a source text as it streams through:
//   1. a byte order mark decides (UTF-8, UTF-16LE, UTF-16BE);
//   2. UTF-16 without a mark shows as every other byte 0x00 or 0x04;
//   3. valid UTF-8 holding characters beyond ASCII is UTF-8, and so is a
//      text with at least as many whole UTF-8 sequences (four or more) as
//      bytes that are no UTF-8: decoding then names the bad byte;
//   4. plain ASCII is read as Windows-1251, which it is as well;
//   5. otherwise detectCyrillic (CyrillicDetector.h) tells Windows-1251,
//      KOI8-R, CP866 and ISO-8859-5 apart; when it has no verdict, Windows-1251.
// Steps 3 to 5 look at the text up to its first 0x1A (where a source ends) and
// no further than kSampleBytes past its first byte beyond ASCII, so memory and
// reading stay bounded whatever the size of the source.
class EncodingDetector {
  public:
    // Bytes at the start that are checked for a mark and for UTF-16.
    static constexpr std::size_t kHeadBytes = 4096;
    // Bytes from the first one beyond ASCII on that decide steps 3 to 5.
    static constexpr std::size_t kSampleBytes = 64 * 1024;

    // Feeds the next piece of the source. False once the verdict is fixed:
    // the caller may stop reading.
    bool feed(std::string_view bytes);
    // The verdict on everything fed.
    Detection finish();

  private:
    void examineHead();
    void scan(std::string_view bytes);
    void settle();
    bool utf8Step(unsigned char byte);

    std::string m_head;
    bool m_headDone = false;
    bool m_decided = false;
    Detection m_verdict;
    std::string m_sample; // from the first byte beyond ASCII on
    bool m_utf8Valid = true;
    int m_utf8Need = 0; // continuation bytes still expected
    unsigned char m_utf8Low = 0x80;
    unsigned char m_utf8High = 0xBF;
    std::size_t m_utf8Sequences = 0; // whole sequences beyond ASCII
    std::size_t m_utf8Bad = 0;       // bytes that broke one
};

// The whole detection on a stream, read from its current position until the
// verdict is fixed.
Detection detectEncoding(std::istream &source);

} // namespace quorvit::text
