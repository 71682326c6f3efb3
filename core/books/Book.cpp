// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/Book.h"

#include "books/BookMessages.h"
#include "books/BookText.h"
#include "books/EpubReader.h"
#include "books/Fb2Reader.h"
#include "books/MobiReader.h"
#include "books/OfficeReader.h"
#include "books/XhtmlContent.h"
#include "books/XmlStream.h"
#include "books/ZipArchive.h"
#include "text/Cp1251.h"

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
using detail::XmlStream;

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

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
        out.warn({.kind = BookWarning::Kind::Recovered,
                  .member = member,
                  .line = opened.recovered->line,
                  .detail = opened.recovered->message,
                  .xmlCode = opened.recovered->code,
                  .xmlEmpty = opened.recovered->blank});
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
    char block[64 * 1024];
    for (int n = 0; (n = member->read(block, sizeof block)) != 0;) {
        if (n < 0)
            return member->error();
        bytes.append(block, static_cast<std::size_t>(n));
    }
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

// The few plain words libxml2's errors are told in.
enum class XmlWords { Empty, TooLarge, NotWellFormed };

XmlWords xmlWords(int code, bool blank)
{
    if (blank || XmlStream::isEmptyDocument(code))
        return XmlWords::Empty;
    return XmlStream::isTooLarge(code) ? XmlWords::TooLarge : XmlWords::NotWellFormed;
}

std::string plainXmlWords(XmlWords words, MessageLanguage language)
{
    const bool en = language == MessageLanguage::English;
    switch (words) {
    case XmlWords::Empty: return w1251(en ? "the file is empty" : "файл пуст");
    case XmlWords::TooLarge:
        return w1251(en ? "a part of the XML is too large or nested too deep"
                        : "фрагмент XML слишком велик или слишком глубоко вложен");
    case XmlWords::NotWellFormed: break;
    }
    return w1251(en ? "the XML is not well-formed" : "XML составлен неверно");
}

std::string hex(char32_t codePoint)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

} // namespace

BookFormat bookFormat(std::string_view fileName)
{
    if (endsWithNoCase(fileName, ".fb2"))
        return BookFormat::Fb2;
    if (endsWithNoCase(fileName, ".zip"))
        return BookFormat::Fb2Zip;
    if (endsWithNoCase(fileName, ".epub"))
        return BookFormat::Epub;
    if (endsWithNoCase(fileName, ".htm") || endsWithNoCase(fileName, ".html"))
        return BookFormat::Html;
    if (endsWithNoCase(fileName, ".docx"))
        return BookFormat::Docx;
    if (endsWithNoCase(fileName, ".odt"))
        return BookFormat::Odt;
    for (const char *kindle : {".mobi", ".azw3", ".azw", ".prc"})
        if (endsWithNoCase(fileName, kindle))
            return BookFormat::Mobi;
    return BookFormat::PlainText;
}

bool readsAsBook(std::string_view fileName, bool convertsText)
{
    const BookFormat format = bookFormat(fileName);
    return format == BookFormat::Html ? convertsText : format != BookFormat::PlainText;
}

std::string Chapter::title() const
{
    for (auto it = headings.rbegin(); it != headings.rend(); ++it)
        if (!it->text.empty())
            return it->text;
    return {};
}

BookResult readBook(const BookInput &input, BookFormat format, BookSink &sink, const ReadOptions &options)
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

