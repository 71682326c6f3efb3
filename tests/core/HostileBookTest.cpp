// SPDX-License-Identifier: GPL-2.0-or-later
// Books, their scratch files and their reading position under hostile
// conditions: links in the way, books that unpack to far more than they hold,
// more chapters than a split keeps apart, odd book names.

#include "SplitTestSupport.h"

#include "OutputFile.h"
#include "RunLock.h"
#include "books/Book.h"
#include "entries/EntryLists.h"
#include "generation/BookPage.h"
#include "generation/GenerationRun.h"
#include "reading/BookReading.h"
#include "reading/ReadingPosition.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "splitting/Split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvit::test {
namespace {

const fs::path kBooks = fs::path(QUORVIT_TEST_DATA) / "books";

splitting::SplitResult runSplit(RecordingReporter &reporter, const std::string &fileName, bool byChapter = false,
                                std::function<bool(const splitting::SplitProgress &)> progress = {})
{
    splitting::SplitRequest request;
    request.fileName = fileName;
    request.byChapter = byChapter;
    request.toEndOfPage = w1251("в конец >");
    request.language = MessageLanguage::English;
    request.progress = std::move(progress);
    return splitting::split(request, reporter);
}

reading::TurnOutcome turn(RecordingReporter &reporter, EntryLists &lists, std::optional<std::string> base)
{
    settings::Settings settings;
    settings.englishMessages = true;
    const settings::InterfaceTexts texts;
    const reading::TurnRequest request{std::move(base), lists, PhoneModel::C550, settings, texts, nullptr};
    return reading::turnSet(request, reading::Direction::Next, reporter);
}

// 25 parts in three folders.
std::string longText()
{
    std::string source;
    for (int line = 0; line < 1200; ++line)
        source += std::string(98, static_cast<char>('a' + line % 26)) + "\r\n";
    return source;
}

// A book of 25 parts in three folders, by chapter: the book's scratch file and
// its contents are written too.
std::string longBook()
{
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body>\n";
    for (int chapter = 1; chapter <= 25; ++chapter) {
        book += "<section><title><p>" + std::to_string(chapter) + "</p></title>\n";
        for (int line = 0; line < 40; ++line)
            book += "<p>" + std::string(98, static_cast<char>('a' + line % 26)) + "</p>\n";
        book += "</section>\n";
    }
    return book + "</body></FictionBook>\n";
}

// The names the next files made beside path take, as far as count of them:
// createBeside numbers them on within the process.
std::vector<fs::path> nextBesideNames(const fs::path &path, int count)
{
    std::filesystem::path probe;
    std::error_code ec;
    const int fd = createBeside("probe", probe, ec);
    EXPECT_GE(fd, 0) << ec.message();
    ::close(fd);
    fs::remove(probe);
    const std::string name = probe.string(); // probe.<pid>-<n>.new
    const std::size_t dash = name.rfind('-');
    const std::string pid = name.substr(6, dash - 6); // after "probe."
    const int next = std::stoi(name.substr(dash + 1)) + 1;
    std::vector<fs::path> names;
    for (int n = next; n < next + count; ++n) {
        fs::path beside = path;
        beside += "." + pid + "-" + std::to_string(n) + ".new";
        names.push_back(beside);
    }
    return names;
}

TEST(HostileBook, ALinkInTheWayIsReplacedNeverWrittenThrough)
{
    enum class Step { Split, SplitBook, Turn };
    enum class Put { BeforeTheStep, AfterTheFirstPart };
    enum class After { File, Link, Gone }; // what stands under the name after the step
    struct Case {
        const char *name; // where the link stands
        Step step;
        After after;
        // Links at the names its next temporary files take, not at the name itself.
        bool beside = false;
        PhoneModel model = PhoneModel::C550;
    };
    const std::vector<Case> cases = {
        {"temp/war/progress", Step::Split, After::File},
        {"temp/war/progress", Step::Split, After::File, true},
        {"temp/war/progress.new", Step::Split, After::Link},
        {"temp/current.book", Step::Split, After::File},
        {"temp/current.book", Step::Split, After::File, true},
        {"temp/current.book.new", Step::Split, After::Link},
        {"temp/war/1/part2.htm", Step::Split, After::File},
        {"temp/war/1/part2.htm", Step::Split, After::File, true},
        {"temp/book.war.lock", Step::Split, After::Gone},
        {"temp/book.war.tmp", Step::SplitBook, After::Gone},
        {"temp/book.war.tmp", Step::SplitBook, After::Gone, true},
        {"temp/war/1/part0.htm", Step::SplitBook, After::File},
        {"temp/war/1/part0.htm", Step::SplitBook, After::File, true},
        {"temp/book.war.lock", Step::SplitBook, After::Gone},
        {"temp/war/progress.new", Step::Turn, After::Link},
        {"temp/current.book.new", Step::Turn, After::Link},
        {"temp/book.war.lock", Step::Turn, After::Gone},
        {"temp/set.lock", Step::Turn, After::Gone},
        {"upload/l_p0", Step::Turn, After::File},
        {"upload/l_p0", Step::Turn, After::File, true},
        {"upload/l_in", Step::Turn, After::File},
        {"upload/l_in", Step::Turn, After::File, true},
        {"upload/lcd_in", Step::Turn, After::File, false, PhoneModel::C350},
        {"upload/lcd_in", Step::Turn, After::File, true, PhoneModel::C350},
        {"upload/no_rec", Step::Turn, After::File},
        {"upload/no_rec", Step::Turn, After::File, true},
        {"upload/c550.lst", Step::Turn, After::File},
        {"upload/c550.lst", Step::Turn, After::File, true},
        {"upload/c350.lst", Step::Turn, After::File, true, PhoneModel::C350},
        {"temp/p2ktemp.tmp", Step::Turn, After::Gone},
        {"temp/p2ktemp.tmp", Step::Turn, After::Gone, true},
    };
    // A link to a file outside, and one to where no file is yet (which a
    // creation through the link would make).
    for (const bool dangling : {false, true}) {
        for (const Case &c : cases) {
            const std::string what = std::string(c.name) + (c.beside ? " (beside)" : "") +
                                     (dangling ? " (to no file)" : "") + (c.model == PhoneModel::C350 ? " (C350)" : "");
            TempWorkingFolder work;
            const std::string source = c.step == Step::SplitBook ? "war.fb2" : "war.txt";
            writeFile(source, c.step == Step::SplitBook ? longBook() : longText());
            const fs::path outside = work.path().parent_path() / (work.path().filename().string() + "-outside");
            fs::remove(outside);
            if (!dangling)
                writeFile(outside, "outside");
            std::vector<fs::path> links;
            const auto putLinks = [&] {
                links = c.beside ? nextBesideNames(c.name, 60) : std::vector<fs::path>{c.name};
                for (const fs::path &link : links) {
                    std::error_code ec;
                    fs::remove(link, ec);
                    fs::create_symlink(outside, link);
                }
            };
            // The split clears the folder of an earlier split: a link there
            // goes in after the first part.
            const bool inTheBooksFolder = std::string_view(c.name).starts_with("temp/war/");
            const Put put = c.step != Step::Turn && inTheBooksFolder ? Put::AfterTheFirstPart : Put::BeforeTheStep;
            RecordingReporter reporter;
            if (c.step == Step::Turn) {
                ASSERT_EQ(runSplit(reporter, source).status, splitting::SplitStatus::Done);
                putLinks();
                EntryLists lists;
                settings::Settings settings;
                settings.englishMessages = true;
                const settings::InterfaceTexts texts;
                const reading::TurnRequest request{std::nullopt, lists, c.model, settings, texts, nullptr};
                EXPECT_EQ(reading::turnSet(request, reading::Direction::Next, reporter), reading::TurnOutcome::Done)
                    << what;
            } else {
                fs::create_directory("temp");
                if (put == Put::BeforeTheStep)
                    putLinks();
                const auto result = runSplit(reporter, source, c.step == Step::SplitBook,
                                             [&](const splitting::SplitProgress &progress) {
                                                 if (links.empty() && progress.parts > 0)
                                                     putLinks();
                                                 return true;
                                             });
                EXPECT_EQ(result.status, splitting::SplitStatus::Done) << what;
            }
            ASSERT_FALSE(links.empty()) << what;
            if (dangling) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << what;
            } else {
                EXPECT_EQ(readFile(outside), "outside") << what;
            }
            struct stat st {};
            const bool there = ::lstat(c.name, &st) == 0;
            EXPECT_EQ(there && S_ISREG(st.st_mode), c.after == After::File) << what;
            EXPECT_EQ(there && S_ISLNK(st.st_mode), c.after == After::Link && !c.beside) << what;
            fs::remove(outside);
        }
    }
}

