// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/Book.h"
#include "books/EpubReader.h"
#include "books/ZipArchive.h"
#include "text/Cp1251.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace quorvit::books {
namespace {

const std::string kBooks = std::string(QUORVIT_TEST_DATA) + "/books/";

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes down what a book hands over, chapters marked by a line of their own:
// "=== <number>: [<level>:<heading>]...", the text as it came. UTF-8.
class DumpSink : public BookSink {
  public:
    std::string dump;
    std::string raw; // the text alone, Windows-1251
    std::vector<Chapter> chapters;
    int stopAtChapter = 0;

    bool chapter(const Chapter &chapter) override
    {
        chapters.push_back(chapter);
        if (static_cast<int>(chapter.number) == stopAtChapter)
            return false;
        dump += "=== " + std::to_string(chapter.number) + ":";
        for (const Heading &heading : chapter.headings)
            dump += " [" + std::to_string(heading.level) + ":" + text::toUtf8(heading.text) + "]";
        dump += "\n";
        return true;
    }
    bool text(std::string_view piece) override
    {
        EXPECT_FALSE(chapters.empty()) << "text before the first chapter";
        raw += piece;
        dump += text::toUtf8(piece);
        return true;
    }
};

BookResult read(const std::string &name, DumpSink &sink, TextForm form = TextForm::Html)
{
    ReadOptions options;
    options.form = form;
    return readBook(BookInput::file(kBooks + name), bookFormat(name), sink, options);
}

struct BookCase {
    const char *name;
    const char *book;
    const char *expected;
};

class BookText : public testing::TestWithParam<BookCase> {};

// The whole text and every chapter of each test book, compared with what a
// reader of the book sees (tests/data/books/expected, UTF-8).
TEST_P(BookText, GivesTheChaptersAndTextOfTheBook)
{
    DumpSink sink;
    const BookResult result = read(GetParam().book, sink);
    ASSERT_FALSE(result.error) << errorText(*result.error, MessageLanguage::English);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.chapters, static_cast<std::int64_t>(sink.chapters.size()));
    EXPECT_EQ(sink.dump, fileBytes(kBooks + "expected/" + GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Books, BookText,
                         testing::Values(BookCase{"Fb2Windows1251", "cp1251.fb2", "cp1251.txt"},
                                         BookCase{"Fb2Zipped", "cp1251.fb2.zip", "cp1251.txt"},
                                         BookCase{"Fb2NestedUtf8", "nested-utf8.fb2", "nested-utf8.txt"},
                                         BookCase{"Epub2", "epub2.epub", "epub2.txt"},
                                         BookCase{"Epub3", "epub3.epub", "epub3.txt"},
                                         BookCase{"Fb2ThreeLevels", "nested3.fb2", "nested3-fb2.txt"},
                                         BookCase{"EpubThreeLevelsH1ToH6", "nested3.epub", "nested3-epub.txt"}),
                         [](const testing::TestParamInfo<BookCase> &param) { return param.param.name; });

TEST(BookRead, TakesTitleAndAuthorsFromTheMetadata)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"cp1251.fb2", "Тихая заводь", "Иван Петрович Сидоров"},
        {"nested-utf8.fb2", "Времена года", "Анна Лесная, Соавтор"},
        {"epub2.epub", "Морские рассказы", "Пётр Морской"},
        {"epub3.epub", "Городские истории", "Мария Городская, Олег Уличный"},
    };
    for (const auto &[book, title, author] : cases) {
        DumpSink sink;
        const BookResult result = read(book, sink);
        EXPECT_EQ(text::toUtf8(result.info.title), title) << book;
        EXPECT_EQ(text::toUtf8(result.info.author), author) << book;
    }
}

TEST(BookRead, PlainFormDropsEmphasisAndEscapesNothing)
{
    DumpSink sink;
    ASSERT_FALSE(read("cp1251.fb2", sink, TextForm::Plain).error);
    EXPECT_NE(sink.raw.find(w1251("Утро было тихим, а вода — холодной.\n")), std::string::npos);
    EXPECT_NE(sink.raw.find(w1251("Цена — 5 < 7 & 3 > 2, № 12.\n")), std::string::npos);
    EXPECT_EQ(sink.raw.find('<'), sink.raw.find(w1251("< 7")));
}

TEST(BookRead, HtmlFormClosesEmphasisAtEveryLineEnd)
{
    DumpSink sink;
    ASSERT_FALSE(read("epub2.epub", sink).error);
    EXPECT_NE(sink.dump.find("<i>Волны</i>\n<i>и ветер</i>\n"), std::string::npos);
}

