// SPDX-License-Identifier: GPL-2.0-or-later
#include "SplitTestSupport.h"

#include "books/Book.h"
#include "entries/EntryLists.h"
#include "generation/IndexRecords.h"
#include "reading/PartCaptions.h"
#include "splitting/Split.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace quorvit::test {
namespace {

const fs::path kBooks = fs::path(QUORVIT_TEST_DATA) / "books";
const std::string kHead = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>";
const std::string kHeadEnd = "</title></head><body><a href=\"#end\">в конец ></a><br>";

splitting::SplitResult runSplit(RecordingReporter &reporter, const std::string &fileName, bool byChapter,
                                int partKb = 5, MessageLanguage language = MessageLanguage::Russian,
                                std::function<bool(const splitting::SplitProgress &)> progress = {})
{
    splitting::SplitRequest request;
    request.progress = std::move(progress);
    request.fileName = fileName;
    request.partKb = partKb;
    request.byChapter = byChapter;
    request.toEndOfPage = w1251("в конец >");
    request.language = language;
    return splitting::split(request, reporter);
}

// The book scratch files in temp/: temp/book.<base>.tmp, or a temporary name
// of one (temp/book.<base>.tmp.<pid>-<n>.new).
std::vector<std::string> scratchFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it("temp", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("book.") && name.find(".tmp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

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
    EXPECT_FALSE(books::readBook(books::BookInput::file(path), books::bookFormat(path), sink).error);
    return sink.all;
}

// Chapters "Глава 1" ... of the given sizes in bytes, paragraphs of about 100 bytes.
std::string bookOfChapters(const std::vector<std::size_t> &sizes)
{
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body>\n";
    for (std::size_t c = 0; c < sizes.size(); ++c) {
        book += "<section><title><p>Глава " + std::to_string(c + 1) + "</p></title>\n";
        for (std::size_t done = 0; done < sizes[c]; done += 100)
            book += "<p>" + std::string(98, static_cast<char>('a' + c % 26)) + "</p>\n";
        book += "</section>\n";
    }
    return book + "</body></FictionBook>\n";
}

TEST(BookSplit, ByChapterTitlesLinksAndContents)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    const std::string book = (kBooks / "nested-utf8.fb2").string();
    const auto result = runSplit(reporter, book, true);
    ASSERT_EQ(result.status, splitting::SplitStatus::Done);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(result.parts, 5);
    EXPECT_EQ(result.chapters, 5);
    EXPECT_EQ(result.contents, "temp/nested-utf8/1/part0.htm");
    std::vector<std::string> first;
    for (int k = 1; k <= 5; ++k)
        first.push_back("temp/nested-utf8/1/part" + std::to_string(k) + ".htm");
    EXPECT_EQ(result.firstDirectory, first);
    // The characters Windows-1251 lacks are told on the console.
    ASSERT_EQ(reporter.lines.size(), 1u);
    EXPECT_NE(reporter.lines[0].find("U+00E9, U+0301"), std::string::npos);
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{});

    // The look-alike letters are Latin in the text, the title keeps its own.
    EXPECT_EQ(readFile("temp/nested-utf8/1/part2.htm"),
              kHead + "Глава 2. Лето" + kHeadEnd +
                  "<b>Глaвa 2. Лeтo</b><br>\r\n<br>\r\nЖapa cтoялa в кaфe «Cafe».<br>\r\nГaзeтa<br>\r\n<br>\r\n"
                  "Дopoгa пылилa.<br>\r\n<br>\r\n"
                  "<br><a href=\"part1.htm\">&lt;&lt;</a> <a href=\"part3.htm\">&gt;&gt;</a><br>" +
                  std::string(kPartFooter));
    EXPECT_TRUE(readFile("temp/nested-utf8/1/part1.htm").find("<a href=\"part0.htm\"") == std::string::npos);
    EXPECT_TRUE(readFile("temp/nested-utf8/1/part5.htm")
                    .ends_with("<br><a href=\"part4.htm\">&lt;&lt;</a><br>" + std::string(kPartFooter)));
    EXPECT_EQ(readFile("temp/nested-utf8/1/part0.htm"),
              kHead + "Содержание" + kHeadEnd +
                  "<b>Анна Лесная, Соавтор</b><br>\r\n<b>Времена года</b><br>\r\n<br>\r\n"
                  "<a href=\"part1.htm\">Часть первая</a> 1/1<br>\r\n"
                  "&nbsp;&nbsp;<a href=\"part1.htm\">Глава 1. Весна</a> 1/1<br>\r\n"
                  "&nbsp;&nbsp;<a href=\"part2.htm\">Глава 2. Лето</a> 1/2<br>\r\n"
                  "<a href=\"part3.htm\">Часть вторая</a> 1/3<br>\r\n"
                  "&nbsp;&nbsp;<a href=\"part4.htm\">Глава 3. Осень</a> 1/4<br>\r\n"
                  "<a href=\"part5.htm\">Примечания</a> 1/5<br>\r\n" +
                  std::string(kPartFooter));
}