TEST(HostileBook, PositionProblemsNameTheFileAndTheReason)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::optional<std::string> base;
        reading::TurnOutcome outcome;
        std::string message; // the box's text, or "" for none
    };
    const std::vector<Case> cases = {
        {"a FIFO as the position",
         [] {
             fs::remove("temp/war/progress");
             ::mkfifo("temp/war/progress", 0666);
         },
         "war", reading::TurnOutcome::Refused,
         "The reading position of war cannot be read (temp/war/progress: not a regular file)."},
        {"a FIFO as the current book",
         [] {
             fs::remove("temp/current.book");
             ::mkfifo("temp/current.book", 0666);
         },
         std::nullopt, reading::TurnOutcome::Refused,
         "The current book cannot be told (temp/current.book: not a regular file)."},
        {"current.book ending in CR LF", [] { writeFile("temp/current.book", "war\r\n"); }, std::nullopt,
         reading::TurnOutcome::Done, ""},
        {"an empty book name", [] {}, "", reading::TurnOutcome::Refused, "An empty name cannot name a book."},
        {"a blank book name", [] {}, "  ", reading::TurnOutcome::Refused, "An empty name cannot name a book."},
        {"an empty current book", [] { writeFile("temp/current.book", "\n"); }, std::nullopt,
         reading::TurnOutcome::Refused, "There is no split book yet: split a file first."},
        {"a book of a text named with a dot first",
         [] {
             RecordingReporter reporter;
             writeFile(".hidden.txt", longText());
             ASSERT_EQ(runSplit(reporter, ".hidden.txt").status, splitting::SplitStatus::Done);
         },
         ".hidden.txt", reading::TurnOutcome::Done, ""},
    };
    for (const Case &c : cases) {
        TempWorkingFolder work;
        writeFile("war.txt", longText());
        RecordingReporter reporter;
        ASSERT_EQ(runSplit(reporter, "war.txt").status, splitting::SplitStatus::Done);
        c.arrange();
        reporter.boxes.clear();
        EntryLists lists;
        EXPECT_EQ(turn(reporter, lists, c.base), c.outcome) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(reporter.boxes.empty()) << c.name << ": " << reporter.boxes[0].text;
        } else {
            ASSERT_EQ(reporter.boxes.size(), 1u) << c.name;
            EXPECT_EQ(reporter.boxes[0].text, c.message) << c.name;
        }
    }
}

