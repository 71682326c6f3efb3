#include "generation/SourcePage.h"

#include "books/Book.h"
#include "generation/BookPage.h"
#include "text/SourceDecoder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace quorvit::generation {

namespace {

// Keeps the first bytes of a body and counts the rest.
class KeepingSink : public ByteSink {
  public:
    KeepingSink(std::string &kept, std::size_t keep) : m_kept(kept), m_keep(keep) {}
    void write(const char *data, std::size_t size) override
    {
        const std::size_t room = m_keep - std::min(m_keep, m_kept.size());
        m_kept.append(data, std::min(room, size));
        m_size += size;
    }
    std::uint64_t size() const { return m_size; }

  private:
    std::string &m_kept;
    std::size_t m_keep;
    std::uint64_t m_size = 0;
};

} // namespace

text::Detection readingOf(bool textToHtml, const text::Detection &found)
{
    if (!textToHtml)
        return {text::SourceEncoding::Windows1251, text::EncodingBasis::Chosen};
    return found;
}

SourceFeed feedPageBody(text::SourceText &text, PageBodyWriter &writer)
{
    std::string piece;
    while (text.next(piece))
        if (!writer.feed(piece.data(), piece.size()))
            break;
    if (text.readFailed())
        return SourceFeed::ReadFailed;
    if (text.problem())
        return SourceFeed::Refused;
    return SourceFeed::Done;
}

SourcePage sourcePage(const std::string &fileName, const PageBodyOptions &options, text::SourceEncoding choice,
                      std::optional<char> replacement, MessageLanguage language, std::size_t keep)
{
    SourcePage page;
    // Only a regular file is read, as Generate reads it: a FIFO would hang the
    // preview and a device such as /dev/zero would never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) {
        page.status = SourcePage::Status::Unreadable;
        return page;
    }
    text::Detection found{text::SourceEncoding::Windows1251, text::EncodingBasis::Chosen};
    if (books::readsAsBook(fileName, options.textToHtml)) {
        // As Generate writes a book's page: HTML tags inserted whatever the option says.
        PageBodyOptions bookOptions = options;
        bookOptions.textToHtml = true;
        page.reading = readingOf(false, found);
        KeepingSink sink(page.body, keep);
        if (const auto error = writeBookPage(fileName, bookOptions, UINT64_MAX, sink)) {
            page.status = SourcePage::Status::Refused;
            page.problem = books::errorText(*error, language);
        }
        page.size = sink.size();
        return page;
    }
    if (options.textToHtml) {
        const auto resolved = text::resolveFileEncoding(choice, fileName);
        if (!resolved) {
            page.status = SourcePage::Status::Unreadable;
            return page;
        }
        found = *resolved;
    }
    page.reading = readingOf(options.textToHtml, found);
    text::SourceText text(fileName, page.reading.encoding, replacement);
    if (!text.isOpen()) {
        page.status = SourcePage::Status::Unreadable;
        return page;
    }
    KeepingSink sink(page.body, keep);
    PageBodyWriter writer(options, sink);
    const SourceFeed fed = feedPageBody(text, writer);
    writer.finish();
    page.size = writer.bodySize();
    if (fed == SourceFeed::ReadFailed) {
        page.status = SourcePage::Status::Unreadable;
    } else if (fed == SourceFeed::Refused) {
        page.status = SourcePage::Status::Refused;
        page.problem = text::problemMessage(language, *text.problem(), page.reading.encoding, fileName);
    }
    return page;
}

} // namespace quorvit::generation