TEST(BookRead, StopsWhenTheSinkSaysSo)
{
    DumpSink sink;
    sink.stopAtChapter = 2;
    const BookResult result = read("nested-utf8.fb2", sink);
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(sink.chapters.size(), 2u);
    EXPECT_EQ(sink.dump.find("Глава 2"), std::string::npos);
}

TEST(BookRead, ReadsFromMemoryAsFromTheFile)
{
    for (const std::string book : {"cp1251.fb2", "epub3.epub"}) {
        DumpSink fromFile;
        read(book, fromFile);
        const std::string bytes = fileBytes(kBooks + book);
        DumpSink fromMemory;
        const BookResult result = readBook(BookInput::memory(book, bytes), bookFormat(book), fromMemory);
        EXPECT_FALSE(result.error) << book;
        EXPECT_EQ(fromMemory.dump, fromFile.dump) << book;
    }
}

TEST(BookRead, ReportsCharactersThatWindows1251Lacks)
{
    DumpSink sink;
    const BookResult result = read("nested-utf8.fb2", sink);
    ASSERT_FALSE(result.error);
    // "é" becomes "e"; the stress mark over "о" is left out.
    EXPECT_NE(sink.dump.find("кафе «Cafe»"), std::string::npos);
    EXPECT_NE(sink.dump.find("Дорога пылила."), std::string::npos);
    EXPECT_EQ(result.unmappable.count, 2u);
    EXPECT_EQ(result.unmappable.examples, (std::vector<char32_t>{0xE9, 0x301}));
    EXPECT_EQ(text::toUtf8(unmappableText("nested-utf8.fb2", result.unmappable, MessageLanguage::English)),
              "The book nested-utf8.fb2: characters that Windows-1251 lacks (2): left out 1, written in their "
              "nearest form 1: U+00E9, U+0301; the first in line 3 of the chapter \"Глава 2. Лето\"");
    EXPECT_EQ(text::toUtf8(unmappableText("nested-utf8.fb2", result.unmappable, MessageLanguage::Russian)),
              "Книга nested-utf8.fb2: символы, которых нет в Windows-1251 (2): пропущено 1, записано близкими "
              "буквами 1: U+00E9, U+0301; первый в строке 3 главы \"Глава 2. Лето\"");

    DumpSink clean;
    const BookResult none = read("cp1251.fb2", clean);
    EXPECT_EQ(none.unmappable.count, 0u);
    EXPECT_EQ(unmappableText("cp1251.fb2", none.unmappable, MessageLanguage::English), "");
}

TEST(BookRead, KeepsMemoryBoundedOnAnEndlessTitle)
{
    // A title of 300 000 bytes: the chapter is announced once 64 KB wait,
    // with its heading cut short; the text keeps the whole title.
    const std::string word = "слово ";
    std::string title;
    while (title.size() < 300000)
        title += word;
    const std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><title><p>" +
                             title + "</p></title><p>Текст.</p></section></body></FictionBook>";
    DumpSink sink;
    const BookResult result = readBook(BookInput::memory("long.fb2", book), BookFormat::Fb2, sink);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(sink.chapters.size(), 1u);
    const std::string heading = sink.chapters[0].title();
    EXPECT_LE(heading.size(), kMaxHeadingBytes);
    EXPECT_TRUE(w1251(title).starts_with(heading));
    EXPECT_EQ(std::count(sink.raw.begin(), sink.raw.end(), '\n'), 2);
    EXPECT_GT(sink.raw.size(), 150000u);
}

TEST(BookRead, KeepsAFullHeadingAtItsLimitWhenTheTitleGoesOn)
{
    // The first paragraph fills the heading; the separator before the second must not overflow it.
    const std::string full(kMaxHeadingBytes + 50, 'a');
    const std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><title><p>" + full +
                             "</p><p>b</p></title><p>Text.</p></section></body></FictionBook>";
    DumpSink sink;
    const BookResult result = readBook(BookInput::memory("full.fb2", book), BookFormat::Fb2, sink);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(sink.chapters.size(), 1u);
    EXPECT_EQ(sink.chapters[0].title(), std::string(kMaxHeadingBytes, 'a'));
}

struct HostileCase {
    const char *name;
    const char *book;
    Problem problem;
    const char *member;
    const char *english; // the whole message, the file name as "BOOK"
};

class HostileBook : public testing::TestWithParam<HostileCase> {};