TEST(HostileBook, APositionThatCannotBeWrittenNamesTheFileThatFailed)
{
    TempWorkingFolder work;
    fs::create_directory("temp");
    const auto failure = reading::savePosition(reading::ReadingPosition{"war", 1, 1, 1});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->file.starts_with("temp/war/progress.") && failure->file.ends_with(".new")) << failure->file;
    EXPECT_EQ(failure->reason, std::make_error_code(std::errc::no_such_file_or_directory).message());
}

std::string bookOfChapters(std::size_t chapters)
{
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body>\n";
    for (std::size_t c = 1; c <= chapters; ++c)
        book += "<section><title><p>" + std::to_string(c) + "</p></title><p>x</p></section>\n";
    return book + "</body></FictionBook>\n";
}

TEST(HostileBook, LimitsRefuseTheBookBeforeAnythingIsWritten)
{
    const std::string large = (kBooks / "hostile" / "large-spine.epub").string();
    struct Case {
        const char *name;
        std::string file;
        std::string book; // written to file when not empty
        bool byChapter;
        std::string message; // the start of the box's text, or "" when the split is done
    };
    const std::vector<Case> cases = {
        {"a spine of three pages of 200 MB", large, "", false,
         "The book " + large + ": the book's text is larger than the allowed 512 MB (at least 600 MB)"},
        {"the same by chapter", large, "", true,
         "The book " + large + ": the book's text is larger than the allowed 512 MB (at least 600 MB)"},
        {"10,001 chapters by chapter", "many.fb2", bookOfChapters(10001), true,
         "The book many.fb2 has more than 10000 chapters, more than a split by chapter keeps apart."},
        {"10,000 chapters by chapter", "many.fb2", bookOfChapters(10000), true, ""},
        {"10,001 chapters without chapters", "many.fb2", bookOfChapters(10001), false, ""},
    };
    for (const Case &c : cases) {
        TempWorkingFolder work;
        if (!c.book.empty())
            writeFile(c.file, c.book);
        RecordingReporter reporter;
        const auto result = runSplit(reporter, c.file, c.byChapter);
        const std::string base = splitting::baseName(c.file);
        if (c.message.empty()) {
            EXPECT_EQ(result.status, splitting::SplitStatus::Done) << c.name;
            if (c.byChapter) {
                EXPECT_EQ(result.chapters, 10000) << c.name;
            }
        } else {
            EXPECT_EQ(result.status, splitting::SplitStatus::Failed) << c.name;
            ASSERT_EQ(reporter.boxes.size(), 1u) << c.name;
            EXPECT_TRUE(reporter.boxes[0].text.starts_with(c.message)) << c.name << ": " << reporter.boxes[0].text;
            EXPECT_FALSE(fs::exists("temp/" + base)) << c.name;
        }
        EXPECT_FALSE(fs::exists(bookScratchPath(base))) << c.name;
    }
}

