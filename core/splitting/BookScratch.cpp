// SPDX-License-Identifier: GPL-2.0-or-later
#include "splitting/BookScratch.h"

#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"
#include "text/Cp1251.h"

#include <cerrno>
#include <filesystem>
#include <functional>

namespace quorvit::splitting::detail {

namespace {

class ScratchSink : public books::BookSink {
  public:
    ScratchSink(File &file, DecodedBook &book, bool byChapter, const std::function<bool()> &goOn)
        : m_file(file), m_book(book), m_byChapter(byChapter), m_goOn(goOn)
    {
    }

    bool chapter(const books::Chapter &chapter) override
    {
        // Only a split by chapter uses the marks; it never merges chapters.
        if (m_book.chapters.size() >= kMaxChapters) {
            m_tooManyChapters = m_byChapter;
            return !m_byChapter;
        }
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
        if (m_goOn && m_book.bytes >= m_nextAsk) {
            m_nextAsk = m_book.bytes + kAskEvery;
            if (!m_goOn()) {
                m_cancelled = true;
                return false;
            }
        }
        return true;
    }

    bool failed() const { return m_failed; }
    bool cancelled() const { return m_cancelled; }
    bool tooManyChapters() const { return m_tooManyChapters; }

  private:
    File &m_file;
    DecodedBook &m_book;
    bool m_byChapter;
    bool m_tooManyChapters = false;
    // A large book takes a while to decode: whether to go on is asked every
    // so many bytes of its text, so that Cancel need not wait for the end.
    static constexpr std::uint64_t kAskEvery = 256 * 1024;
    const std::function<bool()> &m_goOn;
    std::uint64_t m_nextAsk = kAskEvery;
    std::size_t m_headings = 0;
    bool m_failed = false;
    bool m_cancelled = false;
};

} // namespace

void removeBookScratch(const std::string &scratch)
{
    std::error_code ec;
    std::filesystem::remove(scratch, ec);
}

std::optional<std::string> decodeBook(const std::string &fileName, const std::string &scratch, bool byChapter,
                                      MessageLanguage language, DecodedBook &book, const std::function<bool()> &goOn)
{
    errno = 0;
    File file(scratch, File::Mode::Write);
    if (!file.isOpen())
        return ioMessage(language, msg::SplitCannotCreateFile, scratch, lastReason());
    ScratchSink sink(file, book, byChapter, goOn);
    books::ReadOptions options;
    options.language = language;
    const books::BookResult result =
        books::readBook(books::BookInput::file(fileName), books::bookFormat(fileName), sink, options);
    if (sink.cancelled()) {
        removeBookScratch(scratch);
        book.cancelled = true;
        return std::nullopt;
    }
    std::optional<std::string> failure;
    if (sink.failed())
        failure = ioMessage(language, msg::SplitCannotWrite, scratch, lastReason());
    else if (sink.tooManyChapters())
        failure = localized(language, msg::BookTooManyChapters,
                            {text::fromUtf8Lossy(fileName), std::to_string(kMaxChapters)});
    else if (result.error)
        failure = books::errorText(*result.error, language);
    else if (!file.close())
        failure = ioMessage(language, msg::SplitCannotWrite, scratch, lastReason());
    if (failure) {
        removeBookScratch(scratch);
        return failure;
    }
    // A book without a chapter (an empty body) is one untitled chapter.
    if (book.chapters.empty())
        book.chapters.emplace_back();
    // Untitled chapters are named by their place among themselves in the
    // book, so that the contents reads "Глава 1, Глава 2" in book order.
    std::int64_t untitled = 0;
    for (ChapterMark &chapter : book.chapters)
        if (chapter.title.empty())
            chapter.title = localized(language, msg::SplitUntitledChapter) + std::to_string(++untitled);
    book.info = result.info;
    book.unmappable = books::unmappableText(fileName, result.unmappable, language);
    for (const books::BookWarning &warning : result.warnings)
        book.warnings.push_back(books::warningText(fileName, warning, language));
    return std::nullopt;
}

} // namespace quorvit::splitting::detail
