// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/ReadBook.h"

#include "books/BookText.h"
#include "books/EpubReader.h"
#include "books/Fb2Reader.h"
#include "books/MobiReader.h"
#include "books/OfficeReader.h"
#include "books/XhtmlContent.h"
#include "books/XmlStream.h"
#include "books/ZipArchive.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace quorvit::books {

namespace {

using detail::BookText;
using detail::endsWithNoCase;
using detail::XmlStream;

BookError error(Problem problem, std::string detail = {})
{
    BookError result;
    result.problem = problem;
    result.detail = std::move(detail);
    return result;
}

// One FB2 document, whole in memory so that one that is not well-formed is
// known before any of its text is written; then read in recovery mode.
std::optional<BookError> readFb2(std::string_view bytes, const std::string &member, BookText &out,
                                 const ReadOptions &options, BookInfo &info)
{
    const std::string name = member.empty() ? std::string("book.fb2") : member;
    const XmlStream::Opened opened = XmlStream::open(bytes, name);
    const auto xmlProblem = [&](const XmlStream::Error &xmlError) {
        BookError result = error(
            XmlStream::isEntityLoop(xmlError.code) ? Problem::EntityExpansion : Problem::InvalidXml, xmlError.message);
        result.line = xmlError.line;
        result.xmlCode = xmlError.code;
        result.xmlEmpty = xmlError.blank;
        result.member = member;
        return result;
    };
    if (opened.error)
        return xmlProblem(*opened.error);
    if (opened.recovered)
        out.warn(detail::recoveredWarning(member, *opened.recovered));
    XmlStream &xml = *opened.stream;
    detail::Fb2Reader reader(xml, out, options);
    std::optional<BookError> result = reader.read();
    info = reader.info();
    if (!result && xml.error())
        result = xmlProblem(*xml.error());
    if (result && result->member.empty())
        result->member = member;
    return result;
}

std::optional<BookError> readAll(const BookInput &input, std::string &bytes);

std::optional<BookError> readFb2File(const BookInput &input, BookText &out, const ReadOptions &options, BookInfo &info)
{
    if (input.inMemory)
        return readFb2(input.bytes, {}, out, options, info);
    std::string bytes;
    if (auto failure = readAll(input, bytes))
        return failure;
    return readFb2(bytes, {}, out, options, info);
}

std::optional<BookError> readFb2Zip(const BookInput &input, BookText &out, const ReadOptions &options, BookInfo &info)
{
    std::optional<BookError> failure;
    auto archive = detail::ZipArchive::open(input, failure);
    if (!archive)
        return failure;
    std::int64_t index = -1;
    for (std::int64_t i = 0; i < archive->count() && index < 0; ++i)
        if (endsWithNoCase(archive->name(i), ".fb2"))
            index = i;
    if (index < 0) {
        BookError none = error(Problem::NotABook, "the archive holds no .fb2 file");
        none.detailRu = "в архиве нет файла .fb2";
        return none;
    }
    auto member = archive->openMember(index, failure);
    if (!member)
        return failure;
    std::string bytes;
    if ((failure = member->readAll(bytes)))
        return failure;
    return readFb2(bytes, member->name(), out, options, info);
}

std::optional<BookError> readEpub(const BookInput &input, BookText &out, const ReadOptions &options, BookInfo &info)
{
    std::optional<BookError> failure;
    auto archive = detail::ZipArchive::open(input, failure);
    if (!archive)
        return failure;
    detail::EpubReader reader(*archive, out, options);
    failure = reader.read();
    info = reader.info();
    return failure;
}

// Whole, as the HTML parser takes it; a page is bounded by kMaxMemberBytes.
std::optional<BookError> readAll(const BookInput &input, std::string &bytes)
{
    if (input.inMemory) {
        bytes = input.bytes;
        return std::nullopt;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(input.name.c_str(), "rb"), &std::fclose);
    if (!file)
        return error(Problem::CannotOpen, std::strerror(errno));
    char block[64 * 1024];
    while (const std::size_t n = std::fread(block, 1, sizeof block, file.get())) {
        bytes.append(block, n);
        if (bytes.size() > kMaxMemberBytes) {
            BookError tooLarge = error(Problem::MemberTooLarge);
            tooLarge.member = std::filesystem::path(input.name).filename().string();
            tooLarge.size = bytes.size();
            return tooLarge;
        }
    }
    if (std::ferror(file.get()))
        return error(Problem::CannotOpen, std::strerror(errno));
    return std::nullopt;
}

// A saved web page: its headings h1 to h3 start chapters; what comes before
// the first is a chapter titled by the page's title.
std::optional<BookError> readHtml(const BookInput &input, BookText &out, const ReadOptions &options, BookInfo &info)
{
    std::string bytes;
    if (auto failure = readAll(input, bytes))
        return failure;
    const auto xml = XmlStream::html(bytes, "page.html");
    if (!xml)
        return error(Problem::NotABook, "no HTML could be read from it");
    detail::XhtmlContent content(out, options, {});
    content.onHeading = [&](int level) {
        if (level <= 3)
            out.startChapter(level);
    };
    while (!out.stopped() && xml->next()) {
        if (xml->node() == XmlStream::Node::Start && xml->localName() == "body")
            out.startChapter(0, content.documentTitle());
        if (auto failure = content.visit(*xml))
            return failure;
    }
    info.title = BookText::plainW1251(content.documentTitle());
    info.author = BookText::plainW1251(content.author());
    return std::nullopt;
}

std::optional<BookError> readOffice(const BookInput &input, BookFormat format, BookText &out,
                                    const ReadOptions &options, BookInfo &info)
{
    std::optional<BookError> failure;
    auto archive = detail::ZipArchive::open(input, failure);
    if (!archive)
        return failure;
    return format == BookFormat::Docx ? detail::readDocx(*archive, out, options, info)
                                      : detail::readOdt(*archive, out, options, info);
}

std::optional<BookError> readMobiFile(const BookInput &input, BookText &out, const ReadOptions &options, BookInfo &info)
{
    if (input.inMemory)
        return detail::readMobi(input.bytes, out, options, info);
    std::string bytes;
    if (auto failure = readAll(input, bytes))
        return failure;
    return detail::readMobi(bytes, out, options, info);
}

// Counts the text on its way to the sink and stops the reading past the limit.
class LimitedSink : public BookSink {
  public:
    explicit LimitedSink(BookSink &sink) : m_sink(sink) {}
    bool chapter(const Chapter &chapter) override { return m_sink.chapter(chapter); }
    bool text(std::string_view piece) override
    {
        m_total += piece.size();
        if (m_total > kMaxTextBytes) {
            m_over = true;
            return false;
        }
        return m_sink.text(piece);
    }
    bool over() const { return m_over; }
    std::uint64_t total() const { return m_total; }

