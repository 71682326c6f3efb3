// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/SplitTestSupport.h"

#include "Cli.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quorvit::test {
namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun runCli(const fs::path &dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {"quorvit-cli", "-C", dir.string(), "split"});
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int status = cli::run(static_cast<int>(args.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// A Russian novel in Windows-1251: sentences of lower-case words, dialogue
// with dashes and quotes, paragraphs ending in CR LF, some of them far longer
// than a part.
std::string makeNovel(std::size_t bytes)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::string text;
    while (text.size() < bytes) {
        const std::uint32_t sentences = next(10) == 0 ? 80 + next(80) : 1 + next(8);
        if (next(4) == 0)
            text += "\x97 ";
        for (std::uint32_t s = 0; s < sentences; ++s) {
            const std::uint32_t words = 3 + next(12);
            for (std::uint32_t w = 0; w < words; ++w) {
                if (w == 2 && next(6) == 0)
                    text += '\xAB';
                const std::uint32_t letters = 1 + next(9);
                for (std::uint32_t l = 0; l < letters; ++l)
                    text += static_cast<char>((w == 0 && l == 0 ? 0xC0 : 0xE0) + next(32));
                text += w + 1 < words ? (next(9) == 0 ? ", " : " ") : (next(7) == 0 ? "\xBB." : ".");
            }
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

TEST(SplitCli, NovelSplitsIntoValidPartsThatJoinIntoTheConvertedText)
{
    TempWorkingFolder dir{"quorvit-split"};
    const std::string novel = makeNovel(3 * 1024 * 1024);
    writeFile("novel.txt", novel);

    const CliRun run = runCli(dir.path(), {"--size", "7", "novel.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto directories = readParts("novel", "в конец >");
    std::size_t parts = 0;
    for (const auto &bodies : directories)
        parts += bodies.size();
    ASSERT_GT(directories.size(), 10u);
    std::string expected;
    for (int k = 1; k <= 10; ++k)
        expected += "temp/novel/1/part" + std::to_string(k) + ".htm\n";
    expected += "Частей: " + std::to_string(parts) + ", папок: " + std::to_string(directories.size()) + "\n";
    expected += "Файл успешно разрезан на части.\n";
    EXPECT_EQ(run.out, expected);

    const std::size_t frame = partHeader(10, "в конец >").size() + kPartFooter.size();
    for (const auto &entry : fs::recursive_directory_iterator("temp/novel")) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = readFile(entry.path());
        EXPECT_TRUE(validUtf8(bytes)) << entry.path();
        EXPECT_LE(bytes.size(), 7 * 1024 + frame) << entry.path();
    }
    expectSoundCuts(directories, referenceConvert(novel), 7 * 1024);
    EXPECT_FALSE(fs::exists("temp/text.tmp"));
}

TEST(SplitCli, TextsAndMessageLanguageComeFromTheSettingsFile)
{
    TempWorkingFolder dir{"quorvit-split"};
    writeFile("quorvit.ini", "[Options]\r\nLanguage=English\r\nEnError=1\r\n"
                             "[English]\r\nToEndOfPage=to the end \xBB\r\nMessage8=File split.\r\n");
    writeFile("short.txt", "one\r\ntwo\r\n");
    CliRun run = runCli(dir.path(), {"short.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "temp/short/1/part1.htm\n1 part in 1 directory\nFile split.\n");
    EXPECT_EQ(readFile("temp/short/1/part1.htm"),
              partHeader(1, "to the end »") + "one<br>\r\ntwo<br>\r\n" + std::string(kPartFooter));

    run = runCli(dir.path(), {"missing.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error! The file \"missing.txt\" does not exist. Nothing was split.\n");
    EXPECT_FALSE(fs::exists("temp/missing"));
}

TEST(SplitCli, FailedSplitExitsWithOneAndNamesTheFile)
{
    TempWorkingFolder dir{"quorvit-split"};
    writeFile("b.txt", "text");
    // A file where the split's folder must go (what is inside it would be
    // cleared first).
    fs::create_directories("temp");
    writeFile("temp/b", "");
    const CliRun run = runCli(dir.path(), {"b.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("temp/b: "), std::string::npos) << run.err;
}

TEST(SplitCli, BookByChapterNamesItsContents)
{
    quorvit::test::TempWorkingFolder dir;
    const std::string book = std::string(QUORVIT_TEST_DATA) + "/books/epub3.epub";
    const CliRun run = runCli(dir.path(), {"--by-chapter", book});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string expected;
    for (int k = 1; k <= 5; ++k)
        expected += "temp/epub3/1/part" + std::to_string(k) + ".htm\n";
    expected += "Частей: 5, папок: 1\nГлав: 5, оглавление в temp/epub3/1/part0.htm\n";
    expected += "Файл успешно разрезан на части.\n";
    EXPECT_EQ(run.out, expected);
    // In English, one and many.
    writeFile("quorvit.ini", "[Options]\r\nEnError=1\r\n");
    const CliRun english = runCli(dir.path(), {"--by-chapter", book});
    ASSERT_EQ(english.status, 0) << english.err;
    EXPECT_NE(english.out.find("\n5 parts in 1 directory\n5 chapters, contents in temp/epub3/1/part0.htm\n"),
              std::string::npos)
        << english.out;
    const std::string one = std::string(QUORVIT_TEST_DATA) + "/books/cp1251.fb2";
    const CliRun single = runCli(dir.path(), {"--size", "35", one});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_NE(single.out.find("\n1 part in 1 directory\n"), std::string::npos) << single.out;
    fs::remove("quorvit.ini");
    EXPECT_NE(readFile("temp/epub3/1/part4.htm").find("<title>Финал</title>"), std::string::npos);

    const CliRun damaged =
        runCli(dir.path(), {"--by-chapter", std::string(QUORVIT_TEST_DATA) + "/books/hostile/bomb.fb2"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_NE(damaged.err.find("bomb.fb2"), std::string::npos) << damaged.err;
    EXPECT_FALSE(fs::exists("temp/bomb"));
}

// Kindle books made by calibre split by chapter as their EPUB would; one with
// DRM is refused and leaves nothing behind.
TEST(SplitCli, KindleBooksByChapter)
{
    struct Case {
        const char *book;
        int status;
        const char *summary; // in the output, or the whole error
    };
    const std::string books = std::string(QUORVIT_TEST_DATA) + "/books/";
    const std::vector<Case> cases = {
        {"calibre/pandoc.mobi", 0, "Частей: 6, папок: 1\nГлав: 6, оглавление в temp/pandoc/1/part0.htm\n"},
        {"calibre/pandoc.azw3", 0, "Частей: 6, папок: 1\nГлав: 6, оглавление в temp/pandoc/1/part0.htm\n"},
        {"hostile/drm.mobi", 1,
         "Quorvit Книга BOOK: книга защищена от копирования (DRM) и не может быть прочитана; читаются только книги "
         "без DRM.\n"},
    };
    for (const Case &c : cases) {
        quorvit::test::TempWorkingFolder dir;
        const std::string path = books + c.book;
        const CliRun run = runCli(dir.path(), {"--by-chapter", path});
        EXPECT_EQ(run.status, c.status) << c.book << run.err;
        if (c.status != 0) {
            std::string expected = c.summary;
            expected.replace(expected.find("BOOK"), 4, path);
            EXPECT_EQ(run.err, expected);
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(fs::exists("temp/drm")) << c.book;
            continue;
        }
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << c.book << run.out;
        const std::string contents = readFile("temp/pandoc/1/part0.htm");
        const std::size_t road = contents.find(">Дорога</a>");
        EXPECT_LT(road, contents.find(">Стихи</a>")) << c.book << contents;
        EXPECT_LT(contents.find(">Стихи</a>"), contents.find(">Код</a>")) << c.book << contents;
    }
}

TEST(SplitCli, UsageErrorsExitWithTwo)
{
    TempWorkingFolder dir{"quorvit-split"};
    writeFile("a.txt", "x");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.txt", "a.txt"},
        {"--size", "4", "a.txt"},
        {"--size", "36", "a.txt"},
        {"--size=5k", "a.txt"},
        {"--size", "", "a.txt"},
        {"--size", "-5", "a.txt"},
        {"a.txt", "--size"},
        {"--bogus", "a.txt"},
    };
    for (const auto &args : cases) {
        const CliRun run = runCli(dir.path(), args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.find("Usage: quorvit-cli [-C DIR] split"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists("temp"));

    const CliRun help = runCli(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--size KB"), std::string::npos);
    EXPECT_NE(help.out.find("--by-chapter"), std::string::npos);

    const CliRun widest = runCli(dir.path(), {"--size=35", "a.txt"});
    EXPECT_EQ(widest.status, 0) << widest.err;
}

} // namespace
} // namespace quorvit::test