// Sections titled three levels deep: a chapter that opens with the titles of
// its book and part is named after its own.
TEST(BookSplit, ByChapterEachPartCarriesItsInnermostTitle)
{
    const std::vector<std::string> expected = {"Глава 1", "Глава 2", "Часть 2", "Глава 3", "Глава 4"};
    for (const char *book : {"nested3.fb2", "nested3.epub"}) {
        SCOPED_TRACE(book);
        quorvit::test::TempWorkingFolder dir;
        RecordingReporter reporter;
        const auto result = runSplit(reporter, (kBooks / book).string(), true);
        ASSERT_EQ(result.status, splitting::SplitStatus::Done);
        ASSERT_EQ(result.parts, 5);
        std::vector<std::string> titles;
        for (int k = 1; k <= 5; ++k) {
            const std::string part = readFile("temp/nested3/1/part" + std::to_string(k) + ".htm");
            const std::size_t start = part.find("<title>") + 7;
            titles.push_back(part.substr(start, part.find("</title>") - start));
        }
        EXPECT_EQ(titles, expected);
    }
}

// A chapter longer than a part is cut as a text is, within the chapter; no
// part holds two chapters; links stay within a directory.
TEST(BookSplit, LongChaptersAcrossDirectories)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    std::vector<std::size_t> sizes(13, 300);
    sizes[1] = 17000; // four parts of 5 KB
    writeFile("big.fb2", bookOfChapters(sizes));
    const auto result = runSplit(reporter, "big.fb2", true);
    ASSERT_EQ(result.status, splitting::SplitStatus::Done) << (reporter.boxes.empty() ? "" : reporter.boxes[0].text);
    EXPECT_EQ(result.parts, 16);
    EXPECT_EQ(result.directories, 2);
    EXPECT_EQ(result.firstDirectory.size(), 10u);

    const std::regex title("<title>(.*)</title>");
    std::vector<std::string> titles;
    std::string joined;
    for (int n = 1; n <= 2; ++n) {
        for (int k = 1; k <= 10; ++k) {
            const fs::path part = "temp/big/" + std::to_string(n) + "/part" + std::to_string(k) + ".htm";
            if (!fs::exists(part))
                break;
            const std::string bytes = readFile(part);
            std::smatch match;
            ASSERT_TRUE(std::regex_search(bytes, match, title)) << part;
            titles.push_back(match[1]);
            const bool previous = bytes.find("\"part" + std::to_string(k - 1) + ".htm\">&lt;&lt;") != std::string::npos;
            const bool next = bytes.find("\"part" + std::to_string(k + 1) + ".htm\">&gt;&gt;") != std::string::npos;
            EXPECT_EQ(previous, k > 1) << part;
            EXPECT_EQ(next, k < 10 && !(n == 2 && k == 6)) << part;
            // The paragraphs of one chapter only: each chapter has a letter of its own.
            int letters = 0;
            for (char letter = 'a'; letter <= 'm'; ++letter)
                letters += bytes.find(std::string(20, letter)) != std::string::npos;
            EXPECT_EQ(letters, 1) << part;
        }
    }
    const std::vector<std::string> expected = {"Глава 1",       "Глава 2 (1/4)", "Глава 2 (2/4)", "Глава 2 (3/4)",
                                               "Глава 2 (4/4)", "Глава 3",       "Глава 4",       "Глава 5",
                                               "Глава 6",       "Глава 7",       "Глава 8",       "Глава 9",
                                               "Глава 10",      "Глава 11",      "Глава 12",      "Глава 13"};
    EXPECT_EQ(titles, expected);
    const std::string contents = readFile("temp/big/1/part0.htm");
    EXPECT_NE(contents.find("<a href=\"part6.htm\">Глава 3</a> 1/6<br>"), std::string::npos);
    EXPECT_NE(contents.find("<br>\r\nГлава 8 2/1<br>"), std::string::npos);
}