// Every damaged or hostile book is refused with a message that names the file
// and what is wrong, and without any of its text.
TEST_P(HostileBook, IsRefusedWithAClearMessage)
{
    const HostileCase &c = GetParam();
    DumpSink sink;
    const std::string path = kBooks + c.book;
    const BookResult result = readBook(BookInput::file(path), bookFormat(path), sink);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->problem, c.problem);
    EXPECT_EQ(result.error->file, path);
    EXPECT_EQ(result.error->member, c.member);
    std::string expected = c.english;
    expected.replace(expected.find("BOOK"), 4, path);
    EXPECT_EQ(text::toUtf8(errorText(*result.error, MessageLanguage::English)), expected);
    EXPECT_NE(errorText(*result.error, MessageLanguage::Russian).find(path), std::string::npos);
    if (c.problem != Problem::InvalidXml) {
        EXPECT_EQ(sink.raw, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, HostileBook,
    testing::Values(
        HostileCase{"TruncatedArchive", "hostile/truncated.fb2.zip", Problem::DamagedArchive, "",
                    "The book BOOK: the archive is damaged or cut short (Not a zip archive)"},
        HostileCase{"MemberOf2GB", "hostile/huge-member.fb2.zip", Problem::MemberTooLarge, "book.fb2",
                    "The book BOOK: the member book.fb2 unpacks to 2147483648 bytes, more than the allowed "
                    "268435456"},
        HostileCase{"DotDotInArchive", "hostile/dotdot.epub", Problem::UnsafePath, "OEBPS/../../escape.xhtml",
                    "The book BOOK: the path OEBPS/../../escape.xhtml in the archive leads outside it"},
        HostileCase{"ReferenceOutOfArchive", "hostile/outside-href.epub", Problem::UnsafePath, "../../ch1.xhtml",
                    "The book BOOK: the path ../../ch1.xhtml in the archive leads outside it"},
        HostileCase{"EntityBomb", "hostile/bomb.fb2", Problem::EntityExpansion, "",
                    "The book BOOK: XML entities expand without bound at line 1: Detected an entity reference "
                    "loop"},
        HostileCase{"EntityBombInDocx", "hostile/bomb.docx", Problem::EntityExpansion, "word/document.xml",
                    "The book BOOK: XML entities expand without bound in word/document.xml at line 1: Detected an "
                    "entity reference loop"},
        HostileCase{"EntityBombInOdt", "hostile/bomb.odt", Problem::EntityExpansion, "content.xml",
                    "The book BOOK: XML entities expand without bound in content.xml at line 1: Detected an entity "
                    "reference loop"},
        HostileCase{"ExternalEntityInOdt", "hostile/xxe.odt", Problem::InvalidXml, "content.xml",
                    "The book BOOK: invalid XML in content.xml: the entity 'secret' is not one of XML's own"},
        HostileCase{"OdtMemberOf2GB", "hostile/huge-member.odt", Problem::MemberTooLarge, "content.xml",
                    "The book BOOK: the member content.xml unpacks to 2147483648 bytes, more than the allowed "
                    "268435456"},
        // Every page empty: no text at all can be had.
        HostileCase{"EpubWithoutAnyPage", "hostile/no-page.epub", Problem::InvalidXml, "EPUB/nav.xhtml",
                    "The book BOOK: invalid XML in EPUB/nav.xhtml at line 1: the file is empty (Extra content at the "
                    "end of the document)"},
        HostileCase{"NoXmlAtAll", "hostile/not-xml.fb2", Problem::InvalidXml, "",
                    "The book BOOK: invalid XML at line 1: the file is empty (Document is empty)"},
        HostileCase{"ZipWithoutFb2", "hostile/no-fb2.zip", Problem::NotABook, "",
                    "The file BOOK is not a book: the archive holds no .fb2 file"},
        HostileCase{"EpubWithoutContainer", "hostile/no-container.epub", Problem::MissingMember,
                    "META-INF/container.xml", "The book BOOK: the archive lacks the file META-INF/container.xml"},
        HostileCase{"NoSuchFile", "hostile/missing.fb2", Problem::CannotOpen, "",
                    "Cannot read the book BOOK: No such file or directory"},
        HostileCase{"KindleWithDrm", "hostile/drm.mobi", Problem::Drm, "",
                    "The book BOOK: the book is locked by DRM (copy protection) and cannot be read; only books "
                    "without DRM are read"},
        HostileCase{"KindleCutInHalf", "hostile/truncated.mobi", Problem::DamagedFile, "",
                    "The book BOOK: the file is damaged or cut short (it ends before its record 2 of 9)"},
        HostileCase{"KindleOf65535Records", "hostile/many-records.mobi", Problem::DamagedFile, "",
                    "The book BOOK: the file is damaged or cut short (it declares 65535 records)"},
        HostileCase{"KindleRecordsOutOfOrder", "hostile/records-out-of-order.mobi", Problem::DamagedFile, "",
                    "The book BOOK: the file is damaged or cut short (its record 8 starts inside another)"},
        HostileCase{"KindleOf65535TextRecords", "hostile/many-text-records.mobi", Problem::DamagedFile, "",
                    "The book BOOK: the file is damaged or cut short (it declares 65535 text records in 9 records)"},
        HostileCase{"KindleTextOf4GB", "hostile/huge-text.mobi", Problem::TextTooLarge, "",
                    "The book BOOK: the book's text is larger than the allowed 512 MB (at least 4095 MB)"},
        HostileCase{"NotAKindleBook", "hostile/not-mobi.azw3", Problem::NotABook, "",
                    "The file BOOK is not a book: it has no MOBI header"}),
    [](const testing::TestParamInfo<HostileCase> &param) { return param.param.name; });

// Letters, digits and the code page's letters: the words of a text, Windows-1251.
// A capital or a digit right after a small letter starts a word, since
// calibre's plain text runs some blocks together ("ГородВёрсты", "notes1").
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> found;
    std::string word;
    bool letter = false;
    bool small = false;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool isSmall = (b >= 'a' && b <= 'z') || b >= 0xE0 || b == 0xB8;
        const bool isLetter = isSmall || (b >= 'A' && b <= 'Z') || b >= 0xC0 || b == 0xA8;
        const bool isWordChar = isLetter || (b >= '0' && b <= '9');
        if (small && isWordChar && !isSmall) {
            found.push_back(word);
            word.clear();
            letter = false;
        }
        small = isSmall;
        if (isWordChar) {
            word += c;
            letter = letter || isLetter;
            continue;
        }
        if (letter)
            found.push_back(word);
        word.clear();
        letter = false;
    }
    if (letter)
        found.push_back(word);
    return found;
}

