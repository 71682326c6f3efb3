// SPDX-License-Identifier: GPL-2.0-or-later
// A disk that takes no more bytes, as quorvit-cli meets it: the run's file
// size limit (ulimit -f, with SIGXFSZ ignored) makes every write past it fail
// as a full disk does. No cut file may stay under a real name, and the
// message gives the system's reason.

#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(FullDisk, AFailedWriteLeavesNoCutFileAndSaysWhy)
{
    struct Case {
        const char *name;
        std::string arguments;
        std::string cutFile;   // must not exist afterwards
        std::string errorPart; // in the error output
    };
    const std::string reason = std::strerror(EFBIG);
    const std::vector<Case> cases = {
        {"a split", "split --size 35 war.txt", "temp/war/1/part1.htm",
         "Не удалось записать файл temp/war/1/part1.htm: " + reason},
        // The page's body (16,370 bytes) fits, its header and end do not.
        {"a generation", "generate --no-html --file page.txt", "upload/l_p0",
         "Не удалось записать файл upload/l_p0: " + reason},
        {"a settings write", "settings set Options URL " + std::string(20000, 'u'), "",
         "quorvit-cli: Unable to write to ./quorvit.ini: " + reason},
    };
    const fs::path program = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli";
    for (const Case &c : cases) {
        quorvit::test::TempFolder dir("quorvit-fulldisk");
        std::string text;
        for (int line = 0; line < 400; ++line)
            text += std::string(98, 'x') + "\r\n";
        std::ofstream(dir / "war.txt", std::ios::binary) << text;
        std::ofstream(dir / "page.txt", std::ios::binary) << std::string(16370, 'x');
        std::ofstream(dir / "quorvit.ini", std::ios::binary)
            << "[Options]\r\nCaption=" << std::string(3000, 'c') << "\r\n";
        // Files of up to 16 KB: a 35 KB part, a page past it, or the settings file grown past it, fail.
        const std::string command = "cd '" + dir.path().string() + "' && bash -c \"trap '' XFSZ; ulimit -f 16; exec '" +
                                    program.string() + "' " + c.arguments + "\" >out 2>err; echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
        EXPECT_EQ(quorvit::test::readAll(dir / "status"), "1\n") << c.name;
        const std::string err = quorvit::test::readAll(dir / "err");
        EXPECT_NE(err.find(c.errorPart), std::string::npos) << c.name << ": " << err;
        if (!c.cutFile.empty()) {
            EXPECT_FALSE(fs::exists(dir / c.cutFile)) << c.name;
        }
        // Nothing left under a temporary name either.
        for (const auto &entry : fs::recursive_directory_iterator(dir.path()))
            EXPECT_NE(entry.path().extension(), ".new") << c.name << ": " << entry.path();
    }
}