std::string errorText(const BookError &error, MessageLanguage language)
{
    const bool en = language == MessageLanguage::English;
    const std::string file = text::fromUtf8Lossy(error.file);
    const std::string member = text::fromUtf8Lossy(error.member);
    const std::string detail = text::fromUtf8Lossy(error.detail);
    const std::string line = std::to_string(error.line);
    std::string text = w1251(en ? "The book " : "Книга ") + file + ": ";
    const auto add = [&](std::string_view ru, std::string_view english) { text += w1251(en ? english : ru); };
    // A detail of the program's own comes in either language; a library's
    // words only in English, where they are kept for a report.
    const std::string ownDetail = en ? detail : text::fromUtf8Lossy(error.detailRu);
    const std::string libraryDetail = en ? detail : std::string();
    switch (error.problem) {
    case Problem::CannotOpen:
        text = w1251(en ? "Cannot read the book " : "Не удалось прочитать книгу ") + file + ": " + detail;
        break;
    case Problem::DamagedArchive:
        if (member.empty()) {
            add("архив повреждён или обрезан", "the archive is damaged or cut short");
        } else {
            add("файл ", "the member ");
            text += member;
            add(" в архиве повреждён", " of the archive is damaged");
        }
        if (!libraryDetail.empty())
            text += " (" + libraryDetail + ")";
        break;
    case Problem::UnsafePath:
        add("путь ", "the path ");
        text += member;
        add(" в архиве ведёт за его пределы", " in the archive leads outside it");
        break;
    case Problem::MemberTooLarge:
        add("файл ", "the member ");
        text += member;
        add(" в архиве распаковывается в ", " unpacks to ");
        text += std::to_string(error.size);
        add(" байт, а допустимо не больше ", " bytes, more than the allowed ");
        text += std::to_string(kMaxMemberBytes);
        break;
    case Problem::Encrypted:
        add("файл ", "the member ");
        text += member;
        add(" в архиве зашифрован", " of the archive is encrypted");
        break;
    case Problem::MissingMember:
        add("в архиве нет файла ", "the archive lacks the file ");
        text += member;
        break;
    case Problem::InvalidXml:
    case Problem::EntityExpansion:
        if (error.problem == Problem::InvalidXml)
            add("ошибка XML", "invalid XML");
        else
            add("сущности XML разрастаются без предела", "XML entities expand without bound");
        if (!member.empty()) {
            add(" в ", " in ");
            text += member;
        }
        if (error.line > 0) {
            add(", строка ", " at line ");
            text += line;
        }
        if (error.xmlCode == 0) {
            if (!ownDetail.empty())
                text += ": " + ownDetail;
        } else if (error.problem == Problem::InvalidXml) {
            // libxml2's words mapped to a few plain ones; the original stays in English.
            const XmlWords words = xmlWords(error.xmlCode, error.xmlEmpty);
            if (words != XmlWords::NotWellFormed) {
                text += ": " + plainXmlWords(words, language);
                if (en && !detail.empty())
                    text += " (" + detail + ")";
            } else if (en) {
                text += ": " + detail;
            } else {
                text += ": " + plainXmlWords(words, language);
            }
        } else if (en && !detail.empty()) {
            text += ": " + detail;
        }
        break;
    case Problem::TextTooLarge:
        add("текст книги больше допустимых ", "the book's text is larger than the allowed ");
        text += std::to_string(kMaxTextBytes / (1024 * 1024));
        add(" МБ", " MB");
        if (error.size > kMaxTextBytes) {
            add(" (не меньше ", " (at least ");
            text += std::to_string(error.size / (1024 * 1024));
            add(" МБ)", " MB)");
        }
        break;
    case Problem::DamagedFile:
        text += localized(language, msg::BookDamaged);
        if (!libraryDetail.empty())
            text += " (" + libraryDetail + ")";
        break;
    case Problem::Drm: text += localized(language, msg::BookDrm); break;
    case Problem::NotABook:
        text = w1251(en ? "The file " : "Файл ") + file + w1251(en ? " is not a book" : " не книга");
        if (!member.empty())
            text += " (" + member + ")";
        if (!ownDetail.empty())
            text += ": " + ownDetail;
        break;
    }
    return text;
}