std::vector<std::string> partTitles(const std::vector<std::string> &parts)
{
    const std::regex title("<title>(.*)</title>");
    std::vector<std::string> titles;
    for (const std::string &part : parts) {
        const std::string bytes = readFile(part);
        std::smatch match;
        EXPECT_TRUE(std::regex_search(bytes, match, title)) << part;
        titles.push_back(match[1]);
    }
    return titles;
}

// Untitled chapters are named by their place in the book, in both the parts
// and the contents, whatever folder and part they fall in.
TEST(BookSplit, UntitledChaptersAreNamedInBookOrder)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    const auto result = runSplit(reporter, (kBooks / "untitled.fb2").string(), true);
    ASSERT_EQ(result.status, splitting::SplitStatus::Done);
    EXPECT_EQ(partTitles(result.firstDirectory),
              (std::vector<std::string>{"Без названий", "Глава 1", "Глава 2", "Глава 3"}));
    const std::string contents = readFile(result.contents);
    const std::size_t first = contents.find(">Глава 1</a> 1/2");
    const std::size_t second = contents.find(">Глава 2</a> 1/3");
    const std::size_t third = contents.find(">Глава 3</a> 1/4");
    EXPECT_TRUE(first != std::string::npos && first < second && second < third && third != std::string::npos)
        << contents;

    RecordingReporter english;
    const auto inEnglish = runSplit(english, (kBooks / "untitled.fb2").string(), true, 5, MessageLanguage::English);
    EXPECT_EQ(partTitles(inEnglish.firstDirectory)[1], "Chapter 1");

    // calibre's FB2 whose sections have no titles.
    RecordingReporter calibre;
    const auto made = runSplit(calibre, (kBooks / "calibre/untitled.fb2").string(), true);
    ASSERT_EQ(made.status, splitting::SplitStatus::Done);
    EXPECT_EQ(partTitles(made.firstDirectory),
              (std::vector<std::string>{"Заметки путника", "Глава 1", "Глава 2", "Глава 3"}));
}

// What the console says of a book read otherwise than it says.
TEST(BookSplit, TellsHowADamagedBookWasRead)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    const auto result =
        runSplit(reporter, (kBooks / "contents-nowhere.epub").string(), true, 5, MessageLanguage::English);
    ASSERT_EQ(result.status, splitting::SplitStatus::Done);
    EXPECT_EQ(result.chapters, 4);
    ASSERT_FALSE(reporter.lines.empty());
    EXPECT_NE(reporter.lines[0].find("the table of contents EPUB/nav.xhtml leads to the book's files in 0 of 3"),
              std::string::npos)
        << reporter.lines[0];
}

