#include "splitting/BookScratch.h"

#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"

#include <cerrno>
#include <filesystem>

namespace quorvit::splitting::detail {

namespace {

class ScratchSink : public books::BookSink {
  public:
    ScratchSink(File &file, DecodedBook &book) : m_file(file), m_book(book) {}

    bool chapter(const books::Chapter &chapter) override
    {
        if (m_book.chapters.size() >= kMaxChapters)
            return true;
        ChapterMark mark;
        mark.offset = m_book.bytes;
        mark.title = chapter.title();
        for (const books::Heading &heading : chapter.headings)
            if (m_headings < kMaxHeadings) {
                mark.headings.push_back(heading);
                ++m_headings;
            }
        m_book.chapters.push_back(std::move(mark));
        return true;
    }

    bool text(std::string_view piece) override
    {
        errno = 0;
        if (!m_file.write({piece})) {
            m_failed = true;
            return false;
        }
        m_book.bytes += piece.size();
        return true;
    }

    bool failed() const { return m_failed; }

  private:
    File &m_file;
    DecodedBook &m_book;
    std::size_t m_headings = 0;
    bool m_failed = false;
};

} // namespace

void removeBookScratch()
{
    std::error_code ec;
    std::filesystem::remove(kBookScratch, ec);
}

std::optional<std::string> decodeBook(const std::string &fileName, MessageLanguage language, DecodedBook &book)
{
    errno = 0;
    File file(kBookScratch, File::Mode::Write);
    if (!file.isOpen())
        return ioMessage(language, msg::SplitCannotCreateFile, kBookScratch, lastReason());
    ScratchSink sink(file, book);
    books::ReadOptions options;
    options.language = language;
    const books::BookResult result =
        books::readBook(books::BookInput::file(fileName), books::bookFormat(fileName), sink, options);
    std::optional<std::string> failure;
    if (sink.failed())
        failure = ioMessage(language, msg::SplitCannotWrite, kBookScratch, lastReason());
    else if (result.error)
        failure = books::errorText(*result.error, language);
    else if (!file.close())
        failure = ioMessage(language, msg::SplitCannotWrite, kBookScratch, lastReason());
    if (failure) {
        removeBookScratch();
        return failure;
    }
    // A book without a chapter (an empty body) is one untitled chapter.
    if (book.chapters.empty())
        book.chapters.emplace_back();
    book.info = result.info;
    book.unmappable = books::unmappableText(fileName, result.unmappable, language);
    return std::nullopt;
}

} // namespace quorvit::splitting::detail
