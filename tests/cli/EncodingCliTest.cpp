// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/GenerationTestSupport.h"

#include "Cli.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvit::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUORVIT_TEST_DATA) / "encodings";

// Every encoding of the corpus and how the console names it.
struct Folder {
    const char *name;
    const char *notice; // empty: read as Windows-1251, nothing said
};
constexpr std::array<Folder, 8> kFolders{{
    {"cp1251", ""},
    {"koi8-r", "кодировка KOI8-R (определена по тексту)"},
    {"cp866", "кодировка CP866 (определена по тексту)"},
    {"iso-8859-5", "кодировка ISO-8859-5 (определена по тексту)"},
    {"utf-8", "кодировка UTF-8 (текст в UTF-8)"},
    {"utf-8-bom", "кодировка UTF-8 (по метке порядка байтов)"},
    {"utf-16le", "кодировка UTF-16LE (по метке порядка байтов)"},
    {"utf-16be", "кодировка UTF-16BE (по метке порядка байтов)"},
}};

class EncodingCli : public TempWorkDir {
  protected:
    int cli(const std::string &command, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"quorvit-cli", "-C", m_dir.string(), command});
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        out.str({});
        err.str({});
        return quorvit::cli::run(static_cast<int>(args.size()), argv.data(), out, err);
    }
    // The page file of a one-entry C550 set with HTML conversion.
    std::string page(const std::string &file, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--model", "c550", "--html", "--caption", "Ab", "--file", file};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(cli("generate", args), 0) << err.str();
        return readFile("upload/l_p0");
    }

    std::ostringstream out, err;
};

TEST_F(EncodingCli, GenerateReadsEveryEncodingAsTheSameRussianPage)
{
    const std::string name = "chekhov-kashtanka.txt";
    const std::string expected = page((kCorpus / "cp1251" / name).string());
    // The page body holds the story in UTF-8, look-alike letters as Latin ones.
    EXPECT_NE(expected.find("Mo\xD0\xBBo\xD0\xB4"
                            "a\xD1\x8F p\xD1\x8B\xD0\xB6"
                            "a\xD1\x8F"),
              std::string::npos); // "Молодая рыжая"
    for (const Folder &folder : kFolders) {
        SCOPED_TRACE(folder.name);
        const std::string source = (kCorpus / folder.name / name).string();
        EXPECT_TRUE(page(source) == expected);
        const std::string notice = *folder.notice ? "Файл " + source + ": " + folder.notice + ".\n" : "";
        EXPECT_EQ(out.str(), notice + "Файлы сгенерированы!\n");
    }
}