// Windows-1251 of a UTF-8 text as a book's text is written: the nearest form
// of what the code page lacks.
std::string asBookText(const std::string &utf8)
{
    const std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><p>" + utf8 +
                             "</p></section></body></FictionBook>";
    DumpSink sink;
    ReadOptions plain;
    plain.form = TextForm::Plain;
    EXPECT_FALSE(readBook(BookInput::memory("words.fb2", book), BookFormat::Fb2, sink, plain).error);
    return sink.raw;
}

// Books made by pandoc, two of them damaged as other producers damage theirs,
// and by calibre (its FB2 with and without section titles, EPUB, and Kindle
// books of pandoc's FB2): every word of the producer's own plain text, in its
// order, and the chapters it is split into.
TEST(BookRead, KeepsEveryWordOfBooksThatOthersMade)
{
    using Titles = std::vector<std::string>;
    const Titles pandoc = {"Заметки путника", "Дорога", "Стихи", "Код"};
    const std::vector<std::tuple<std::string, std::string, Titles>> cases = {
        {"pandoc-epub3.epub", "pandoc/book.txt", pandoc},
        {"pandoc-epub2.epub", "pandoc/book.txt", pandoc},
        {"pandoc.fb2", "pandoc/book.txt", {"Дорога", "Стихи", "Код", "Примечания"}},
        {"contents-nowhere.epub", "pandoc/book.txt", pandoc},
        {"not-well-formed.epub", "pandoc/book.txt", pandoc},
        {"calibre/pandoc.mobi",
         "pandoc/book.txt",
         {"Заметки путника", "Заметки путника", "Дорога", "Стихи", "Код", "1"}},
        {"calibre/pandoc.azw3",
         "pandoc/book.txt",
         {"Заметки путника", "Дорога", "Стихи", "Код", "1", "Table of Contents"}},
        {"calibre/titled.fb2", "calibre/titled.txt", {"Заметки путника", "Дорога", "Стихи", "Код", "1"}},
        {"calibre/untitled.fb2", "calibre/untitled.txt", {"Заметки путника", "", "", ""}},
        // Its contents points three chapters at the contents page.
        {"calibre/pandoc.epub", "calibre/pandoc.txt", {"", "Дорога", "Стихи", "Код", "1"}},
    };
    for (const auto &[book, plainText, chapters] : cases) {
        const std::vector<std::string> expected = words(asBookText(fileBytes(kBooks + plainText)));
        ASSERT_GT(expected.size(), 50u) << plainText;
        DumpSink sink;
        const BookResult result = read(book, sink, TextForm::Plain);
        ASSERT_FALSE(result.error) << book;
        const std::vector<std::string> got = words(sink.raw);
        std::size_t at = 0;
        for (const std::string &word : got)
            if (at < expected.size() && word == expected[at])
                ++at;
        EXPECT_EQ(at, expected.size()) << book << ": missing \""
                                       << (at < expected.size() ? text::toUtf8(expected[at]) : "") << "\"";
        // Words leave out punctuation, and so "?", where a character found no form.
        const std::string producer = fileBytes(kBooks + plainText);
        EXPECT_EQ(std::count(sink.raw.begin(), sink.raw.end(), '?'), std::count(producer.begin(), producer.end(), '?'))
            << book << "\n"
            << text::toUtf8(sink.raw);
        std::vector<std::string> titles;
        for (const Chapter &chapter : sink.chapters)
            titles.push_back(text::toUtf8(chapter.title()));
        EXPECT_EQ(titles, chapters) << book << "\n" << sink.dump;
    }
}