std::string warningText(const std::string &file, const BookWarning &warning, MessageLanguage language)
{
    const bool en = language == MessageLanguage::English;
    std::string text = w1251(en ? "The book " : "Книга ") + text::fromUtf8Lossy(file) + ": ";
    const std::string member = text::fromUtf8Lossy(warning.member);
    switch (warning.kind) {
    case BookWarning::Kind::Recovered:
        text += w1251(en ? "invalid XML" : "ошибка XML");
        if (!member.empty())
            text += w1251(en ? " in " : " в ") + member;
        if (warning.line > 0)
            text += w1251(en ? " at line " : ", строка ") + std::to_string(warning.line);
        // libxml2's own words in English only, as in errorText.
        if (en && !warning.detail.empty())
            text += " (" + text::fromUtf8Lossy(warning.detail) + ")";
        else if (!en)
            text += " (" + plainXmlWords(xmlWords(warning.xmlCode, warning.xmlEmpty), language) + ")";
        text += w1251(en ? "; read as far as it could be, some text may be missing"
                         : "; прочитано, сколько удалось, часть текста может пропасть");
        break;
    case BookWarning::Kind::ContentsUnresolved:
        text += w1251(en ? "the table of contents " : "оглавление ") + member;
        text += w1251(en ? " leads to the book's files in " : " ведёт к файлам книги в ") +
                std::to_string(warning.resolved) + w1251(en ? " of " : " из ") + std::to_string(warning.entries);
        text += w1251(en ? " entries; every file of the reading order is a chapter instead"
                         : " пунктов; главами стали файлы в порядке чтения");
        break;
    case BookWarning::Kind::SpineRepeats:
        text += w1251(en ? "the reading order (" : "порядок чтения (") + member;
        text += w1251(en ? ") names files it named before; each is read once, "
                         : ") называет уже названные в нём файлы; каждый прочитан один раз, ");
        text += w1251(en ? "repeats skipped: " : "пропущено повторов: ") + std::to_string(warning.entries);
        break;
    case BookWarning::Kind::ContentsAstray:
        text += w1251(en ? "the table of contents " : "оглавление ") + member;
        text += w1251(en ? " leads onward through the book's files in " : " ведёт дальше по файлам книги в ") +
                std::to_string(warning.resolved) + w1251(en ? " of " : " из ") + std::to_string(warning.entries);
        text += w1251(en ? " entries; every file of the reading order is a chapter instead"
                         : " пунктов; главами стали файлы в порядке чтения");
        break;
    }
    return text;
}

std::string unmappableText(const std::string &file, const Unmappable &unmappable, MessageLanguage language)
{
    if (unmappable.count == 0)
        return {};
    const bool en = language == MessageLanguage::English;
    std::string text = w1251(en ? "The book " : "Книга ") + text::fromUtf8Lossy(file) + ": ";
    text += w1251(en ? "characters that Windows-1251 lacks (" : "символы, которых нет в Windows-1251 (");
    text += std::to_string(unmappable.count) + "): ";
    std::string kinds;
    const auto kind = [&](std::uint64_t count, std::string_view ru, std::string_view english) {
        if (count > 0)
            kinds += (kinds.empty() ? "" : ", ") + w1251(en ? english : ru) + std::to_string(count);
    };
    kind(unmappable.dropped, "пропущено ", "left out ");
    kind(unmappable.transliterated, "записано близкими буквами ", "written in their nearest form ");
    kind(unmappable.replaced, "заменено на \"?\" ", "replaced by \"?\" ");
    text += kinds + ": ";
    for (std::size_t i = 0; i < unmappable.examples.size(); ++i)
        text += (i ? ", " : "") + hex(unmappable.examples[i]);
    if (unmappable.moreKinds)
        text += ", ...";
    text += w1251(en ? "; the first in line " : "; первый в строке ") + std::to_string(unmappable.firstLine);
    text += unmappable.firstChapter.empty()
                ? w1251(en ? " of an untitled chapter" : " главы без названия")
                : w1251(en ? " of the chapter \"" : " главы \"") + unmappable.firstChapter + "\"";
    return text;
}

} // namespace quorvit::books
