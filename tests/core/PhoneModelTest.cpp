// SPDX-License-Identifier: GPL-2.0-or-later
// Which model's set the command line means when no --model is given.

#include "PhoneModel.h"
#include "fakes/TempFolder.h"
#include "generation/SetFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quorvit::PhoneModel;

namespace {

struct ListFile {
    const char *name;
    int minutesAgo;
};

struct LastSetCase {
    const char *title;
    std::vector<ListFile> lists;
    std::optional<PhoneModel> expected;
};

TEST(LastGeneratedModel, TheNewestListFileNamesTheModel)
{
    const std::vector<LastSetCase> cases = {
        {"no list file", {}, std::nullopt},
        {"one list file", {{"c550.lst", 5}}, PhoneModel::C550},
        {"the newest of three", {{"c350.lst", 1}, {"c550.lst", 9}, {"c650.lst", 3}}, PhoneModel::C350},
        {"a later C650 set", {{"c350.lst", 9}, {"c650.lst", 2}}, PhoneModel::C650},
        {"equally new", {{"c350.lst", 4}, {"c650.lst", 4}, {"c550.lst", 7}}, std::nullopt},
    };
    const auto now = fs::file_time_type::clock::now();
    for (const LastSetCase &c : cases) {
        SCOPED_TRACE(c.title);
        quorvit::test::TempFolder upload;
        // Files other than list files do not count.
        std::ofstream(upload / "l_p0") << "page";
        for (const ListFile &list : c.lists) {
            std::ofstream(upload / list.name) << "no_rec\r\n";
            fs::last_write_time(upload / list.name, now - std::chrono::minutes(list.minutesAgo));
        }
        EXPECT_EQ(quorvit::generation::lastGeneratedModel(upload.path()), c.expected);
    }
}

TEST(LastGeneratedModel, AFolderNamedLikeAListFileIsNone)
{
    quorvit::test::TempFolder upload;
    fs::create_directory(upload / "c650.lst");
    EXPECT_EQ(quorvit::generation::lastGeneratedModel(upload.path()), std::nullopt);
    EXPECT_EQ(quorvit::generation::lastGeneratedModel(upload / "missing"), std::nullopt);
}

} // namespace
