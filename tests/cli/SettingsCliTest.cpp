// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs quorvit-cli in a fresh directory and returns to the old working
// directory afterwards.
class SettingsCli : public ::testing::Test {
  protected:
    Result cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), "quorvit-cli");
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::ostringstream out, err;
        const int status = quorvit::cli::run(static_cast<int>(args.size()), argv.data(), out, err);
        return {status, out.str(), err.str()};
    }

    std::string ini() const
    {
        std::ifstream in(m_dir / "quorvit.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    quorvit::test::TempWorkingFolder m_home{"quorvit-cli"};
    const fs::path &m_dir = m_home.path();
};

TEST_F(SettingsCli, SetThenReadBackInUtf8)
{
    EXPECT_EQ(cli({"settings", "set", "Options", "Language", "Русский"}).status, 0);
    EXPECT_EQ(cli({"settings", "set", "Русский", "Generate", "Создать"}).status, 0);
    EXPECT_EQ(cli({"settings", "set", "Options", "MaxSize", "-1"}).status, 0);
    // The file holds Windows-1251.
    EXPECT_EQ(ini(), "[Options]\r\nLanguage=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\nMaxSize=-1\r\n"
                     "[\xD0\xF3\xF1\xF1\xEA\xE8\xE9]\r\nGenerate=\xD1\xEE\xE7\xE4\xE0\xF2\xFC\r\n");

    Result r = cli({"settings", "get", "options", "language"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Русский\n");
    EXPECT_EQ(cli({"settings", "get", "РУССКИЙ", "generate"}).out, "Создать\n");
    EXPECT_EQ(cli({"settings", "get", "Options", "URL", "http://"}).out, "http://\n");
    EXPECT_EQ(cli({"settings", "get", "Options", "URL"}).out, "\n");
    EXPECT_EQ(cli({"settings", "get-int", "Options", "MaxSize"}).out, "-1\n");
    EXPECT_EQ(cli({"settings", "get-int", "Options", "PhoneType", "0x10"}).out, "16\n");
    EXPECT_EQ(cli({"settings", "get-flag", "Options", "MaxSize"}).out, "1\n");
    EXPECT_EQ(cli({"settings", "get-flag", "Options", "Manual", "true"}).out, "1\n");
    EXPECT_EQ(cli({"settings", "get-flag", "Options", "Manual"}).out, "0\n");
    EXPECT_EQ(cli({"settings", "has", "Options", "language"}).out, "true\n");
    EXPECT_EQ(cli({"settings", "has", "Options", "URL"}).out, "false\n");
    EXPECT_EQ(cli({"settings", "sections"}).out, "Options\nРусский\n");
}

TEST_F(SettingsCli, WorksInTheDirectoryOfDashCOrWorkdir)
{
    const std::vector<std::vector<std::string>> spellings = {
        {"-C", "sub"}, {"-Csub"}, {"--workdir", "sub"}, {"--workdir=sub"}};
    for (const auto &spelling : spellings) {
        SCOPED_TRACE(spelling.front());
        fs::remove_all(m_dir / "sub");
        fs::create_directory(m_dir / "sub");
        std::vector<std::string> args = spelling;
        args.insert(args.end(), {"settings", "set", "S", "k", "v"});
        EXPECT_EQ(cli(args).status, 0);
        fs::current_path(m_dir);
        EXPECT_TRUE(fs::exists(m_dir / "sub" / "quorvit.ini"));
        EXPECT_FALSE(fs::exists(m_dir / "quorvit.ini"));
    }
    const Result missing = cli({"--workdir", "absent", "status"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot work in absent"), std::string::npos) << missing.err;
    EXPECT_EQ(fs::current_path(), m_dir);
}

TEST_F(SettingsCli, VersionAndHelpNeedNoCommandAndTouchNothing)
{
    const Result version = cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quorvit-cli " QUORVIT_VERSION "\n"
                           "License GPL-2.0-or-later: GNU GPL version 2 or later.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
    const Result help = cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--workdir DIR"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(m_dir));
}

// The command line keeps Russian where quorvit.ini names no language, whatever
// the locale; --lang chooses, over the file too, and lasts one run.
TEST_F(SettingsCli, LangChoosesTheLanguage)
{
    const auto status = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"status", "--phone", "usb"});
        return cli(args).out;
    };
    EXPECT_EQ(status({}), "Телефон не подключен.\n");
    EXPECT_EQ(status({"--lang", "en"}), "Phone not connected.\n");
    EXPECT_EQ(status({}), "Телефон не подключен.\n");
    EXPECT_EQ(cli({"settings", "set", "Options", "EnError", "1"}).status, 0);
    EXPECT_EQ(status({}), "Phone not connected.\n");
    EXPECT_EQ(status({"--lang", "Russian"}), "Телефон не подключен.\n");
    EXPECT_EQ(cli({"--lang", "ru", "settings", "get", "Options", "EnError", "0"}).out, "1\n"); // the file is left alone
}

TEST_F(SettingsCli, LanguagesAreTheBuiltInOnesThenTheFiles)
{
    EXPECT_EQ(cli({"settings", "languages"}).out, "Russian\nEnglish\n");
    EXPECT_FALSE(fs::exists(m_dir / "quorvit.ini"));
    EXPECT_EQ(cli({"settings", "set", "Українська", "Generate", "Створити"}).status, 0);
    EXPECT_EQ(cli({"settings", "set", "english", "Generate", "Make"}).status, 0);
    EXPECT_EQ(cli({"settings", "languages"}).out, "Russian\nEnglish\nУкраїнська\n");
}

TEST_F(SettingsCli, ReadingAMissingFileGivesDefaultsAndCreatesNothing)
{
    EXPECT_EQ(cli({"settings", "get-int", "Options", "MaxSize", "65000"}).out, "65000\n");
    EXPECT_EQ(cli({"settings", "sections"}).out, "");
    EXPECT_FALSE(fs::exists(m_dir / "quorvit.ini"));
}

TEST_F(SettingsCli, Failures)
{
    Result r = cli({"settings", "set", "Options", "URL", "Grüße"});
    EXPECT_EQ(r.status, 1);
    // Without a settings file the messages are Russian, as everywhere else.
    EXPECT_EQ(r.err, "quorvit-cli: settings: Символ \"ü\" (U+00FC) нельзя сохранить в кодировке Windows-1251. "
                     "Удалите или замените его.\n");
    EXPECT_FALSE(fs::exists(m_dir / "quorvit.ini"));

    r = cli({"settings", "set", "Options", "URL", "a\nb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvit-cli: settings: Значение настройки не может содержать перевод строки.\n");
    EXPECT_FALSE(fs::exists(m_dir / "quorvit.ini"));

    ASSERT_EQ(cli({"settings", "set", "Options", "EnError", "1"}).status, 0);
    r = cli({"settings", "get", "Options", "中"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvit-cli: settings: the key name: The character \"中\" (U+4E2D) cannot be stored in the "
                     "Windows-1251 code page. Please remove or replace it.\n");
    r = cli({"settings", "set", "Options", "a=b", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvit-cli: settings: A section name cannot hold \"]\", and a key cannot hold \"=\" or "
                     "begin with \";\" or \"[\".\n");
    fs::remove(m_dir / "quorvit.ini");

    fs::create_directory(m_dir / "quorvit.ini");
    r = cli({"settings", "set", "Options", "URL", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvit-cli: Unable to write to ./quorvit.ini\n");
}

TEST_F(SettingsCli, FileOverTheLimitGivesNoAnswer)
{
    std::ofstream(m_dir / "quorvit.ini", std::ios::binary) << "[Options]\r\nEnError=1\r\n";
    fs::resize_file(m_dir / "quorvit.ini", 16 * 1024 * 1024 + 1);
    const std::string message = "quorvit-cli: settings: Файл настроек ./quorvit.ini больше 16 МиБ (16777216 байт) и "
                                "не читается; используются встроенные настройки.\n";
    for (const std::vector<std::string> &args : {std::vector<std::string>{"settings", "get", "Options", "EnError"},
                                                 std::vector<std::string>{"settings", "sections"}}) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message);
    }
    const Result r = cli({"settings", "set", "Options", "URL", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvit-cli: Unable to write to ./quorvit.ini: it is larger than 16777216 bytes\n");
    EXPECT_EQ(fs::file_size(m_dir / "quorvit.ini"), 16u * 1024 * 1024 + 1);
}

TEST_F(SettingsCli, UsageErrors)
{
    for (const auto &args : std::vector<std::vector<std::string>>{{"settings"},
                                                                  {"settings", "frob"},
                                                                  {"settings", "get", "Options"},
                                                                  {"settings", "has", "Options", "URL", "extra"},
                                                                  {"settings", "set", "Options", "URL"},
                                                                  {"settings", "sections", "x"},
                                                                  {"settings", "get-int", "Options", "MaxSize", "many"},
                                                                  {"settings", "get-flag", "Options", "Manual", "yes"},
                                                                  {"settings", "--bogus"}}) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err; // one line
    }
    Result help = cli({"settings", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("get-flag SECTION KEY"), std::string::npos);
    EXPECT_EQ(cli({"settings", "set", "--help"}).status, 0);
}

} // namespace