// A spine that names its one page of 1 MB 10,000 times, in a file of 2.5 KB:
// the page is read once, and the console says how many repeats were skipped.
TEST(HostileBook, ARepeatedSpineItemIsReadOnce)
{
    const std::string repeated = (kBooks / "hostile" / "repeated-spine.epub").string();
    const std::string warning = "The book " + repeated +
                                ": the reading order (OEBPS/content.opf) names files it named before; each is read "
                                "once, repeats skipped: 9999";
    for (const bool byChapter : {false, true}) {
        TempWorkingFolder work;
        RecordingReporter reporter;
        const auto result = runSplit(reporter, repeated, byChapter);
        ASSERT_EQ(result.status, splitting::SplitStatus::Done) << byChapter;
        EXPECT_TRUE(reporter.boxes.empty()) << byChapter;
        EXPECT_EQ(reporter.lines, std::vector<std::string>{warning}) << byChapter;
        // 1 MB of text in parts of 5 KB, once.
        EXPECT_GE(result.parts, 200) << byChapter;
        EXPECT_LE(result.parts, 210) << byChapter;
    }

    struct Drop : books::BookSink {
        bool chapter(const books::Chapter &) override { return true; }
        bool text(std::string_view) override { return true; }
    } sink;
    const auto read = books::readBook(books::BookInput::file(repeated), books::BookFormat::Epub, sink);
    ASSERT_FALSE(read.error);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(text::toUtf8(books::warningText("b.epub", read.warnings[0], MessageLanguage::Russian)),
              "Книга b.epub: порядок чтения (OEBPS/content.opf) называет уже названные в нём файлы; каждый прочитан "
              "один раз, пропущено повторов: 9999");
}

} // namespace
} // namespace quorvit::test

