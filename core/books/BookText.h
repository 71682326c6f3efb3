// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"
#include "text/Nearest.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::books::detail {

enum class Style : char { Italic = 'i', Bold = 'b' };

// Turns what the readers find in a book (UTF-8 text from the XML, block and
// chapter boundaries, emphasis) into the sink's Windows-1251 lines and chapters.
// Whitespace is collapsed as a browser would: runs of blanks and line ends
// become one blank, none at a line's start or end.
//
// A chapter is announced lazily: startChapter() only opens it, and the sink
// hears of it when its first text that is not a title arrives. Until then its
// lines wait here (at most kMaxPendingText bytes), so that titles without text
// of their own join the next chapter and the chapter's heading is known when
// the sink is told.
class BookText {
  public:
    BookText(BookSink &sink, const ReadOptions &options);
    BookText(const BookText &) = delete;
    BookText &operator=(const BookText &) = delete;

    // Opens a chapter whose heading is at `level`. headingUtf8, when not empty,
    // is its heading; else the next title fills it in.
    void startChapter(int level, std::string_view headingUtf8 = {});
    // Title lines, in bold for HTML. While a chapter waits with an empty
    // heading, the title's lines become that heading too.
    void beginTitle();
    void endTitle();

    // Text as the XML gives it (UTF-8); whitespace collapses.
    void text(std::string_view utf8);
    void character(char32_t codePoint);
    void openStyle(Style style);
    void closeStyle();

    // Preformatted text (<pre>, code): its line ends and blanks are kept.
    // A block starts on a line of its own, and a line end right at its start
    // is not kept; inline code goes on in the line it is in.
    void beginPreformatted(bool block = true);
    void endPreformatted();

    // Ends the current line when it holds text.
    void endLine();
    // Ends the current line, or writes an empty one when it holds nothing.
    void lineBreak();
    // An empty line between blocks: none at a chapter's start and never two in a row.
    void blankLine();

    // Writes out everything that waits. Call once at the end of a book that was read whole.
    void finish();

    // The sink asked to stop: every further call does nothing.
    bool stopped() const { return m_stopped; }
    std::int64_t chapters() const { return m_chapters; }
    const Unmappable &unmappable() const { return m_unmappable; }
    // The readers keep their warnings here, with the text they go with.
    void warn(BookWarning warning)
    {
        if (m_warnings.size() < BookResult::kMaxWarnings)
            m_warnings.push_back(std::move(warning));
    }
    const std::vector<BookWarning> &warnings() const { return m_warnings; }

    // UTF-8 to Windows-1251 for metadata: collapsed like text, unmappable
    // characters replaced as in the text but not counted.
    static std::string plainW1251(std::string_view utf8, std::size_t maxBytes = kMaxHeadingBytes);

    static constexpr std::size_t kMaxPendingText = 64 * 1024;
    static constexpr std::size_t kFlushBytes = 64 * 1024;

  private:
    struct Pending {
        Chapter chapter;
        std::string text;
    };

    void put(char32_t codePoint);
    void putPreformattedBlank(char32_t codePoint);
    bool composeWithLast(char32_t mark);
    void putVisible(char byte);
    void putByte(char byte);
    void emit(std::string_view bytes);
    void closeOpenedStyles();
    void appendHeading(char byte);
    std::string *titleHeading();
    void flushPending();
    void flushOut();
    std::string currentTitle() const;
    void noteUnmappable(char32_t codePoint, text::Nearest::Kind kind);

    BookSink &m_sink;
    const ReadOptions &m_options;
    std::optional<Pending> m_pending;
    std::string m_out;
    bool m_stopped = false;
    std::int64_t m_chapters = 0;
    std::string m_currentTitle;

    bool m_lineHasText = false;
    bool m_pendingSpace = false;
    bool m_lastLineEmpty = true; // also true at a chapter's start
    bool m_lastWasBlank = false;
    int m_preformatted = 0;
    std::vector<bool> m_preformattedBlocks;
    bool m_skipNewline = false;
    std::uint64_t m_line = 1;        // of the whole text
    std::uint64_t m_chapterLine = 1; // where the current chapter began

    std::vector<Style> m_styles;
    std::size_t m_openedStyles = 0; // how many of m_styles the current line has opened

    int m_titleDepth = 0;
    std::optional<std::size_t> m_titleHeading; // index of the pending heading a title fills in
    bool m_headingSeparator = false;

    Unmappable m_unmappable;
    std::vector<BookWarning> m_warnings;
};

} // namespace quorvit::books::detail