  private:
    BookSink &m_sink;
    std::uint64_t m_total = 0;
    bool m_over = false;
};

} // namespace

namespace detail {

BookResult readBookHere(const BookInput &input, BookFormat format, BookSink &sink, const ReadOptions &options)
{
    BookResult result;
    LimitedSink limited(sink);
    BookText out(limited, options);
    std::optional<BookError> failure;
    switch (format) {
    case BookFormat::PlainText:
        failure = error(Problem::NotABook, "it is neither FB2 nor EPUB");
        failure->detailRu = "это ни FB2, ни EPUB";
        break;
    case BookFormat::Fb2: failure = readFb2File(input, out, options, result.info); break;
    case BookFormat::Fb2Zip: failure = readFb2Zip(input, out, options, result.info); break;
    case BookFormat::Epub: failure = readEpub(input, out, options, result.info); break;
    case BookFormat::Html: failure = readHtml(input, out, options, result.info); break;
    case BookFormat::Docx:
    case BookFormat::Odt: failure = readOffice(input, format, out, options, result.info); break;
    case BookFormat::Mobi: failure = readMobiFile(input, out, options, result.info); break;
    }
    if (!failure && limited.over()) {
        failure = error(Problem::TextTooLarge);
        failure->size = limited.total();
    }
    if (failure) {
        failure->file = input.name;
        result.error = std::move(failure);
    } else if (!out.stopped()) {
        out.finish();
    }
    result.stopped = !result.error && out.stopped();
    result.chapters = out.chapters();
    result.unmappable = out.unmappable();
    result.warnings = out.warnings();
    return result;
}

} // namespace detail

} // namespace quorvit::books