TEST(BookRead, PreformattedTextKeepsItsLines)
{
    const std::string nbsp4 = "\u00A0\u00A0\u00A0\u00A0";
    const std::string print = "print(\"http://example.org/a/very/long/path/segment/that/goes/on.html\", i)\n";
    DumpSink epub;
    ASSERT_FALSE(read("pandoc-epub3.epub", epub).error);
    EXPECT_NE(epub.dump.find("\nfor i in range(3):\n" + nbsp4 + print + "\ndone = True\nКонец пути."),
              std::string::npos)
        << epub.dump;
    DumpSink fb2;
    ASSERT_FALSE(read("pandoc.fb2", fb2).error);
    EXPECT_NE(fb2.dump.find("\nfor i in range(3):\n" + nbsp4 + print + "done = True\n"), std::string::npos) << fb2.dump;
    // Inline code stays in its line; blanks between words stay single.
    const std::string inline_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><p>Run "
                                "<code>ls  -l</code> now.</p></section></body></FictionBook>";
    DumpSink code;
    ASSERT_FALSE(readBook(BookInput::memory("code.fb2", inline_), BookFormat::Fb2, code).error);
    EXPECT_NE(code.dump.find("Run ls \u00A0-l now.\n"), std::string::npos) << code.dump;
}

TEST(BookRead, WritesTheNearestFormOfWhatWindows1251Lacks)
{
    // Invisible characters go; letters lose their accents; a mark that the
    // code page holds composed joins its letter; only what has no form is "?".
    const std::string text = "caf\u00E9\u00AD \u2191\uFE0E Stra\u00DFe \u03B1\u2264\u03B2 \u2192 \uFB01n "
                             "\u0438\u0306\u0435\u0308 \u263A\u200B.";
    EXPECT_EQ(text::toUtf8(asBookText(text)), "cafe ? Strasse a<=b -> fin йё ?.\n");
    DumpSink sink;
    const std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><p>" + text +
                             "</p></section></body></FictionBook>";
    const BookResult result = readBook(BookInput::memory("near.fb2", book), BookFormat::Fb2, sink);
    EXPECT_EQ(result.unmappable.dropped, 2u);
    EXPECT_EQ(result.unmappable.transliterated, 7u);
    EXPECT_EQ(result.unmappable.replaced, 2u);
    EXPECT_EQ(result.unmappable.count, 11u);
}

