// SPDX-License-Identifier: GPL-2.0-or-later
// Two quorvit-cli splits started at once in one working folder, as two real
// processes: each book's parts hold its own text only, and a base name that
// both share ends up as one whole split, never a mix.

#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using quorvit::test::readAll;

namespace {

// Lines of one letter; long enough that the two runs overlap.
std::string textOf(char letter, int lines)
{
    std::string text;
    for (int line = 0; line < lines; ++line)
        text += std::string(98, letter) + "\r\n";
    return text;
}

std::string bookOf(char letter, int paragraphs)
{
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section>\n";
    for (int i = 0; i < paragraphs; ++i)
        book += "<p>" + std::string(98, letter) + "</p>\n";
    return book + "</section></body></FictionBook>\n";
}

// Which of the texts' letters ('p', 'q') the part files below folder hold,
// and how many part files there are.
std::string lettersIn(const fs::path &folder, int &parts)
{
    bool p = false, q = false;
    parts = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".htm")
            continue;
        ++parts;
        const std::string bytes = readAll(entry.path());
        p = p || bytes.find(std::string(20, 'p')) != std::string::npos;
        q = q || bytes.find(std::string(20, 'q')) != std::string::npos;
    }
    return std::string(p ? "p" : "") + (q ? "q" : "");
}

int statusOf(const fs::path &file)
{
    const std::string text = readAll(file);
    return text.empty() ? -1 : std::atoi(text.c_str());
}

} // namespace

TEST(ConcurrentSplit, TwoRunsInOneFolderKeepTheirBooksApart)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> sources; // file, bytes
        std::vector<std::string> folders;                         // temp/<base> to look at
        bool sameBase;
    };
    const std::vector<Case> cases = {
        {"two books", {{"war.fb2", bookOf('p', 40000)}, {"peace.fb2", bookOf('q', 40000)}}, {"war", "peace"}, false},
        {"one base name", {{"war.txt", textOf('p', 40000)}, {"b/war.txt", textOf('q', 30000)}}, {"war"}, true},
    };
    const fs::path program = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli";
    // Whether two runs meet is a matter of timing: three rounds make it near certain.
    for (int round = 0; round < 3; ++round)
        for (const Case &c : cases) {
            quorvit::test::TempFolder dir("quorvit-concurrent");
            fs::create_directory(dir / "b");
            for (const auto &[file, bytes] : c.sources)
                std::ofstream(dir / file, std::ios::binary) << bytes;
            // Both started before either ends; each one's exit status kept.
            std::string command = "cd '" + dir.path().string() + "' || exit 1; ";
            for (std::size_t i = 0; i < c.sources.size(); ++i)
                command += "( '" + program.string() + "' split " + c.sources[i].first + " >out" + std::to_string(i) +
                           " 2>err" + std::to_string(i) + "; echo $? >status" + std::to_string(i) + " ) & ";
            command += "wait";
            ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
            for (std::size_t i = 0; i < c.sources.size(); ++i)
                EXPECT_EQ(statusOf(dir / ("status" + std::to_string(i))), 0)
                    << c.name << ": " << readAll(dir / ("err" + std::to_string(i)));

            for (std::size_t f = 0; f < c.folders.size(); ++f) {
                int parts = 0;
                const std::string letters = lettersIn(dir / "temp" / c.folders[f], parts);
                if (c.sameBase) {
                    // Whichever ran last: all of its parts and nothing of the other.
                    EXPECT_TRUE(letters == "p" || letters == "q") << c.name << ": " << letters;
                    const std::string progress = readAll(dir / "temp/war/progress");
                    EXPECT_NE(progress.find("parts=" + std::to_string(parts) + "\n"), std::string::npos)
                        << c.name << ": " << parts << " parts, " << progress;
                } else {
                    EXPECT_EQ(letters, f == 0 ? "p" : "q") << c.name << " " << c.folders[f];
                }
            }
        }
}

// Another process (flock(1)) holds the set's lock: Generate waits for it to
// let go, then makes the whole set; a lock file it cannot take refuses the run
// with the file and the reason, before upload/ is touched.
TEST(ConcurrentGenerate, AGenerateWaitsForAnotherRunMakingTheSet)
{
    if (std::system("command -v flock >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "flock(1) is not installed";
    const fs::path program = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli";
    quorvit::test::TempFolder dir("quorvit-concurrent");
    fs::create_directory(dir / "temp");
    std::ofstream(dir / "a.txt", std::ios::binary) << textOf('p', 10);
    const std::string holder =
        "cd '" + dir.path().string() + "' && flock temp/set.lock sh -c 'touch holding; sleep 1; touch released' &";
    ASSERT_EQ(std::system(holder.c_str()), 0);
    for (int i = 0; i < 200 && !fs::exists(dir / "holding"); ++i)
        std::system("sleep 0.05");
    ASSERT_TRUE(fs::exists(dir / "holding"));
    const auto waited = quorvit::test::runCli(program, dir.path(), "--lang en generate --html --file a.txt");
    EXPECT_EQ(waited.status, 0) << waited.out << waited.err;
    EXPECT_TRUE(fs::exists(dir / "released")) << "Generate did not wait for the lock";
    EXPECT_TRUE(fs::exists(dir / "upload/l_p0"));
    EXPECT_FALSE(fs::exists(dir / "temp/set.lock"));

    fs::remove_all(dir / "upload");
    fs::create_directory(dir / "temp/set.lock");
    const auto refused = quorvit::test::runCli(program, dir.path(), "--lang en generate --html --file a.txt");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("The upload set in upload/ is being made by another run (temp/set.lock: Is a "
                               "directory). Try again later."),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(fs::exists(dir / "upload/l_p0"));
}
