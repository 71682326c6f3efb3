// SPDX-License-Identifier: GPL-2.0-or-later
#include "GenerationTestSupport.h"

#include "books/Book.h"
#include "generation/GenerationRun.h"
#include "generation/PageBody.h"
#include "text/HtmlConverter.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quorvit;
using namespace quorvit::settings;
using namespace quorvit::generation;
using namespace quorvit::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kBooks = fs::path(QUORVIT_TEST_DATA) / "books";

// The book's text as the readers give it (HTML form), Windows-1251.
std::string bookText(const std::string &path)
{
    struct Collect : books::BookSink {
        std::string all;
        bool chapter(const books::Chapter &) override { return true; }
        bool text(std::string_view piece) override
        {
            all += piece;
            return true;
        }
    } sink;
    const auto result = books::readBook(books::BookInput::file(path), books::bookFormat(path), sink);
    EXPECT_FALSE(result.error);
    return sink.all;
}

// The page body of a Windows-1251 text with HTML tags inserted.
std::string bodyOf(const std::string &text, PhoneModel model, const std::string &caption,
                   const std::string &toEndOfPage)
{
    std::istringstream in(text);
    std::ostringstream out;
    makePageBody(in, out, PageBodyOptions{model, true, caption, toEndOfPage});
    return out.str();
}

// A book of `paragraphs` paragraphs of about 200 bytes, one chapter.
std::string longBook(int paragraphs, const std::string &paragraph = {})
{
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><title><p>Глава 1</p>"
                       "</title>\n";
    for (int i = 0; i < paragraphs; ++i)
        book += "<p>" + (paragraph.empty() ? "Абзац " + std::to_string(i) + " " + std::string(180, 'x') : paragraph) +
                "</p>\n";
    return book + "</section></body></FictionBook>\n";
}

class BookGeneration : public TempWorkDir {
  protected:
    GenerationOutcome run(PhoneModel model, bool html = false)
    {
        const GenerationRequest request{lists, model, html, settings, texts};
        return generateSet(request, reporter);
    }
    void entry(int i, const std::string &file)
    {
        lists.setRow(EntryLists::List::Url, i, "p" + std::to_string(i));
        lists.setRow(EntryLists::List::Caption, i, "Book");
        lists.setRow(EntryLists::List::File, i, file);
        lists.setCount(EntryLists::List::Url, i + 1);
        lists.setCount(EntryLists::List::Caption, i + 1);
        lists.setCount(EntryLists::List::File, i + 1);
    }
    // The body of upload/l_p<n>: the page file less its header and last byte.
    std::string body(int n)
    {
        const std::string page = readFile(fs::path("upload") / ("l_p" + std::to_string(n)));
        EXPECT_GE(page.size(), 25u);
        EXPECT_EQ(static_cast<unsigned char>(page.back()), 0xFF);
        return page.substr(24, page.size() - 25);
    }

    EntryLists lists;
    Settings settings;
    InterfaceTexts texts;
    RecordingReporter reporter;
};

// A book is a text: its page gets the HTML tags whatever the check box says,
// and holds the book's text converted as a plain text is.
TEST_F(BookGeneration, ShortBooksBecomeWholePages)
{
    const std::vector<std::string> books = {"cp1251.fb2", "cp1251.fb2.zip", "epub3.epub"};
    for (std::size_t i = 0; i < books.size(); ++i)
        entry(static_cast<int>(i), (kBooks / books[i]).string());
    for (const PhoneModel model : {PhoneModel::C350, PhoneModel::C650}) {
        ASSERT_EQ(run(model, false), GenerationOutcome::Done);
        for (std::size_t i = 0; i < books.size(); ++i)
            EXPECT_EQ(body(static_cast<int>(i)),
                      bodyOf(bookText((kBooks / books[i]).string()), model, "Book", texts.toEndOfPage))
                << books[i];
        // Complete books: nothing to say but that the files were generated.
        EXPECT_EQ(reporter.lines, std::vector<std::string>(books.size(), texts.filesGenerated));
        reporter = {};
    }
}

TEST_F(BookGeneration, LongBookFillsThePageWithItsBeginning)
{
    settings.maxSize = 10000;
    writeFile("long.fb2", longBook(200));
    entry(0, "long.fb2");
    ASSERT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);

    const std::string page = body(0);
    const std::string text = bookText("long.fb2");
    ASSERT_LE(page.size(), 10000u);
    ASSERT_TRUE(page.ends_with(std::string(text::kLineBreak) + std::string(text::kEndAnchor)));
    // The page is the body of a beginning of the text that ends with a line,
    // and one line more would not fit.
    std::size_t cut = 0;
    while (bodyOf(text.substr(0, cut), PhoneModel::C550, "Book", texts.toEndOfPage) != page) {
        cut = text.find('\n', cut) + 1;
        ASSERT_NE(cut, 0u) << "no beginning of the text gives the page";
    }
    const std::size_t next = text.find('\n', cut) + 1;
    EXPECT_GT(bodyOf(text.substr(0, next), PhoneModel::C550, "Book", texts.toEndOfPage).size(), 10000u);

    ASSERT_EQ(reporter.lines.size(), 2u);
    EXPECT_EQ(reporter.lines[0], w1251("Элемент 1: книга длиннее одной страницы, на страницу вошло только её начало (" +
                                       std::to_string(cut) + " из " + std::to_string(text.size()) +
                                       " байт текста). Чтобы прочитать её целиком, разрежьте её на части по главам."));
    EXPECT_EQ(reporter.lines[1], texts.filesGenerated);
}