TEST(BookRead, FollowsTheSpineWhenTheContentsLeadsNowhere)
{
    DumpSink sink;
    const BookResult result = read("contents-nowhere.epub", sink);
    ASSERT_FALSE(result.error);
    std::vector<std::string> titles;
    for (const Chapter &chapter : sink.chapters)
        titles.push_back(text::toUtf8(chapter.title()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Заметки путника", "Дорога", "Стихи", "Код"}));
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(text::toUtf8(warningText("b.epub", result.warnings[0], MessageLanguage::English)),
              "The book b.epub: the table of contents EPUB/nav.xhtml leads to the book's files in 0 of 3 entries; "
              "every file of the reading order is a chapter instead");

    // calibre's EPUB of an FB2 points three chapters back at its contents page.
    DumpSink astray;
    const BookResult back = read("calibre/pandoc.epub", astray);
    ASSERT_EQ(back.warnings.size(), 1u);
    EXPECT_EQ(text::toUtf8(warningText("b.epub", back.warnings[0], MessageLanguage::English)),
              "The book b.epub: the table of contents toc.ncx leads onward through the book's files in 2 of 5 "
              "entries; every file of the reading order is a chapter instead");

    DumpSink sound;
    EXPECT_TRUE(read("pandoc-epub3.epub", sound).warnings.empty());
}

TEST(BookRead, RecoversAMemberThatIsNotWellFormed)
{
    DumpSink sink;
    const BookResult result = read("not-well-formed.epub", sink);
    ASSERT_FALSE(result.error);
    EXPECT_NE(sink.dump.find("Илья Дорожный"), std::string::npos);
    EXPECT_NE(sink.dump.find("Конец пути."), std::string::npos);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].kind, BookWarning::Kind::Recovered);
    EXPECT_EQ(result.warnings[0].member, "EPUB/text/title_page.xhtml");
    EXPECT_EQ(text::toUtf8(warningText("b.epub", result.warnings[0], MessageLanguage::English)),
              "The book b.epub: invalid XML in EPUB/text/title_page.xhtml at line 21 (error parsing attribute name); "
              "read as far as it could be, some text may be missing");
    // libxml2's words are kept in English only.
    EXPECT_EQ(text::toUtf8(warningText("b.epub", result.warnings[0], MessageLanguage::Russian)),
              "Книга b.epub: ошибка XML в EPUB/text/title_page.xhtml, строка 21 (XML составлен неверно); "
              "прочитано, сколько удалось, часть текста может пропасть");

    // An FB2 whose tags do not match is read as far as it goes.
    DumpSink fb2;
    const BookResult mismatched = read("hostile/invalid.fb2", fb2);
    ASSERT_FALSE(mismatched.error);
    EXPECT_NE(fb2.dump.find("Начало <i>без конца</i>\n"), std::string::npos) << fb2.dump;
    ASSERT_EQ(mismatched.warnings.size(), 1u);
    EXPECT_EQ(mismatched.warnings[0].line, 6);
}