namespace quorvit::test {
namespace {

TEST(HostileBook, XmlErrorsAreToldInTheMessageLanguage)
{
    const std::string fb2 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char *name;
        std::string book;
        std::string russian; // UTF-8
        std::string english;
    };
    const std::vector<Case> cases = {
        {"an empty file", "", "Книга b.fb2: ошибка XML, строка 1: файл пуст",
         "The book b.fb2: invalid XML at line 1: the file is empty (Extra content at the end of the document)"},
        {"a text node past libxml2's limit", fb2 + "<FictionBook><body><p>" + std::string(11 << 20, 'x') + "</p>",
         "Книга b.fb2: ошибка XML, строка 1: фрагмент XML слишком велик или слишком глубоко вложен",
         "The book b.fb2: invalid XML at line 1: a part of the XML is too large or nested too deep "
         "(xmlSAX2Characters: huge text node)"},
        // Tags that do not match are read in recovery mode; no element at all leaves nothing to recover.
        {"no element", fb2 + "\n\n<>", "Книга b.fb2: ошибка XML, строка 3: XML составлен неверно",
         "The book b.fb2: invalid XML at line 3: StartTag: invalid element name"},
        {"an entity of the book's own", fb2 + "<!DOCTYPE x [<!ENTITY xxe \"a\">]><FictionBook><body><p>&xxe;</p>",
         "Книга b.fb2: ошибка XML: сущность «xxe» не из числа собственных сущностей XML",
         "The book b.fb2: invalid XML: the entity 'xxe' is not one of XML's own"},
        {"not a book", fb2 + "<html/>", "Файл b.fb2 не книга: корневой элемент <html>, а не <FictionBook>",
         "The file b.fb2 is not a book: the root element is <html>, not <FictionBook>"},
    };
    for (const Case &c : cases) {
        struct Drop : books::BookSink {
            bool chapter(const books::Chapter &) override { return true; }
            bool text(std::string_view) override { return true; }
        } sink;
        const auto result = books::readBook(books::BookInput::memory("b.fb2", c.book), books::BookFormat::Fb2, sink);
        ASSERT_TRUE(result.error) << c.name;
        EXPECT_EQ(text::toUtf8(books::errorText(*result.error, MessageLanguage::Russian)), c.russian) << c.name;
        EXPECT_EQ(text::toUtf8(books::errorText(*result.error, MessageLanguage::English)), c.english) << c.name;
    }
}

TEST(SourceRefusal, ABadSourceIsToldForWhatItIsBySplitAndGenerate)
{
    using namespace std::string_literals;
    std::string utf8Lines;
    for (int i = 0; i < 5; ++i)
        utf8Lines += "Строка текста в UTF-8\n";
    std::string greek;
    for (int i = 0; i < 5; ++i)
        greek += "Αυτό είναι ένα κείμενο, και Ρώσικες λέξεις: мир.\n";
    struct Case {
        const char *name;
        std::string bytes;
        text::SourceEncoding encoding;
        std::string message; // the start of the box's text
        std::optional<char> replacement = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"a bad byte early in UTF-8", "ab\n\xFF" + utf8Lines, text::SourceEncoding::Auto,
         "File s.txt, line 2, column 1: the bytes FF"},
        {"UTF-8 with a Windows-1251 word", utf8Lines + "\xCF\xF0\xE8\xE2\xE5\xF2\n", text::SourceEncoding::Auto,
         "File s.txt, line 6, column 1: the bytes CF F0 E8 E2 are not UTF-8 text."},
        {"Windows-1251 read as KOI8-R", "\xB8\xEB\xEA\xE0\n", text::SourceEncoding::Koi8R,
         "File s.txt, line 1, column 1: the character U+2566 is a box-drawing one, which a KOI8-R text hardly "
         "holds; the file is likely in another encoding. Choose the file's encoding."},
        {"a NUL byte", "ab\ncd\0ef\n"s, text::SourceEncoding::Windows1251,
         "File s.txt, line 2, column 3: a NUL byte, which no text holds."},
        {"a NUL byte in UTF-8", "\xD0\xB0\xD0\xB1\n\0"s, text::SourceEncoding::Auto,
         "File s.txt, line 2, column 1: a NUL byte, which no text holds."},
        {"Greek with a replacement", greek, text::SourceEncoding::Auto,
         "The file s.txt, read as UTF-8: 175 of its characters (more than 5 per cent) cannot be written in "
         "Windows-1251; the file is likely in another encoding.",
         '?'},
    };
    for (const Case &c : cases) {
        TempWorkingFolder work;
        writeFile("s.txt", c.bytes);
        RecordingReporter reporter;
        splitting::SplitRequest request;
        request.fileName = "s.txt";
        request.language = MessageLanguage::English;
        request.encoding = c.encoding;
        request.replacement = c.replacement;
        const auto result = splitting::split(request, reporter);
        EXPECT_EQ(result.status, splitting::SplitStatus::Failed) << c.name;
        ASSERT_EQ(reporter.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(reporter.boxes[0].text.starts_with(c.message)) << c.name << ": " << reporter.boxes[0].text;
        EXPECT_FALSE(fs::exists("temp/s/1")) << c.name;

        // Generate with HTML conversion reads the text as the split does.
        EntryLists lists;
        lists.setRow(EntryLists::List::File, 0, "s.txt");
        lists.setCount(EntryLists::List::File, 1);
        settings::Settings settings;
        settings.englishMessages = true;
        settings.sourceEncoding = c.encoding;
        settings.sourceReplacement = c.replacement ? std::string(1, *c.replacement) : "";
        const settings::InterfaceTexts texts;
        RecordingReporter generateReporter;
        EXPECT_EQ(generation::generateSet({lists, PhoneModel::C550, true, settings, texts}, generateReporter),
                  generation::GenerationOutcome::Refused)
            << c.name;
        ASSERT_FALSE(generateReporter.boxes.empty()) << c.name;
        EXPECT_TRUE(generateReporter.boxes.back().text.starts_with(c.message))
            << c.name << ": " << generateReporter.boxes.back().text;
        EXPECT_FALSE(fs::exists("upload/l_p0")) << c.name;
    }

    // A few foreign letters are no sign of a wrong encoding: they take their nearest forms.
    TempWorkingFolder work;
    writeFile("s.txt", "Café naïve, Ρώμη и ещё немного русского текста после них.\n" + utf8Lines);
    RecordingReporter reporter;
    splitting::SplitRequest request;
    request.fileName = "s.txt";
    request.replacement = '?';
    EXPECT_EQ(splitting::split(request, reporter).status, splitting::SplitStatus::Done);
    EXPECT_TRUE(reporter.boxes.empty());
}

// What became of the characters that Windows-1251 lacks is one console line,
// from the split and from Generate alike, in the message language.
TEST(SourceReplacement, SplitAndGenerateTellWhatBecameOfTheCharacters)
{
    const std::string source = "Первая строка.\nКафе café → Straße ≈ x\u200By ☺ конец.\n";
    const struct {
        MessageLanguage language;
        const char *line;
    } cases[] = {
        {MessageLanguage::English,
         "File s.txt: characters that Windows-1251 lacks (6): left out 1, written in their nearest form 3, replaced "
         "by \"?\" 2: U+00E9, U+2192, U+00DF, U+2248, U+200B, U+263A; the first at line 2, column 9."},
        {MessageLanguage::Russian,
         "Файл s.txt: символы, которых нет в Windows-1251 (6): пропущено 1, записано близкими буквами 3, заменено на "
         "\"?\" 2: U+00E9, U+2192, U+00DF, U+2248, U+200B, U+263A; первый в строке 2, столбец 9."},
    };
    for (const auto &c : cases) {
        TempWorkingFolder work;
        writeFile("s.txt", source);
        RecordingReporter reporter;
        splitting::SplitRequest request;
        request.fileName = "s.txt";
        request.language = c.language;
        request.encoding = text::SourceEncoding::Auto;
        request.replacement = '?';
        ASSERT_EQ(splitting::split(request, reporter).status, splitting::SplitStatus::Done);
        EXPECT_EQ(std::count(reporter.lines.begin(), reporter.lines.end(), w1251(c.line)), 1) << c.line;

        EntryLists lists;
        lists.setRow(EntryLists::List::File, 0, "s.txt");
        lists.setCount(EntryLists::List::File, 1);
        settings::Settings settings;
        settings.englishMessages = c.language == MessageLanguage::English;
        settings.sourceReplacement = "?";
        const settings::InterfaceTexts texts;
        RecordingReporter generateReporter;
        ASSERT_EQ(generation::generateSet({lists, PhoneModel::C550, true, settings, texts}, generateReporter),
                  generation::GenerationOutcome::Done);
        EXPECT_EQ(std::count(generateReporter.lines.begin(), generateReporter.lines.end(), w1251(c.line)), 1) << c.line;
    }
}

} // namespace
} // namespace quorvit::test

