// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Plain Windows-1251 text as HTML in UTF-8: the page bodies and the split's
// part files are both made of it.
namespace quorvit::text {

// The fixed pieces of HTML around and inside a converted text, byte for byte.
inline constexpr std::string_view kScriptLine = R"(<script language="JavaScript"src="/-/adover/upper.js">)";
inline constexpr std::string_view kHeadStart =
    R"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"><title>)";
inline constexpr std::string_view kHeadEnd = R"(</title></head><body><a href="#end">)";
inline constexpr std::string_view kLinkEnd = "</a><br>";
inline constexpr std::string_view kStopBreak = ".<br>";
inline constexpr std::string_view kLineBreak = "<br>";
inline constexpr std::string_view kEndAnchor = R"(<a name="end"></a></body></html>)";

// A run of text without a line break is broken at the first full stop after
// this many source bytes, so the phone's browser never gets one endless line.
inline constexpr std::int64_t kBreakAfter = 1000;

// What a line feed of the source becomes.
enum class LineEnd {
    Break,     // "<br>": page bodies
    BreakCrLf, // "<br>" CR LF: the split's text, which is cut after line feeds
};

// Converts Windows-1251 text to HTML as it streams through, in pieces of any
// size: CR is dropped, LF becomes a break, the look-alike letters their Latin
// twins, a full stop more than kBreakAfter source bytes after the last break
// (CR and LF count) ".<br>", and every other byte the UTF-8 form of its
// character. Nothing is escaped: markup in the source takes effect. The text
// ends just before its first 0x1A; input after that is ignored.
class HtmlConverter {
  public:
    explicit HtmlConverter(LineEnd lineEnd);

    // The room that convert() needs in out for size source bytes: six bytes
    // per byte at most, and a few to spare for whole-word stores.
    static constexpr std::size_t outputRoom(std::size_t size) { return size * 6 + 8; }

    // Converts size bytes of in into out, which has outputRoom(size) bytes;
    // returns the number of bytes written.
    std::size_t convert(const char *in, std::size_t size, char *out);

    // True once the 0x1A that ends the text was read.
    bool ended() const { return m_ended; }
    // Source bytes read since the last break written, CR and LF included.
    std::int64_t breakCount() const { return m_position - m_breakAt; }

  private:
    std::string_view m_lineBreak; // "<br>" or "<br>" CR LF
    bool m_ended = false;
    std::int64_t m_position = 0; // source bytes read
    std::int64_t m_breakAt = 0;  // position of the byte that made the last break
};

} // namespace quorvit::text