// Entered parts of a book are captioned with their titles, cut to what the
// index record holds; a caption already in its row stays.
TEST(BookSplit, EnteredPartsAreCaptionedWithTheirTitles)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    std::vector<std::size_t> sizes(3, 300);
    sizes[1] = 11000; // three parts
    writeFile("caption.fb2", bookOfChapters(sizes));
    const auto result = runSplit(reporter, "caption.fb2", true);
    ASSERT_EQ(result.status, splitting::SplitStatus::Done);
    EntryLists lists;
    lists.setRow(EntryLists::List::File, 0, "other.txt");
    lists.setCount(EntryLists::List::File, 1);
    lists.setRow(EntryLists::List::Caption, 2, w1251("Моя"));
    splitting::enterParts(lists, result.firstDirectory);
    std::vector<std::string> captions;
    for (int row = 0; row < EntryLists::kRows; ++row)
        captions.push_back(text::toUtf8(lists.row(EntryLists::List::Caption, row)));
    EXPECT_EQ(captions, (std::vector<std::string>{"", "Глава 1", "Моя", "Глава 2 (2/3)", "Глава 2 (3/3)", "Глава 3", "",
                                                  "", "", ""}));
    EXPECT_EQ(lists.count(EntryLists::List::Caption), 6);

    // A plain text's parts keep their rows empty.
    writeFile("plain.txt", std::string(6000, 'x'));
    const auto plain = runSplit(reporter, "plain.txt", false);
    EntryLists plainLists;
    splitting::enterParts(plainLists, plain.firstDirectory);
    EXPECT_EQ(plainLists.count(EntryLists::List::Caption), 0);
    EXPECT_EQ(plainLists.row(EntryLists::List::Caption, 0), "");
}

TEST(BookSplit, CaptionsAreCutToTheIndexRecord)
{
    std::string title(200, '\xE6'); // ж
    title += " (2/4)";
    const std::string forC550 = reading::fittedCaption(title, {PhoneModel::C550, 20});
    EXPECT_LE(text::toUtf8(forC550).size(), generation::kMaxCounted);
    EXPECT_GT(text::toUtf8(forC550).size() + 2, generation::kMaxCounted);
    EXPECT_TRUE(forC550.ends_with("\xE6\x85 (2/4)"));
    const std::string forC350 = reading::fittedCaption(title, {PhoneModel::C350, 20});
    EXPECT_LE(generation::lcdInRecord(9, std::string(20, 'u'), generation::captionUtf16(forC350)).size(),
              generation::kLcdSlot);
    EXPECT_GT(generation::lcdInRecord(9, std::string(20, 'u'), generation::captionUtf16(forC350 + "x")).size(),
              generation::kLcdSlot);
    EXPECT_EQ(reading::fittedCaption(w1251("Глава 3 (2/4)"), {}), w1251("Глава 3 (2/4)"));
}

// The progress of a split by chapter runs through the book's text once; a
// stop between parts keeps what is written, as a failure at the next part
// would, without contents or position.
TEST(BookSplit, ByChapterProgressAndCancel)
{
    quorvit::test::TempWorkingFolder dir;
    std::vector<std::size_t> sizes(13, 300);
    sizes[1] = 17000;
    writeFile("big.fb2", bookOfChapters(sizes)); // 16 parts
    std::vector<splitting::SplitProgress> seen;
    RecordingReporter reporter;
    ASSERT_EQ(runSplit(reporter, "big.fb2", true, 5, MessageLanguage::Russian,
                       [&](const splitting::SplitProgress &p) {
                           seen.push_back(p);
                           return true;
                       })
                  .status,
              splitting::SplitStatus::Done);
    ASSERT_EQ(seen.size(), 15u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].parts, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(seen[i].sourceBytes, seen[0].sourceBytes);
        EXPECT_LE(seen[i].sourceBytesRead, seen[i].sourceBytes);
        if (i > 0) {
            EXPECT_GE(seen[i].sourceBytesRead, seen[i - 1].sourceBytesRead);
        }
    }
    EXPECT_GT(seen[0].sourceBytes, 17000);

    const struct {
        std::int64_t stopAfter;
        bool firstDirectoryDone;
    } cases[] = {{3, false}, {10, true}, {12, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopAfter);
        RecordingReporter r;
        const auto result = runSplit(r, "big.fb2", true, 5, MessageLanguage::Russian,
                                     [&](const splitting::SplitProgress &p) { return p.parts < c.stopAfter; });
        EXPECT_EQ(result.status, splitting::SplitStatus::Cancelled);
        EXPECT_EQ(result.parts, c.stopAfter);
        EXPECT_EQ(result.firstDirectoryDone, c.firstDirectoryDone);
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_TRUE(result.contents.empty());
        EXPECT_FALSE(fs::exists("temp/big/1/part0.htm"));
        EXPECT_FALSE(fs::exists("temp/big/progress"));
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{});
        const std::int64_t after = c.stopAfter + 1;
        EXPECT_FALSE(fs::exists("temp/big/" + std::to_string((after - 1) / 10 + 1) + "/part" +
                                std::to_string((after - 1) % 10 + 1) + ".htm"));
    }
}

