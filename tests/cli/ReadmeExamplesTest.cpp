// SPDX-License-Identifier: GPL-2.0-or-later
// The README's command-line section, run as it stands: every command of its
// example, pasted in order into a fresh folder, must work.

#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

using quorvit::test::readAll;

namespace {

// The lines of the first "```sh" block after the heading.
std::vector<std::string> shellBlockAfter(const std::string &markdown, const std::string &heading)
{
    std::vector<std::string> lines;
    std::istringstream in(markdown);
    std::string line;
    bool inSection = false;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (!inSection) {
            inSection = line == heading;
        } else if (!inBlock) {
            if (line.starts_with("## "))
                break;
            inBlock = line == "```sh";
        } else {
            if (line == "```")
                break;
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(ReadmeExamples, CommandLineSectionWorksAsPasted)
{
    const std::vector<std::string> commands = shellBlockAfter(readAll(QUORVIT_README), "## Command line");
    ASSERT_FALSE(commands.empty()) << "no sh block in the README's command-line section";

    // The programs of this build stand in for the installed ones.
    quorvit::test::TempFolder home("quorvit-readme");
    std::string script = "set -ex\ncd '" + home.path().string() + "'\nexport PATH='" QUORVIT_BIN_DIR "':\"$PATH\"\n";
    for (const std::string &line : commands)
        script += line + "\n";
    std::ofstream(home / "readme.sh") << script;

    const std::string command =
        "env -u P2KAPI_PHONE_DIR -u P2KAPI_CAPACITY bash '" + (home / "readme.sh").string() + "' 2>&1";
    std::string output;
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    // What the commands say they do.
    const fs::path work = home / "workspace";
    EXPECT_NE(output.find("Файл l_p0 успешно загружен"), std::string::npos) << output;
    EXPECT_NE(output.find("Файл /a/l_p0 успешно удален."), std::string::npos) << output;
    EXPECT_TRUE(fs::is_directory(work / "phone" / "a"));
    EXPECT_TRUE(fs::is_empty(work / "phone" / "a"));
    EXPECT_TRUE(fs::exists(work / "temp" / "war" / "1" / "part1.htm"));
    EXPECT_TRUE(fs::exists(work / "page.png"));
    // The book went on a set and back: set 1 is on the phone (PhoneType: the C350).
    EXPECT_NE(output.find("war: набор 2 из "), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(work / "upload" / "c350.lst"));
    EXPECT_EQ(readAll(work / "phone" / "lcd_in"), readAll(work / "upload" / "lcd_in"));
    EXPECT_NE(readAll(work / "quorvit.ini").find("EnError=1"), std::string::npos);
}

} // namespace
