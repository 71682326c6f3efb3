// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/GenerationTestSupport.h"

#include "Cli.h"
#include "PhoneScreen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvit::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUORVIT_TEST_DATA) / "encodings";

class PreviewCli : public TempWorkDir {
  protected:
    int cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"quorvit-cli", "-C", m_dir.string(), "preview"});
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        out.str({});
        err.str({});
        return quorvit::cli::run(static_cast<int>(args.size()), argv.data(), out, err);
    }
    static QImage picture(const std::string &name)
    {
        return QImage(QString::fromStdString((fs::current_path() / name).string()));
    }
    // Pixels below the title bar that are not white: the page's text.
    static int ink(const QImage &image, quorvit::PhoneModel model, int scale)
    {
        int count = 0;
        for (int y = (quorvit::phoneScreen(model).fontPixels + 4) * scale; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    }

    std::ostringstream out, err;
};

TEST_F(PreviewCli, WritesTheFirstScreenAtTheModelsSizeTimesTheScale)
{
    const std::string source = (kCorpus / "utf-8" / "chekhov-kashtanka.txt").string();
    struct Case {
        const char *model;
        quorvit::PhoneModel phone;
        const char *scale;
    };
    for (const Case &c : {Case{"c350", quorvit::PhoneModel::C350, "1"}, Case{"c550", quorvit::PhoneModel::C550, "2"},
                          Case{"c650", quorvit::PhoneModel::C650, "3"}}) {
        SCOPED_TRACE(c.model);
        ASSERT_EQ(cli({"--model", c.model, "--html", "--scale", c.scale, source, "-o", "page.png"}), 0) << err.str();
        const QImage image = picture("page.png");
        const int scale = std::stoi(c.scale);
        const quorvit::PhoneScreen screen = quorvit::phoneScreen(c.phone);
        EXPECT_EQ(image.width(), screen.width * scale);
        EXPECT_EQ(image.height(), screen.height * scale);
        EXPECT_GT(ink(image, c.phone, scale), 50 * scale * scale);
        EXPECT_EQ(out.str(), "Файл " + source + ": кодировка UTF-8 (текст в UTF-8).\npage.png: " +
                                 std::to_string(image.width()) + " x " + std::to_string(image.height()) + "\n");
    }
}

TEST_F(PreviewCli, DrawsTheBytesGenerateWrites)
{
    // The same story in UTF-8 and in Windows-1251 makes the same page, so the same picture.
    const std::string utf8 = (kCorpus / "utf-8" / "turgenev-mumu.txt").string();
    const std::string cp1251 = (kCorpus / "cp1251" / "turgenev-mumu.txt").string();
    ASSERT_EQ(cli({"--model", "c550", "--html", "--all", utf8, "-o", "utf8.png"}), 0) << err.str();
    ASSERT_EQ(cli({"--model", "c550", "--html", "--all", cp1251, "-o", "cp1251.png"}), 0) << err.str();
    const QImage whole = picture("utf8.png");
    EXPECT_EQ(whole, picture("cp1251.png"));
    EXPECT_GT(whole.height(), 4 * 256); // a whole page, far longer than a screen

    // Without HTML conversion the Windows-1251 bytes reach the phone as they
    // are, which it cannot read as UTF-8: another picture.
    ASSERT_EQ(cli({"--model", "c550", "--no-html", "--all", cp1251, "-o", "raw.png"}), 0) << err.str();
    EXPECT_NE(picture("raw.png"), picture("cp1251.png"));
}

TEST_F(PreviewCli, RefusalsAndUsageErrors)
{
    writeFile("cafe.txt", "Caf\xC3\xA9\n");
    EXPECT_EQ(cli({"--html", "cafe.txt", "-o", "p.png"}), 1);
    EXPECT_NE(err.str().find("U+00E9"), std::string::npos) << err.str();
    EXPECT_EQ(cli({"--html", "missing.txt", "-o", "p.png"}), 1);
    EXPECT_FALSE(fs::exists("p.png"));
    // A default caption that cannot be filled, worded as generate words it.
    writeFile("quorvit.ini", "[Options]\r\nDefaultCaption=%d\r\n");
    EXPECT_EQ(cli({"cafe.txt", "-o", "p.png"}), 1);
    EXPECT_EQ(err.str(), "Quorvit Элемент 1: шаблон описания по умолчанию \"%d\" не подходит (Формат '%d' неверен или "
                         "несовместим с аргументом). Файлы не созданы.\n");
    fs::remove("quorvit.ini");

    writeFile("a.txt", "a");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"a.txt"},
                                                 {"-o", "p.png"},
                                                 {"a.txt", "b.txt", "-o", "p.png"},
                                                 {"--scale", "9", "a.txt", "-o", "p.png"},
                                                 {"--model", "c999", "a.txt", "-o", "p.png"},
                                                 {"--encoding", "latin1", "a.txt", "-o", "p.png"}}) {
        EXPECT_EQ(cli(args), 2) << ::testing::PrintToString(args);
        EXPECT_NE(err.str().find("Usage: quorvit-cli [-C DIR] preview"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists("p.png"));
}

} // namespace

// Only the preview program loads QtGui; quorvit-cli itself links no Qt at all,
// so that its other commands start light.
TEST(PreviewProgram, QuorvitCliLinksNoQt)
{
    const std::string command = "ldd '" + std::string(QUORVIT_BIN_DIR) + "/quorvit-cli'";
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        libraries.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << libraries;
    EXPECT_NE(libraries.find("libstdc++"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6"), std::string::npos) << libraries;
}
