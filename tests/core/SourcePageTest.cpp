#include "generation/SourcePage.h"
#include "fakes/TempFolder.h"
#include "generation/PageBody.h"
#include "settings/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace quorvit;
using namespace quorvit::generation;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUORVIT_TEST_DATA) / "encodings";

// Today's body of a Windows-1251 source, read byte for byte.
std::string windows1251Body(const fs::path &source, const PageBodyOptions &options)
{
    std::ifstream in(source, std::ios::binary);
    std::ostringstream body;
    makePageBody(in, body, options);
    return body.str();
}

} // namespace

TEST(SourcePage, IsTheBodyOfTheDecodedSource)
{
    const PageBodyOptions options{PhoneModel::C650, true, w1251("Метель"), w1251("в конец >")};
    const std::string expected = windows1251Body(kCorpus / "cp1251" / "pushkin-metel.txt", options);
    for (const char *folder : {"cp1251", "koi8-r", "utf-16le"}) {
        SCOPED_TRACE(folder);
        const SourcePage page = sourcePage((kCorpus / folder / "pushkin-metel.txt").string(), options,
                                           text::SourceEncoding::Auto, std::nullopt, MessageLanguage::English, 1 << 20);
        EXPECT_EQ(page.status, SourcePage::Status::Done);
        EXPECT_TRUE(page.body == expected);
        EXPECT_EQ(page.size, expected.size());
    }
    // Kept short, still counted whole.
    const SourcePage start = sourcePage((kCorpus / "utf-8" / "pushkin-metel.txt").string(), options,
                                        text::SourceEncoding::Auto, std::nullopt, MessageLanguage::English, 100);
    EXPECT_EQ(start.body, expected.substr(0, 100));
    EXPECT_EQ(start.size, expected.size());
}

TEST(SourcePage, WithoutHtmlTheBytesAreTakenAsTheyAre)
{
    const PageBodyOptions options{PhoneModel::C350, false, "", ""};
    const fs::path utf8 = kCorpus / "utf-8" / "pushkin-metel.txt";
    const SourcePage page = sourcePage(utf8.string(), options, text::SourceEncoding::Koi8R, std::nullopt,
                                       MessageLanguage::English, 1 << 20);
    EXPECT_EQ(page.reading.encoding, text::SourceEncoding::Windows1251);
    EXPECT_TRUE(page.body == windows1251Body(utf8, options));
}

TEST(SourcePage, TellsWhyASourceCannotBeRead)
{
    const PageBodyOptions options{PhoneModel::C350, true, "", ""};
    const SourcePage wrong = sourcePage((kCorpus / "cp1251" / "pushkin-metel.txt").string(), options,
                                        text::SourceEncoding::Utf8, std::nullopt, MessageLanguage::English, 100);
    EXPECT_EQ(wrong.status, SourcePage::Status::Refused);
    EXPECT_NE(wrong.problem.find("line 1, column 1: the bytes"), std::string::npos) << wrong.problem;
    // Missing, a folder, a FIFO, a device: never read.
    const test::TempWorkingFolder folder{"quorvit-sourcepage"};
    ASSERT_EQ(::mkfifo("preview-pipe.txt", 0666), 0);
    for (const char *name : {"no/such.txt", ".", "preview-pipe.txt", "/dev/zero"}) {
        EXPECT_EQ(
            sourcePage(name, options, text::SourceEncoding::Auto, std::nullopt, MessageLanguage::English, 100).status,
            SourcePage::Status::Unreadable)
            << name;
        EXPECT_EQ(sourcePage(name, {PhoneModel::C350, false, "", ""}, text::SourceEncoding::Auto, std::nullopt,
                             MessageLanguage::English, 100)
                      .status,
                  SourcePage::Status::Unreadable)
            << name;
    }
}

// A book, a web page with HTML conversion on, and an office document show the
// page Generate writes of them: the book's text with HTML tags inserted.
TEST(SourcePage, OfABookIsItsPage)
{
    const fs::path books = fs::path(QUORVIT_TEST_DATA) / "books";
    for (const bool html : {false, true}) {
        const PageBodyOptions options{PhoneModel::C550, html, w1251("Книга"), w1251("в конец >")};
        for (const char *book : {"pandoc.fb2", "pandoc.docx"}) {
            const SourcePage page = sourcePage((books / book).string(), options, text::SourceEncoding::Auto,
                                               std::nullopt, MessageLanguage::English, 1 << 20);
            EXPECT_EQ(page.status, SourcePage::Status::Done) << book;
            EXPECT_NE(page.body.find("Strasse"), std::string::npos) << book;
            EXPECT_NE(page.body.find("<title>"), std::string::npos) << book;
            EXPECT_EQ(page.size, page.body.size()) << book;
        }
    }
    // A web page is a book only with HTML conversion on; without, its bytes are the page.
    const fs::path page = books / "pandoc.html";
    const SourcePage copied = sourcePage(page.string(), PageBodyOptions{PhoneModel::C550, false, "", ""},
                                         text::SourceEncoding::Auto, std::nullopt, MessageLanguage::English, 1 << 20);
    EXPECT_NE(copied.body.find("<!DOCTYPE html>"), std::string::npos);
    const SourcePage read = sourcePage(page.string(), PageBodyOptions{PhoneModel::C550, true, "", ""},
                                       text::SourceEncoding::Auto, std::nullopt, MessageLanguage::English, 1 << 20);
    EXPECT_EQ(read.status, SourcePage::Status::Done);
    EXPECT_EQ(read.body.find("<!DOCTYPE html>"), std::string::npos);

    const SourcePage bomb = sourcePage((books / "hostile/bomb.fb2").string(), PageBodyOptions{},
                                       text::SourceEncoding::Auto, std::nullopt, MessageLanguage::English, 1 << 20);
    EXPECT_EQ(bomb.status, SourcePage::Status::Refused);
    EXPECT_NE(bomb.problem.find("entities expand"), std::string::npos);
}
