// SPDX-License-Identifier: GPL-2.0-or-later
// A split book read set by set with the built quorvit-cli and the built
// libp2kapi.so beside it, over a phone folder. Every run is a fresh start of
// the program, so the position must come from the disk each time.

#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

using quorvit::test::CliRun;
using quorvit::test::readAll;

namespace {

std::string lastLine(const std::string &text)
{
    const std::size_t end = text.ends_with('\n') ? text.size() - 1 : text.size();
    const std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

class BookCli : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string source;
        for (int line = 0; line < 1200; ++line)
            source += std::string(98, static_cast<char>('a' + line % 26)) + "\r\n";
        std::ofstream(m_dir / "war.txt", std::ios::binary) << source;
        const CliRun split = cli("split war.txt");
        ASSERT_EQ(split.status, 0) << split.err;
        ASSERT_NE(split.out.find("Частей: 25, папок: 3"), std::string::npos) << split.out;
    }

    CliRun cli(const std::string &arguments)
    {
        return quorvit::test::runCli(fs::path(QUORVIT_BIN_DIR) / "quorvit-cli", m_dir.path(), arguments);
    }

    std::string progress() const { return readAll(m_dir / "temp/war/progress"); }

    quorvit::test::TempFolder m_dir{"quorvit-bookcli"};
};

TEST_F(BookCli, WalksForwardAndBackWithTheVirtualPhone)
{
    CliRun run = cli("book status");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "war: набор 1 из 3\n");

    fs::create_directory(m_dir / "phone");
    run = cli("book next --model c550");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("war: набор 2 из 3, в список внесено частей: 10\n"), std::string::npos);
    EXPECT_NE(run.out.find("Файл l_p9 успешно загружен\n"), std::string::npos);
    EXPECT_EQ(lastLine(run.out), "war: набор 2 из 3");
    EXPECT_EQ(readAll(m_dir / "phone/a/l_p9"), readAll(m_dir / "upload/l_p9"));
    EXPECT_EQ(progress(), "sets=3\nparts=25\nset=2\n");

    run = cli("book -m c550 next war");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lastLine(run.out), "war: набор 3 из 3");
    EXPECT_EQ(readAll(m_dir / "upload/c550.lst"), "l_in\r\nno_rec\r\nl_p0\r\nl_p1\r\nl_p2\r\nl_p3\r\nl_p4\r\n");
    EXPECT_EQ(readAll(m_dir / "phone/a/l_p4"), readAll(m_dir / "upload/l_p4"));

    run = cli("book next");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Quorvit war: набор 3 из 3 — последний, следующего нет.\n");
    EXPECT_EQ(progress(), "sets=3\nparts=25\nset=3\n");

    // Unplugged: the set is generated, and waits in upload/.
    fs::rename(m_dir / "phone", m_dir / "phone.off");
    for (const char *expected : {"war: набор 2 из 3", "war: набор 1 из 3"}) {
        run = cli("book previous");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lastLine(run.out), expected);
    }
    EXPECT_NE(run.out.find("Телефон не подключен: набор 1 книги war создан в папке upload"), std::string::npos);
    run = cli("book previous");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(progress(), "sets=3\nparts=25\nset=1\n");

    ASSERT_EQ(cli("settings set Options EnError 1").status, 0);
    run = cli("book status war");
    EXPECT_EQ(run.out, "war: set 1 of 3\n");
}

TEST_F(BookCli, AMissingPartOrBookFailsWithoutMovingThePosition)
{
    fs::remove(m_dir / "temp/war/2/part10.htm");
    CliRun run = cli("book next");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Quorvit Файл части temp/war/2/part10.htm отсутствует. Книга war остаётся на наборе 1 из 3.\n");
    EXPECT_EQ(progress(), "sets=3\nparts=25\nset=1\n");
    EXPECT_FALSE(fs::exists(m_dir / "upload/l_p0"));

    run = cli("book status peace");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("temp/peace/progress"), std::string::npos);
}

TEST_F(BookCli, UsageErrors)
{
    const CliRun help = cli("book --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: quorvit-cli [-C DIR] book next|previous|status")) << help.out;
    for (const char *arguments :
         {"book", "book jump", "book next war peace", "book --model c999 next", "book -x next"}) {
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_TRUE(run.err.starts_with("quorvit-cli: book: ")) << arguments << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << arguments;
    }
}

} // namespace