namespace quorvit::test {
namespace {

TEST(HostileBook, GenerateReadsALongBookOnlyAsFarAsItNeeds)
{
    TempWorkingFolder work;
    const auto bookOf = [](int paragraphs) {
        std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section>\n";
        for (int i = 0; i < paragraphs; ++i)
            book += "<p>" + std::string(98, 'x') + "</p>\n";
        return book + "</section></body></FictionBook>\n";
    };
    const generation::PageBodyOptions options{PhoneModel::C550, true, "Book", w1251("в конец >")};
    struct Case {
        const char *name;
        std::string file;
        std::string book;
        bool counted;
    };
    const std::vector<Case> cases = {
        {"a book of 40 KB", "short.fb2", bookOf(400), true},
        {"a book of 1 MB", "long.fb2", bookOf(10000), false},
    };
    for (const Case &c : cases) {
        writeFile(c.file, c.book);
        const auto plan = generation::planBookPage(c.file, options, 10000);
        EXPECT_FALSE(plan.error) << c.name;
        EXPECT_EQ(plan.textCounted, c.counted) << c.name;
        EXPECT_FALSE(plan.whole()) << c.name;
        // The whole text of the short book; of the long one, far from all of it.
        if (c.counted) {
            EXPECT_GE(plan.textBytes, 400u * 99) << c.name;
        } else {
            EXPECT_LT(plan.textBytes, 10000u * 99 / 2) << c.name;
        }
    }
    const auto refused = generation::planBookPage((kBooks / "hostile" / "large-spine.epub").string(), options, 10000);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->problem, books::Problem::TextTooLarge);
}

} // namespace
} // namespace quorvit::test