// A page that fills MaxSize to the byte is whole; one byte less cuts the book
// and refuses the text.
TEST_F(BookGeneration, PageOfExactlyMaxSizeAndOneByteOver)
{
    writeFile("fit.fb2", longBook(50));
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += w1251("Строка ") + std::to_string(i) + " " + std::string(180, 'x') + "\r\n";
    writeFile("fit.txt", text);
    const std::size_t bookPage = bodyOf(bookText("fit.fb2"), PhoneModel::C550, "Book", texts.toEndOfPage).size();
    const std::size_t textPage = bodyOf(text, PhoneModel::C550, "Book", texts.toEndOfPage).size();

    for (const std::size_t maxSize : {bookPage, bookPage - 1}) {
        SCOPED_TRACE("book, MaxSize " + std::to_string(maxSize));
        reporter = {};
        settings.maxSize = static_cast<int>(maxSize);
        entry(0, "fit.fb2");
        ASSERT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);
        if (maxSize == bookPage) {
            EXPECT_EQ(body(0).size(), bookPage);
            EXPECT_EQ(reporter.lines, std::vector<std::string>{texts.filesGenerated});
        } else {
            EXPECT_LT(body(0).size(), maxSize);
            ASSERT_EQ(reporter.lines.size(), 2u);
            EXPECT_TRUE(reporter.lines[0].starts_with(w1251("Элемент 1: книга длиннее одной страницы")));
        }
    }
    for (const std::size_t maxSize : {textPage, textPage - 1}) {
        SCOPED_TRACE("text, MaxSize " + std::to_string(maxSize));
        reporter = {};
        settings.maxSize = static_cast<int>(maxSize);
        entry(0, "fit.txt");
        if (maxSize == textPage) {
            ASSERT_EQ(run(PhoneModel::C550, true), GenerationOutcome::Done);
            EXPECT_EQ(body(0).size(), textPage);
        } else {
            EXPECT_EQ(run(PhoneModel::C550, true), GenerationOutcome::Refused);
            ASSERT_EQ(reporter.boxes.size(), 1u);
            EXPECT_NE(reporter.boxes[0].text.find(w1251("занимает " + std::to_string(textPage) + " байт")),
                      std::string::npos);
        }
    }
}

TEST_F(BookGeneration, ParagraphLongerThanThePageIsCutAtABlank)
{
    settings.maxSize = 10000;
    std::string paragraph;
    while (paragraph.size() < 30000)
        paragraph += "слово &lt;слово&gt; ";
    // No title line before it: the paragraph is the book's first line.
    writeFile("one.fb2", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><p>" + paragraph +
                             "</p></section></body></FictionBook>");
    entry(0, "one.fb2");
    ASSERT_EQ(run(PhoneModel::C350), GenerationOutcome::Done);
    const std::string page = body(0);
    EXPECT_LE(page.size(), 10000u);
    EXPECT_GT(page.size(), 9900u);
    ASSERT_TRUE(page.ends_with(" " + std::string(text::kEndAnchor)));
    // Never inside an escape: every "&" of the text is closed by its ";".
    const std::string text = page.substr(page.find(text::kLinkEnd));
    EXPECT_EQ(std::count(text.begin(), text.end(), '&'), std::count(text.begin(), text.end(), ';'));
}

TEST_F(BookGeneration, DamagedBookStopsTheRunBeforeAnythingIsWritten)
{
    settings.englishMessages = true;
    entry(0, (kBooks / "cp1251.fb2").string());
    entry(1, (kBooks / "hostile" / "truncated.fb2.zip").string());
    EXPECT_EQ(run(PhoneModel::C350), GenerationOutcome::Refused);
    EXPECT_TRUE(snapshot("upload").empty());
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
    EXPECT_EQ(reporter.boxes[0].text, "Entry 2: The book " + (kBooks / "hostile" / "truncated.fb2.zip").string() +
                                          ": the archive is damaged or cut short (Not a zip archive). No files were "
                                          "generated.");
}

TEST_F(BookGeneration, ReportsCharactersThatWindows1251Lacks)
{
    entry(0, (kBooks / "nested-utf8.fb2").string());
    ASSERT_EQ(run(PhoneModel::C550), GenerationOutcome::Done);
    ASSERT_EQ(reporter.lines.size(), 2u);
    EXPECT_TRUE(reporter.lines[0].starts_with(w1251("Книга ")));
    EXPECT_NE(reporter.lines[0].find("U+00E9, U+0301"), std::string::npos);
}

} // namespace
