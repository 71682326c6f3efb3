// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/Book.h"

#include "books/BookMessages.h"
#include "books/XmlStream.h"
#include "formats/FormatsModule.h"
#include "text/Cp1251.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quorvit::books {

namespace {

using detail::endsWithNoCase;
using detail::XmlStream;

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
    if (const formats::Functions *module = formats::functions())
        return module->readBook(input, format, sink, options);
    BookResult result;
    BookError missing;
    missing.problem = Problem::NoReader;
    missing.file = input.name;
    missing.detail = formats::loadError();
    result.error = std::move(missing);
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
    case Problem::NoReader:
        text = w1251(en ? "Cannot read the book " : "Не удалось прочитать книгу ") + file + ": " +
               localized(language, msg::BookNoReader);
        if (!detail.empty())
            text += " (" + detail + ")";
        break;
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
    case BookWarning::Kind::EmptyMember:
        text += w1251(en ? "the file " : "файл ") + member;
        text += w1251(en ? " of the book is empty; it was left out" : " книги пуст; он пропущен");
        break;
    case BookWarning::Kind::NotXmlMember:
        text += w1251(en ? "the file " : "файл ") + member;
        text += w1251(en ? " of the book holds no XML (text without markup or other bytes); it was left out and its "
                           "text is missing"
                         : " книги не содержит XML (текст без разметки или другие байты); он пропущен, и его текста "
                           "в книге нет");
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
