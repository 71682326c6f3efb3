// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/BookText.h"

#include "text/Cp1251.h"
#include "text/Nearest.h"

#include <algorithm>
#include <utility>

namespace quorvit::books::detail {

namespace {

constexpr char32_t kBackArrow = 0x21A9; // ↩

bool isXmlBlank(char32_t c)
{
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

// libxml2 hands over valid UTF-8; anything else still decodes, as U+FFFD.
char32_t decodeUtf8(std::string_view text, std::size_t &pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + static_cast<std::size_t>(length) > text.size()) {
        pos = text.size();
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            pos += static_cast<std::size_t>(i);
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

} // namespace

BookText::BookText(BookSink &sink, const ReadOptions &options) : m_sink(sink), m_options(options) {}

void BookText::startChapter(int level, std::string_view headingUtf8)
{
    if (m_stopped)
        return;
    endLine();
    blankLine();
    if (!m_pending) {
        m_pending.emplace();
        m_lastLineEmpty = true;
        m_chapterLine = m_line;
    }
    m_pending->chapter.headings.push_back(Heading{plainW1251(headingUtf8), level});
}

void BookText::beginTitle()
{
    endLine();
    blankLine();
    if (m_titleDepth++ == 0 && m_pending && !m_pending->chapter.headings.empty() &&
        m_pending->chapter.headings.back().text.empty()) {
        m_titleHeading = m_pending->chapter.headings.size() - 1;
        m_headingSeparator = false;
    }
    openStyle(Style::Bold);
}

void BookText::endTitle()
{
    if (m_titleDepth == 0)
        return;
    endLine();
    closeStyle();
    if (--m_titleDepth == 0)
        m_titleHeading.reset();
}

void BookText::text(std::string_view utf8)
{
    std::size_t pos = 0;
    while (pos < utf8.size() && !m_stopped)
        put(decodeUtf8(utf8, pos));
}

void BookText::character(char32_t codePoint)
{
    put(codePoint);
}

void BookText::openStyle(Style style)
{
    m_styles.push_back(style);
}

void BookText::closeStyle()
{
    if (m_styles.empty())
        return;
    if (m_openedStyles == m_styles.size()) {
        if (m_options.form == TextForm::Html) {
            const char tag[] = {'<', '/', static_cast<char>(m_styles.back()), '>'};
            emit(std::string_view(tag, sizeof tag));
        }
        --m_openedStyles;
    }
    m_styles.pop_back();
}

void BookText::closeOpenedStyles()
{
    if (m_options.form == TextForm::Html)
        for (std::size_t i = m_openedStyles; i > 0; --i) {
            const char tag[] = {'<', '/', static_cast<char>(m_styles[i - 1]), '>'};
            emit(std::string_view(tag, sizeof tag));
        }
    m_openedStyles = 0;
}

void BookText::endLine()
{
    if (!m_lineHasText)
        return;
    closeOpenedStyles();
    emit("\n");
    ++m_line;
    m_lineHasText = false;
    m_pendingSpace = false;
    m_lastLineEmpty = false;
    if (const std::string *heading = titleHeading(); heading && !heading->empty())
        m_headingSeparator = true;
}

void BookText::lineBreak()
{
    if (m_lineHasText) {
        endLine();
        return;
    }
    emit("\n");
    ++m_line;
    m_lastLineEmpty = true;
}

void BookText::blankLine()
{
    endLine();
    if (!m_lastLineEmpty)
        lineBreak();
}

void BookText::put(char32_t c)
{
    if (m_stopped)
        return;
    if (m_preformatted > 0 && isXmlBlank(c)) {
        putPreformattedBlank(c);
        return;
    }
    m_skipNewline = false;
    if (isXmlBlank(c)) {
        m_pendingSpace = m_lineHasText;
        return;
    }
    const auto mapped = text::fromUnicode(c);
    // The soft hyphen, which the code page holds, goes without a word.
    if (mapped && text::isInvisible(c))
        return;
    if (mapped) {
        putVisible(static_cast<char>(*mapped));
        return;
    }
    if (text::isCombiningMark(c) && composeWithLast(c))
        return;
    // The arrow back from a footnote, kept as text where a converter dropped
    // its link (calibre's FB2 of an EPUB), leads nowhere on a page.
    if (c == kBackArrow) {
        noteUnmappable(c, text::Nearest::Kind::Dropped);
        return;
    }
    const text::Nearest form = text::nearest(c);
    noteUnmappable(c, form.kind);
    switch (form.kind) {
    case text::Nearest::Kind::Dropped: return;
    case text::Nearest::Kind::Transliterated:
        for (const char byte : form.bytes)
            putVisible(byte);
        return;
    case text::Nearest::Kind::Unknown: putVisible('?'); return;
    }
}

// Inside preformatted text every line end is one, and blanks that a browser
// would collapse are written as no-break spaces.
void BookText::putPreformattedBlank(char32_t c)
{
    if (c == '\r')
        return;
    if (c == '\n') {
        if (!std::exchange(m_skipNewline, false))
            lineBreak();
        return;
    }
    m_skipNewline = false;
    const int count = c == '\t' ? 4 : 1;
    for (int i = 0; i < count; ++i) {
        const bool collapses = !m_lineHasText || m_lastWasBlank;
        putVisible(collapses && m_options.form == TextForm::Html ? '\xA0' : ' ');
    }
}

// "и" followed by a combining breve is the code page's "й".
bool BookText::composeWithLast(char32_t mark)
{
    if (!m_lineHasText)
        return false;
    std::string &buffer = m_pending ? m_pending->text : m_out;
    if (buffer.empty())
        return false;
    const char base = buffer.back();
    const auto letter = text::composed(static_cast<unsigned char>(base), mark);
    if (!letter)
        return false;
    buffer.back() = static_cast<char>(*letter);
    if (std::string *heading = titleHeading(); heading && !heading->empty() && heading->back() == base)
        heading->back() = static_cast<char>(*letter);
    return true;
}

void BookText::putVisible(char byte)
{
    // Text that is not a title belongs to a chapter the sink must know of first.
    if (m_pending && m_titleDepth == 0)
        flushPending();
    if (m_pendingSpace) {
        emit(" ");
        appendHeading(' ');
        m_pendingSpace = false;
    }
    if (m_options.form == TextForm::Html)
        for (; m_openedStyles < m_styles.size(); ++m_openedStyles) {
            const char tag[] = {'<', static_cast<char>(m_styles[m_openedStyles]), '>'};
            emit(std::string_view(tag, sizeof tag));
        }
    putByte(byte);
    appendHeading(byte);
    m_lineHasText = true;
    m_lastWasBlank = byte == ' ' || byte == '\xA0';
}

void BookText::beginPreformatted(bool block)
{
    if (block)
        endLine();
    if (m_preformatted++ == 0)
        m_skipNewline = block;
    m_preformattedBlocks.push_back(block);
}

void BookText::endPreformatted()
{
    if (m_preformatted == 0)
        return;
    if (m_preformattedBlocks.back())
        endLine();
    m_preformattedBlocks.pop_back();
    --m_preformatted;
    m_skipNewline = false;
}

void BookText::putByte(char byte)
{
    if (m_options.form == TextForm::Html) {
        switch (byte) {
        case '<': emit("&lt;"); return;
        case '>': emit("&gt;"); return;
        case '&': emit("&amp;"); return;
        default: break;
        }
    }
    emit(std::string_view(&byte, 1));
}

void BookText::appendHeading(char byte)
{
    std::string *target = titleHeading();
    if (!target)
        return;
    std::string &heading = *target;
    if (heading.empty() && byte == ' ')
        return;
    if (m_headingSeparator) {
        m_headingSeparator = false;
        static constexpr std::string_view kStops = ".!?:;\x85"; // \x85 is the ellipsis
        if (kStops.find(heading.back()) == std::string_view::npos)
            heading += '.';
        heading += ' ';
    }
    // The separator may have filled a heading that was already at its limit.
    if (heading.size() < kMaxHeadingBytes)
        heading += byte;
    else
        heading.resize(kMaxHeadingBytes);
}

std::string *BookText::titleHeading()
{
    if (!m_titleHeading || !m_pending)
        return nullptr;
    return &m_pending->chapter.headings[*m_titleHeading].text;
}

void BookText::emit(std::string_view bytes)
{
    if (m_stopped)
        return;
    if (m_pending) {
        m_pending->text += bytes;
        // A title that never ends must not fill the memory: its chapter is
        // announced with the heading it has so far.
        if (m_pending->text.size() > kMaxPendingText)
            flushPending();
        return;
    }
    m_out += bytes;
    if (m_out.size() >= kFlushBytes)
        flushOut();
}

void BookText::flushPending()
{
    if (!m_pending || m_stopped)
        return;
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    m_titleHeading.reset();
    m_headingSeparator = false;
    auto &headings = pending.chapter.headings;
    headings.erase(std::remove_if(headings.begin(), headings.end(), [](const Heading &h) { return h.text.empty(); }),
                   headings.end());
    for (Heading &heading : headings)
        while (!heading.text.empty() && heading.text.back() == ' ')
            heading.text.pop_back();
    pending.chapter.number = ++m_chapters;
    m_currentTitle = pending.chapter.title();
    flushOut();
    if (m_stopped)
        return;
    if (!m_sink.chapter(pending.chapter)) {
        m_stopped = true;
        return;
    }
    m_out = std::move(pending.text);
    if (m_out.size() >= kFlushBytes)
        flushOut();
}

void BookText::flushOut()
{
    if (m_out.empty() || m_stopped)
        return;
    if (!m_sink.text(m_out))
        m_stopped = true;
    m_out.clear();
}

void BookText::finish()
{
    endLine();
    flushPending();
    flushOut();
}

std::string BookText::currentTitle() const
{
    return m_pending ? m_pending->chapter.title() : m_currentTitle;
}

void BookText::noteUnmappable(char32_t codePoint, text::Nearest::Kind kind)
{
    if (m_unmappable.count++ == 0) {
        m_unmappable.firstChapter = currentTitle();
        m_unmappable.firstLine = m_line - m_chapterLine + 1;
    }
    switch (kind) {
    case text::Nearest::Kind::Dropped: ++m_unmappable.dropped; break;
    case text::Nearest::Kind::Transliterated: ++m_unmappable.transliterated; break;
    case text::Nearest::Kind::Unknown: ++m_unmappable.replaced; break;
    }
    auto &examples = m_unmappable.examples;
    if (std::find(examples.begin(), examples.end(), codePoint) != examples.end())
        return;
    if (examples.size() < Unmappable::kMaxExamples)
        examples.push_back(codePoint);
    else
        m_unmappable.moreKinds = true;
}

std::string BookText::plainW1251(std::string_view utf8, std::size_t maxBytes)
{
    std::string out;
    bool space = false;
    std::size_t pos = 0;
    while (pos < utf8.size() && out.size() < maxBytes) {
        const char32_t c = decodeUtf8(utf8, pos);
        if (isXmlBlank(c)) {
            space = !out.empty();
            continue;
        }
        std::string bytes;
        if (text::isInvisible(c)) {
            continue;
        } else if (const auto mapped = text::fromUnicode(c)) {
            bytes = static_cast<char>(*mapped);
        } else if (text::isCombiningMark(c)) {
            if (!out.empty() && !space)
                if (const auto letter = text::composed(static_cast<unsigned char>(out.back()), c))
                    out.back() = static_cast<char>(*letter);
            continue;
        } else {
            const text::Nearest form = text::nearest(c);
            if (form.kind == text::Nearest::Kind::Dropped)
                continue;
            bytes = form.kind == text::Nearest::Kind::Transliterated ? form.bytes : "?";
        }
        if (space && out.size() + 1 < maxBytes)
            out += ' ';
        space = false;
        out += bytes.substr(0, maxBytes - out.size());
    }
    return out;
}

} // namespace quorvit::books::detail
