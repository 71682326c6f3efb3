// SPDX-License-Identifier: GPL-2.0-or-later
#include "generation/BookPage.h"

#include "text/HtmlConverter.h"

#include <algorithm>

namespace quorvit::generation {

namespace {

// Feeds the book's text into a counting page body, byte by byte, until the
// next byte would push the body past the limit; then only counts the text.
class FitSink : public books::BookSink {
  public:
    FitSink(const PageBodyOptions &options, std::uint64_t maxSize)
        : m_writer(options, m_counter), m_limit(maxSize), m_tail(options.textToHtml ? text::kEndAnchor.size() : 0)
    {
    }

    bool chapter(const books::Chapter &) override { return true; }

    bool text(std::string_view piece) override
    {
        m_total += piece.size();
        // A full page needs the rest only for the console's count.
        if (m_full && m_total > m_limit * kCountedPages)
            return false;
        for (std::size_t i = 0; i < piece.size() && !m_full; ++i) {
            const char c = piece[i];
            m_writer.feed(&c, 1);
            if (m_writer.bodySize() + m_tail > m_limit) {
                m_full = true;
                break;
            }
            ++m_fed;
            if (c == '<' || c == '&')
                m_inMarkup = true;
            else if (c == '>' || c == ';')
                m_inMarkup = false;
            if (m_inMarkup)
                continue;
            m_lastByte = m_fed;
            if (c == '\n')
                m_lastLine = m_fed;
            else if (c == ' ')
                m_lastBlank = m_fed;
        }
        return true;
    }

    std::uint64_t total() const { return m_total; }
    std::uint64_t fitting() const
    {
        if (!m_full)
            return m_total;
        return m_lastLine ? m_lastLine : m_lastBlank ? m_lastBlank : m_lastByte;
    }

  private:
    CountingSink m_counter;
    PageBodyWriter m_writer;
    std::uint64_t m_limit;
    std::uint64_t m_tail;
    std::uint64_t m_total = 0;
    std::uint64_t m_fed = 0;
    std::uint64_t m_lastLine = 0;
    std::uint64_t m_lastBlank = 0;
    std::uint64_t m_lastByte = 0;
    bool m_inMarkup = false;
    bool m_full = false;
};

// The first `limit` bytes of the text into a page body; stops the reading there.
class PrefixSink : public books::BookSink {
  public:
    PrefixSink(PageBodyWriter &writer, std::uint64_t limit) : m_writer(writer), m_left(limit) {}

    bool chapter(const books::Chapter &) override { return m_left > 0; }

    bool text(std::string_view piece) override
    {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), m_left));
        m_writer.feed(piece.data(), take);
        m_left -= take;
        return m_left > 0;
    }

  private:
    PageBodyWriter &m_writer;
    std::uint64_t m_left;
};

} // namespace

BookPagePlan planBookPage(const std::string &path, const PageBodyOptions &options, std::uint64_t maxSize)
{
    FitSink sink(options, maxSize);
    const books::BookResult result = books::readBook(books::BookInput::file(path), books::bookFormat(path), sink);
    BookPagePlan plan;
    plan.error = result.error;
    plan.textBytes = sink.total();
    plan.textCounted = !result.stopped;
    plan.pageTextBytes = sink.fitting();
    plan.unmappable = result.unmappable;
    plan.warnings = result.warnings;
    return plan;
}

std::optional<books::BookError> writeBookPage(const std::string &path, const PageBodyOptions &options,
                                              std::uint64_t textBytes, ByteSink &sink)
{
    PageBodyWriter writer(options, sink);
    PrefixSink prefix(writer, textBytes);
    if (textBytes > 0) {
        const books::BookResult result = books::readBook(books::BookInput::file(path), books::bookFormat(path), prefix);
        if (result.error)
            return result.error;
    }
    writer.finish();
    return std::nullopt;
}

} // namespace quorvit::generation
