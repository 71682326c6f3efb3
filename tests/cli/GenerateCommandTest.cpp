// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/GenerationTestSupport.h"

#include "Cli.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quorvit::testing;
namespace fs = std::filesystem;

namespace {

class GenerateCommand : public TempWorkDir {
  protected:
    int cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"quorvit-cli", "-C", m_dir.string(), "generate"});
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        out.str({});
        err.str({});
        return quorvit::cli::run(static_cast<int>(args.size()), argv.data(), out, err);
    }
    std::string upload(const std::string &name) { return readFile(fs::path("upload") / name); }

    std::ostringstream out, err;
};

// The bytes of a set are the generation's (its tests); here: each option
// reaches it, and the outcome comes out as UTF-8 and an exit status.
TEST_F(GenerateCommand, OptionsReachTheGeneration)
{
    writeFile("da.txt", hex("C4 E0 0A"));
    EXPECT_EQ(cli({"--model", "c350", "--html", "--url", "page1", "--caption", "Ab", "--file", "da.txt"}), 0)
        << err.str();
    EXPECT_TRUE(fs::exists("upload/c350.lst"));
    EXPECT_FALSE(fs::exists("upload/l_in"));
    EXPECT_NE(upload("lcd_in").find("page1"), std::string::npos);
    EXPECT_NE(upload("l_p0").find("<title>Ab</title>"), std::string::npos);
    EXPECT_EQ(out.str(), "Файлы сгенерированы!\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(GenerateCommand, UnsetOptionsComeFromTheSettingsFile)
{
    writeFile("da.txt", hex("C4 E0 0A"));
    writeFile("quorvit.ini", "[Options]\r\nPhoneType=2\r\nTextToHTML=1\r\nDefaultURL=u%s\r\nDefaultCaption=c%s\r\n"
                             "Language=L\r\n[L]\r\nToEndOfPage=to end\r\nMessage4=done\r\n");
    EXPECT_EQ(cli({"--file", "da.txt"}), 0) << err.str();
    EXPECT_EQ(showHex(upload("l_in")), showHex(hex("00 03") + "u1" + hex("00 03") + "c1" + hex("00 00 FE FF FF")));
    EXPECT_NE(upload("l_p0").find("<title>c1</title></head><body><a href=\"#end\">to end</a><br>"), std::string::npos);
    EXPECT_EQ(out.str(), "done\n");

    EXPECT_EQ(cli({"--no-html", "--model", "C650", "--file", "da.txt"}), 0) << err.str();
    EXPECT_EQ(upload("l_p0").substr(22),
              hex("00 38") + R"(<script language="JavaScript"src="/-/adover/upper.js">)" + hex("C4 E0 FF"));
}

TEST_F(GenerateCommand, ValuesMayBeginWithADash)
{
    writeFile("-a.txt", "a");
    EXPECT_EQ(cli({"--model=c550", "--url", "-x", "--caption=-y", "--caption", "Кот", "--file", "-a.txt", "--file",
                   "-a.txt"}),
              0)
        << err.str();
    EXPECT_EQ(showHex(upload("l_in").substr(0, 11)),
              showHex(hex("00 03") + "-x" + hex("00 03") + "-y" + hex("00 00 FE")));
    EXPECT_NE(upload("l_in").find(hex("07 D0 9A D0 BE D1 82 00 00 FE FF FF")), std::string::npos);
}

TEST_F(GenerateCommand, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--model", "c999", "--file", "a"},
        {"--bogus"},
        {"stray"},
        {"--file", "a", "--", "--url", "x"},
        {"--url"},
        {"--file", "1",      "--file", "2",      "--file", "3",      "--file", "4",      "--file", "5",      "--file",
         "6",      "--file", "7",      "--file", "8",      "--file", "9",      "--file", "10",     "--file", "11"},
    };
    for (const auto &args : cases) {
        EXPECT_EQ(cli(args), 2) << args[0];
        EXPECT_NE(err.str().find("Usage:"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists("upload"));
    EXPECT_EQ(cli({"--help"}), 0);
    EXPECT_NE(out.str().find("--caption TEXT"), std::string::npos);
}

TEST_F(GenerateCommand, FailuresExitWithOne)
{
    EXPECT_EQ(cli({"--caption", "中", "--file", "a.txt"}), 1);
    EXPECT_NE(err.str().find("--caption number 1"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("U+4E2D"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists("upload"));

    writeFile("quorvit.ini", "[Options]\r\nEnError=1\r\n");
    EXPECT_EQ(cli({"--file", "missing.txt"}), 1);
    EXPECT_EQ(err.str(), "Error! Entry 1: the file \"missing.txt\" does not exist. No files were generated.\n");
    EXPECT_EQ(out.str(), "Entry 1: the file \"missing.txt\" does not exist. No files were generated.\n");

    EXPECT_EQ(cli({}), 1); // nothing to generate
    EXPECT_EQ(out.str(), "Нет данных! Введите необходимые данные и повторите!\n");
}

} // namespace