// A large book is asked about going on while it is decoded, before any part:
// Cancel then leaves nothing behind, with or without the chapter option.
TEST(BookSplit, CancelWhileTheBookIsDecodedWritesNothing)
{
    quorvit::test::TempWorkingFolder dir;
    writeFile("huge.fb2", bookOfChapters({300000, 300000})); // 600 KB of text
    const auto bookBytes = static_cast<std::int64_t>(fs::file_size("huge.fb2"));
    for (const bool byChapter : {false, true}) {
        SCOPED_TRACE(byChapter);
        RecordingReporter reporter;
        std::vector<splitting::SplitProgress> seen;
        const auto result = runSplit(reporter, "huge.fb2", byChapter, 5, MessageLanguage::Russian,
                                     [&](const splitting::SplitProgress &p) {
                                         seen.push_back(p);
                                         // The book is being decoded into its scratch file.
                                         EXPECT_EQ(scratchFiles().size(), 1u);
                                         return false;
                                     });
        EXPECT_EQ(result.status, splitting::SplitStatus::Cancelled);
        EXPECT_EQ(result.parts, 0);
        EXPECT_FALSE(result.firstDirectoryDone);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].parts, 0);
        EXPECT_EQ(seen[0].sourceBytesRead, 0);
        EXPECT_EQ(seen[0].sourceBytes, bookBytes);
        EXPECT_TRUE(reporter.boxes.empty());
        EXPECT_FALSE(fs::exists("temp/huge"));
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{});
    }
}

TEST(BookSplit, WithoutTheOptionABookSplitsAsItsTextWould)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    const std::string book = (kBooks / "epub2.epub").string();
    writeFile("epub2.txt", bookText(book));
    ASSERT_EQ(runSplit(reporter, book, false).status, splitting::SplitStatus::Done);
    fs::rename("temp/epub2", "temp/from-book");
    ASSERT_EQ(runSplit(reporter, "epub2.txt", false).status, splitting::SplitStatus::Done);
    EXPECT_EQ(readParts("from-book", "в конец >"), readParts("epub2", "в конец >"));
    EXPECT_FALSE(fs::exists("temp/from-book/1/part0.htm"));
}

TEST(BookSplit, PlainTextIsSplitAsBeforeWithTheOption)
{
    quorvit::test::TempWorkingFolder dir;
    RecordingReporter reporter;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "Line " + std::to_string(i) + " of a text without chapters.\r\n";
    writeFile("a.txt", text);
    ASSERT_EQ(runSplit(reporter, "a.txt", true).status, splitting::SplitStatus::Done);
    const auto withOption = readParts("a", "в конец >");
    fs::remove_all("temp/a");
    ASSERT_EQ(runSplit(reporter, "a.txt", false).status, splitting::SplitStatus::Done);
    EXPECT_EQ(withOption, readParts("a", "в конец >"));
    expectSoundCuts(withOption, referenceConvert(text), 5120);
}

TEST(BookSplit, DamagedBookWritesNothing)
{
    quorvit::test::TempWorkingFolder dir;
    for (const bool byChapter : {false, true}) {
        RecordingReporter reporter;
        const std::string book = (kBooks / "hostile" / "dotdot.epub").string();
        const auto result = runSplit(reporter, book, byChapter, 5, MessageLanguage::English);
        EXPECT_EQ(result.status, splitting::SplitStatus::Failed);
        EXPECT_EQ(result.parts, 0);
        ASSERT_EQ(reporter.boxes.size(), 1u);
        EXPECT_EQ(reporter.boxes[0].title, "Quorvit");
        EXPECT_EQ(reporter.boxes[0].text,
                  "The book " + book + ": the path OEBPS/../../escape.xhtml in the archive leads outside it.");
        EXPECT_FALSE(fs::exists("temp/dotdot"));
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace quorvit::test