namespace quorvit::test {
namespace {

// Another run holds the book (a lock taken here stands for it): a set step
// is refused with a message, a split waits and hears Cancel meanwhile.
TEST(HostileBook, ARunOnABookHeldByAnotherOneWaitsOrIsRefused)
{
    TempWorkingFolder work;
    writeFile("war.txt", longText());
    RecordingReporter reporter;
    ASSERT_EQ(runSplit(reporter, "war.txt").status, splitting::SplitStatus::Done);
    const std::string before = readFile("temp/war/progress");
    std::string reason;
    const auto held = RunLock::forBook("war", std::chrono::milliseconds(0), {}, reason);
    ASSERT_TRUE(held) << reason;

    reporter.boxes.clear();
    EntryLists lists;
    EXPECT_EQ(turn(reporter, lists, "war"), reading::TurnOutcome::Refused);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text,
              "The book war is held by another run (temp/book.war.lock: the wait ran out). Try again later.");
    EXPECT_EQ(lists.count(EntryLists::List::File), 0);

    reporter.boxes.clear();
    int asked = 0;
    const auto result =
        runSplit(reporter, "war.txt", false, [&](const splitting::SplitProgress &) { return ++asked < 3; });
    EXPECT_EQ(result.status, splitting::SplitStatus::Cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(readFile("temp/war/progress"), before);
    ASSERT_FALSE(reporter.lines.empty());
    EXPECT_EQ(reporter.lines.back(), "Another run is splitting or turning the book war; waiting for it to end.");
}

} // namespace
} // namespace quorvit::test
