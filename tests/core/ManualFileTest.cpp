// SPDX-License-Identifier: GPL-2.0-or-later
#include "ManualFile.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quorvit;
namespace fs = std::filesystem;

namespace {

TEST(ManualFile, ChmFirstThenTheHtmlOfTheMessageLanguage)
{
    quorvit::test::TempFolder top;
    const fs::path work = top.path() / "work";
    const fs::path bin = top.path() / "usr/bin";
    const fs::path html = top.path() / "usr/share/doc/quorvit/html";
    fs::create_directories(work);
    fs::create_directories(bin);

    // Nothing installed: manual.chm, as the program always did.
    EXPECT_EQ(manualFile(work, bin, MessageLanguage::Russian), work / "manual.chm");

    fs::create_directories(html);
    std::ofstream(html / "manual-ru.html") << "ru";
    std::ofstream(html / "manual-en.html") << "en";
    EXPECT_EQ(manualFile(work, bin, MessageLanguage::Russian), html / "manual-ru.html");
    EXPECT_EQ(manualFile(work, bin, MessageLanguage::English), html / "manual-en.html");
    EXPECT_EQ(manualFile(work, {}, MessageLanguage::English), work / "manual.chm"); // program folder unknown

    fs::remove(html / "manual-en.html");
    EXPECT_EQ(manualFile(work, bin, MessageLanguage::English), work / "manual.chm");

    std::ofstream(work / "manual.chm") << "chm";
    EXPECT_EQ(manualFile(work, bin, MessageLanguage::Russian), work / "manual.chm");
}

} // namespace