// libxml2's HTML parser knows no DTD: a web page's own entities are neither
// fetched nor expanded, whatever they point to. What is read stays small.
TEST(BookRead, AWebPageFetchesAndExpandsNoEntity)
{
    std::string bomb = "<!ENTITY a \"aaaaaaaaaa\">";
    for (char name = 'b'; name <= 'j'; ++name)
        bomb += std::string("<!ENTITY ") + name + " \"" + [&] {
            std::string tens;
            for (int i = 0; i < 10; ++i)
                tens += std::string("&") + static_cast<char>(name - 1) + ";";
            return tens;
        }() + "\">";
    const struct {
        const char *name;
        std::string page;
    } cases[] = {
        {"an external entity", "<!DOCTYPE html [<!ENTITY secret SYSTEM \"file://" + kBooks +
                                   "pandoc/book.txt\">]><html><body><h1>T</h1><p>A &secret; B</p></body></html>"},
        {"an entity bomb", "<!DOCTYPE html [" + bomb + "]><html><body><h1>T</h1><p>A &j; B</p></body></html>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DumpSink sink;
        const BookResult result = readBook(BookInput::memory("page.html", c.page), BookFormat::Html, sink);
        ASSERT_FALSE(result.error);
        EXPECT_NE(sink.raw.find("A &"), std::string::npos) << sink.raw;
        EXPECT_EQ(sink.raw.find(w1251("Штрудель")), std::string::npos) << sink.raw;
        EXPECT_LT(sink.raw.size(), c.page.size() * 2) << sink.raw;
    }
}

// A page of an EPUB that holds no XML, not even to the recovery mode, is left
// out with a warning that names it; the rest of the book is read.
TEST(BookRead, LeavesOutAPageThatHoldsNoXml)
{
    const struct {
        const char *book;
        BookWarning::Kind kind;
        const char *english;
        const char *russian;
    } cases[] = {
        {"hostile/empty-page.epub", BookWarning::Kind::EmptyMember,
         "The book b.epub: the file EPUB/text/ch002.xhtml of the book is empty; it was left out",
         "Книга b.epub: файл EPUB/text/ch002.xhtml книги пуст; он пропущен"},
        {"hostile/words-page.epub", BookWarning::Kind::NotXmlMember,
         "The book b.epub: the file EPUB/text/ch002.xhtml of the book holds no XML (text without markup or other "
         "bytes); it was left out and its text is missing",
         "Книга b.epub: файл EPUB/text/ch002.xhtml книги не содержит XML (текст без разметки или другие байты); он "
         "пропущен, и его текста в книге нет"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.book);
        DumpSink sink;
        const BookResult result = read(c.book, sink);
        ASSERT_FALSE(result.error) << errorText(*result.error, MessageLanguage::English);
        // The pages before and after it.
        EXPECT_NE(sink.dump.find("Илья Дорожный"), std::string::npos) << sink.dump;
        EXPECT_NE(sink.dump.find("Конец пути."), std::string::npos) << sink.dump;
        EXPECT_EQ(sink.dump.find("Белеет парус"), std::string::npos) << sink.dump;
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_EQ(result.warnings[0].kind, c.kind);
        EXPECT_EQ(result.warnings[0].member, "EPUB/text/ch002.xhtml");
        EXPECT_EQ(text::toUtf8(warningText("b.epub", result.warnings[0], MessageLanguage::English)), c.english);
        EXPECT_EQ(text::toUtf8(warningText("b.epub", result.warnings[0], MessageLanguage::Russian)), c.russian);
    }
}

// A saved web page: headings h1 to h3 start chapters, the page's title heads
// what comes before them, and a page without a declared charset that is not
// UTF-8 is Windows-1251.
TEST(BookRead, ReadsASavedWebPage)
{
    DumpSink sink;
    const BookResult result = read("saved-cp1251.html", sink);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(sink.dump, "=== 1: [0:Страница] [1:Глава 1]\n<b>Глава 1</b>\nТекст «в кодировке» &amp; <b>жирный</b>.\n\n"
                         "=== 2: [2:Глава 2]\n<b>Глава 2</b>\n\u00A0\u00A0a\n\u00A0\u00A0b\n");
    EXPECT_EQ(text::toUtf8(result.info.title), "Страница");

    DumpSink pandoc;
    const BookResult made = read("pandoc.html", pandoc);
    ASSERT_FALSE(made.error);
    std::vector<std::string> titles;
    for (const Chapter &chapter : pandoc.chapters)
        titles.push_back(text::toUtf8(chapter.title()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Заметки путника", "Дорога", "Стихи", "Код"}));
    EXPECT_EQ(text::toUtf8(made.info.author), "Илья Дорожный");
}

// Office documents: heading styles start chapters, the metadata gives title and author.
TEST(BookRead, ReadsOfficeDocumentsByTheirHeadings)
{
    for (const char *book : {"pandoc.docx", "pandoc.odt"}) {
        DumpSink sink;
        const BookResult result = read(book, sink);
        ASSERT_FALSE(result.error) << errorText(*result.error, MessageLanguage::English);
        std::vector<std::string> titles;
        for (const Chapter &chapter : sink.chapters)
            titles.push_back(text::toUtf8(chapter.title()));
        const auto road = std::find(titles.begin(), titles.end(), "Дорога");
        ASSERT_LE(road + 3, titles.end()) << book << sink.dump;
        EXPECT_EQ(std::vector<std::string>(road, road + 3), (std::vector<std::string>{"Дорога", "Стихи", "Код"}))
            << book;
        EXPECT_EQ(text::toUtf8(result.info.title), "Заметки путника") << book;
        EXPECT_EQ(text::toUtf8(result.info.author), "Илья Дорожный") << book;
    }
}

// A MOBI book's chapters come from its contents (calibre writes its headings
// as bold paragraphs), an AZW3 book's from its headings.
TEST(BookRead, ReadsKindleBooksByTheirContentsOrHeadings)
{
    for (const char *book : {"calibre/pandoc.mobi", "calibre/pandoc.azw3"}) {
        DumpSink sink;
        const BookResult result = read(book, sink);
        ASSERT_FALSE(result.error) << errorText(*result.error, MessageLanguage::English);
        std::vector<std::string> titles;
        for (const Chapter &chapter : sink.chapters)
            titles.push_back(text::toUtf8(chapter.title()));
        const auto road = std::find(titles.begin(), titles.end(), "Дорога");
        ASSERT_LE(road + 3, titles.end()) << book << sink.dump;
        EXPECT_EQ(std::vector<std::string>(road, road + 3), (std::vector<std::string>{"Дорога", "Стихи", "Код"}))
            << book;
        EXPECT_EQ(text::toUtf8(result.info.title), "Заметки путника") << book;
        EXPECT_EQ(text::toUtf8(result.info.author), "Илья Дорожный") << book;
    }
}

TEST(BookRead, RefusesAKindleBookWithDrmInEitherLanguage)
{
    // The first record's encryption field set to 2 (Mobipocket's DRM).
    const std::string bytes = fileBytes(kBooks + "hostile/drm.mobi");
    DumpSink sink;
    const BookResult result = readBook(BookInput::memory("drm.mobi", bytes), BookFormat::Mobi, sink);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->problem, Problem::Drm);
    EXPECT_EQ(text::toUtf8(errorText(*result.error, MessageLanguage::Russian)),
              "Книга drm.mobi: книга защищена от копирования (DRM) и не может быть прочитана; читаются только "
              "книги без DRM");
    EXPECT_EQ(text::toUtf8(errorText(*result.error, MessageLanguage::English)),
              "The book drm.mobi: the book is locked by DRM (copy protection) and cannot be read; only books "
              "without DRM are read");
    EXPECT_EQ(sink.raw, "");
}

TEST(BookRead, RefusesXmlThatIsNotAnFb2Book)
{
    const std::string page = "<?xml version=\"1.0\"?><html><body><p>x</p></body></html>";
    DumpSink sink;
    const BookResult result = readBook(BookInput::memory("page.fb2", page), BookFormat::Fb2, sink);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(text::toUtf8(errorText(*result.error, MessageLanguage::English)),
              "The file page.fb2 is not a book: the root element is <html>, not <FictionBook>");
}

TEST(BookFormatOf, GoesByTheFileName)
{
    EXPECT_EQ(bookFormat("a/War.FB2"), BookFormat::Fb2);
    EXPECT_EQ(bookFormat("war.fb2.zip"), BookFormat::Fb2Zip);
    EXPECT_EQ(bookFormat("war.zip"), BookFormat::Fb2Zip);
    EXPECT_EQ(bookFormat("war.epub"), BookFormat::Epub);
    EXPECT_EQ(bookFormat("page.HTM"), BookFormat::Html);
    EXPECT_EQ(bookFormat("page.html"), BookFormat::Html);
    EXPECT_EQ(bookFormat("a.DOCX"), BookFormat::Docx);
    EXPECT_EQ(bookFormat("a.odt"), BookFormat::Odt);
    EXPECT_EQ(bookFormat("war.txt"), BookFormat::PlainText);
    for (const char *kindle : {"war.mobi", "war.AZW3", "war.azw", "war.prc"})
        EXPECT_EQ(bookFormat(kindle), BookFormat::Mobi) << kindle;
    // A web page is a book only where its text would be converted.
    EXPECT_TRUE(readsAsBook("page.html", true));
    EXPECT_FALSE(readsAsBook("page.html", false));
    EXPECT_TRUE(readsAsBook("war.epub", false));
    EXPECT_FALSE(readsAsBook("war.txt", true));
    EXPECT_EQ(bookFormat("fb2"), BookFormat::PlainText);
}

TEST(BookPaths, ArchiveMemberPathsThatLeaveTheArchiveAreUnsafe)
{
    for (const char *path : {"../a", "a/../../b", "a/..", "/etc/passwd", "\\x", "a\\..\\b"})
        EXPECT_TRUE(detail::unsafeMemberPath(path)) << path;
    for (const char *path : {"a/b.xhtml", "a..b/c", "..a", "a/.../b", "OEBPS/./x"})
        EXPECT_FALSE(detail::unsafeMemberPath(path)) << path;
}

TEST(BookPaths, ReferencesResolveAgainstTheirFolder)
{
    struct Case {
        const char *from;
        const char *href;
        const char *path;
        const char *fragment;
    };
    const std::vector<Case> cases = {
        {"OEBPS/content.opf", "Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml", ""},
        {"OEBPS/Text/nav.xhtml", "../Text/ch%201.xhtml#p2", "OEBPS/Text/ch 1.xhtml", "p2"},
        {"OEBPS/Text/ch1.xhtml", "#note", "OEBPS/Text/ch1.xhtml", "note"},
        {"content.opf", "./a/./b.xhtml", "a/b.xhtml", ""},
        {"OEBPS/toc.ncx", "/root.xhtml", "root.xhtml", ""},
    };
    for (const Case &c : cases) {
        bool unsafe = true;
        const auto reference = detail::EpubReader::resolve(c.from, c.href, unsafe);
        ASSERT_TRUE(reference) << c.href;
        EXPECT_FALSE(unsafe);
        EXPECT_EQ(reference->path, c.path) << c.href;
        EXPECT_EQ(reference->fragment, c.fragment) << c.href;
    }
    bool unsafe = false;
    EXPECT_FALSE(detail::EpubReader::resolve("OEBPS/a.xhtml", "../../b.xhtml", unsafe));
    EXPECT_TRUE(unsafe);
    EXPECT_FALSE(detail::EpubReader::resolve("OEBPS/a.xhtml", "http://example.org/x", unsafe));
    EXPECT_FALSE(unsafe);
}

} // namespace
} // namespace quorvit::books