// A book names its own encoding: --encoding given with one is said to be unused.
TEST_F(EncodingCli, AnEncodingGivenForABookIsSaidToBeUnused)
{
    const std::string book = (fs::path(QUORVIT_TEST_DATA) / "books" / "cp1251.fb2").string();
    const std::string unused =
        "Файл " + book + " — книга, она сама указывает свою кодировку: --encoding не используется.\n";
    struct Case {
        const char *command;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"split", {book}},
        {"generate", {"--html", "--file", book}},
        {"preview", {book, "-o", "p.png"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--encoding", "koi8-r"});
        EXPECT_EQ(cli(c.command, args), 0) << err.str();
        EXPECT_TRUE(out.str().starts_with(unused)) << out.str();
        EXPECT_EQ(cli(c.command, c.args), 0) << err.str();
        EXPECT_EQ(out.str().find("--encoding"), std::string::npos) << out.str();
    }
}

TEST_F(EncodingCli, AWindows1251SourceGivesTheBytesItAlwaysGave)
{
    for (const std::string name : {"pushkin-metel.txt", "sobranie.txt"}) {
        const std::string source = (kCorpus / "cp1251" / name).string();
        EXPECT_TRUE(page(source) == page(source, {"--encoding", "cp1251"})) << name;
    }
    // Without HTML conversion every source is copied as it is, whatever its encoding.
    const std::string utf8 = (kCorpus / "utf-8" / "pushkin-metel.txt").string();
    ASSERT_EQ(cli("generate", {"--model", "c350", "--no-html", "--file", utf8}), 0) << err.str();
    std::string copied = readFile(utf8);
    std::erase(copied, '\n');
    EXPECT_TRUE(readFile("upload/l_p0").substr(24, copied.size()) == copied);
    EXPECT_EQ(out.str(), "Файлы сгенерированы!\n");
}

TEST_F(EncodingCli, SplitReadsEveryEncodingIntoTheSameParts)
{
    const auto partsOf = [this](const std::string &folder, const std::string &work) {
        fs::create_directory(work);
        const std::string source = (kCorpus / folder / "sobranie.txt").string();
        EXPECT_EQ(cli("split", {"--size", "5", source}), 0) << err.str();
        fs::rename("temp/sobranie", work + "/sobranie");
        return snapshot(work + "/sobranie");
    };
    const auto expected = partsOf("cp1251", "reference");
    ASSERT_GT(expected.size(), 4u); // several parts of 5 KB
    for (const Folder &folder : kFolders) {
        SCOPED_TRACE(folder.name);
        EXPECT_TRUE(partsOf(folder.name, std::string("as-") + folder.name) == expected);
        if (*folder.notice) {
            EXPECT_NE(out.str().find(folder.notice), std::string::npos) << out.str();
        }
    }
}

TEST_F(EncodingCli, ACharacterWindows1251CannotHoldIsRefusedWithItsPlace)
{
    // "Café" on line 2: the é (U+00E9) is its 4th character.
    writeFile("cafe.txt", "\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E:\nCaf\xC3\xA9 \xD0\xB8 \xD1\x87\xD0\xB0\xD0\xB9\n");
    const std::string expected = "Quorvit Файл cafe.txt, строка 2, столбец 4: символ U+00E9 нельзя записать в "
                                 "кодировке Windows-1251, через которую проходит текст страницы. Замените его в "
                                 "файле.\n";
    EXPECT_EQ(cli("generate", {"--html", "--file", "cafe.txt"}), 1);
    EXPECT_EQ(err.str(), expected);
    EXPECT_TRUE(snapshot("upload").empty());

    EXPECT_EQ(cli("split", {"cafe.txt"}), 1);
    EXPECT_EQ(err.str(), expected);
    EXPECT_TRUE(snapshot("temp/cafe").empty());

    // A replacement named in the settings lets it through, as its nearest form.
    writeFile("quorvit.ini", "[Options]\r\nSourceReplacement=?\r\n");
    EXPECT_EQ(cli("generate", {"--html", "--file", "cafe.txt"}), 0) << err.str();
    EXPECT_NE(readFile("upload/l_p0").find("Cafe "), std::string::npos);
}

TEST_F(EncodingCli, EncodingOptionAndSettingOverrideAWrongGuess)
{
    // Four capitals in Windows-1251, which the detector takes for lower-case
    // letters in ISO-8859-5.
    writeFile("ussr.txt", quorvit::w1251("СССР\r\n"));
    const std::string guessed = page("ussr.txt");
    EXPECT_EQ(out.str(), "Файл ussr.txt: кодировка ISO-8859-5 (определена по тексту).\nФайлы сгенерированы!\n");
    const std::string right = page("ussr.txt", {"--encoding", "cp1251"});
    EXPECT_EQ(out.str(), "Файл ussr.txt: кодировка Windows-1251 (выбрана).\nФайлы сгенерированы!\n");
    EXPECT_FALSE(guessed == right);
    EXPECT_NE(right.find("CCCP"), std::string::npos); // "СССР", look-alike letters as Latin ones

    writeFile("quorvit.ini", "[Options]\r\nSourceEncoding=cp1251\r\n");
    EXPECT_TRUE(page("ussr.txt") == right);
    EXPECT_TRUE(page("ussr.txt", {"--encoding", "auto"}) == guessed);

    // UTF-16 chosen: the mark decides the byte order.
    const std::string be = (kCorpus / "utf-16be" / "pushkin-metel.txt").string();
    EXPECT_TRUE(page(be, {"--encoding", "utf-16"}) == page((kCorpus / "cp1251" / "pushkin-metel.txt").string()));
}

TEST_F(EncodingCli, AnUnknownEncodingIsAUsageError)
{
    writeFile("a.txt", "x");
    EXPECT_EQ(cli("generate", {"--encoding", "latin1", "--file", "a.txt"}), 2);
    EXPECT_NE(err.str().find("unknown encoding 'latin1'"), std::string::npos);
    EXPECT_EQ(cli("split", {"--encoding", "latin1", "a.txt"}), 2);
    EXPECT_NE(err.str().find("unknown encoding 'latin1'"), std::string::npos);
    EXPECT_FALSE(fs::exists("upload/l_p0"));
}

} // namespace
