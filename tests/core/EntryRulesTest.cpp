#include "entries/EntryRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using quorvit::EntryLists;
using namespace quorvit::entries;

namespace {

class EntryRulesTest : public ::testing::Test {
protected:
    EntryLists lists;
};

TEST_F(EntryRulesTest, TenAddsFillTheListThenNothingMoreFits)
{
    EXPECT_FALSE(delEnabled(lists, List::Url));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(addEnabled(lists, List::Url));
        EXPECT_EQ(addText(lists, List::Url, "u" + std::to_string(i)), Outcome::Added);
        EXPECT_TRUE(delEnabled(lists, List::Url));
    }
    EXPECT_FALSE(addEnabled(lists, List::Url));
    EXPECT_EQ(lists.UrlCount(), 10);
    EXPECT_EQ(lists.row(List::Url, 9), "u9");
    EXPECT_EQ(addText(lists, List::Url, "x"), Outcome::Nothing);
    EXPECT_EQ(lists.UrlCount(), 10);
    // The other lists are independent.
    EXPECT_EQ(lists.CaptionCount(), 0);
}

TEST_F(EntryRulesTest, TenDelsClearFromTheLastRowDown)
{
    for (int i = 0; i < 10; ++i)
        addText(lists, List::Caption, "c" + std::to_string(i));
    for (int i = 9; i >= 0; --i) {
        EXPECT_EQ(removeLast(lists, List::Caption), Outcome::Removed);
        EXPECT_EQ(lists.row(List::Caption, i), "");
        if (i > 0) {
            EXPECT_EQ(lists.row(List::Caption, i - 1), "c" + std::to_string(i - 1));
        }
        EXPECT_TRUE(addEnabled(lists, List::Caption));
    }
    EXPECT_FALSE(delEnabled(lists, List::Caption));
    EXPECT_EQ(removeLast(lists, List::Caption), Outcome::Nothing);
    EXPECT_EQ(lists.CaptionCount(), 0);
}

TEST_F(EntryRulesTest, AddKeepsTheTextAsItStands)
{
    EXPECT_EQ(addText(lists, List::Url, ""), Outcome::Empty);
    EXPECT_EQ(lists.UrlCount(), 0);
    EXPECT_EQ(addText(lists, List::Url, "  "), Outcome::Added);
    EXPECT_EQ(addText(lists, List::Url, "  "), Outcome::Added);
    EXPECT_EQ(lists.row(List::Url, 0), "  ");
    EXPECT_EQ(lists.row(List::Url, 1), "  ");
}

TEST_F(EntryRulesTest, CountsLeftAtZeroByASetUpWriteFromTheTopAgain)
{
    addText(lists, List::Url, "a");
    addText(lists, List::Url, "b");
    lists.NumURL(0); // the set-up keeps the rows
    EXPECT_EQ(removeLast(lists, List::Url), Outcome::Nothing);
    EXPECT_EQ(lists.row(List::Url, 1), "b");
    EXPECT_EQ(addText(lists, List::Url, "c"), Outcome::Added);
    EXPECT_EQ(lists.row(List::Url, 0), "c");
}

TEST_F(EntryRulesTest, NegativeCountNeverWritesOutsideTheList)
{
    lists.NumFileName(-3);
    EXPECT_EQ(removeLast(lists, List::File), Outcome::Nothing);
    addChosenFiles(lists, {"a.txt", "b.txt"});
    EXPECT_EQ(lists.FileCount(), 2);
    EXPECT_EQ(lists.row(List::File, 0), "a.txt");
}

TEST_F(EntryRulesTest, AddFileNeedsAnExistingPlainFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "quorvit_entry_rules";
    std::filesystem::create_directories(dir);
    const auto file = dir / "a.txt";
    std::ofstream(file) << "x";

    EXPECT_EQ(addFile(lists, ""), Outcome::Empty);
    EXPECT_EQ(addFile(lists, dir.string()), Outcome::NoSuchFile);
    EXPECT_EQ(addFile(lists, (dir / "missing.txt").string()), Outcome::NoSuchFile);
    EXPECT_EQ(lists.FileCount(), 0);
    EXPECT_EQ(addFile(lists, file.string()), Outcome::Added);
    EXPECT_EQ(lists.row(List::File, 0), file.string());
    std::filesystem::remove_all(dir);
}

TEST_F(EntryRulesTest, ChosenFilesBeyondTheTenthRowAreDropped)
{
    for (int i = 0; i < 3; ++i)
        addText(lists, List::File, "f" + std::to_string(i));
    std::vector<std::string> chosen;
    for (int i = 0; i < 12; ++i)
        chosen.push_back("/d/p" + std::to_string(i) + ".txt");
    addChosenFiles(lists, chosen);
    EXPECT_EQ(lists.FileCount(), 10);
    EXPECT_EQ(lists.row(List::File, 2), "f2");
    EXPECT_EQ(lists.row(List::File, 3), "/d/p0.txt");
    EXPECT_EQ(lists.row(List::File, 9), "/d/p6.txt");
    EXPECT_FALSE(addEnabled(lists, List::File));
}

TEST_F(EntryRulesTest, ResetEmptiesEveryRowAndCount)
{
    addText(lists, List::Url, "u");
    addText(lists, List::Caption, "c");
    addChosenFiles(lists, {"a", "b"});
    EXPECT_EQ(reset(lists), Outcome::Reset);
    for (auto list : {List::Url, List::Caption, List::File}) {
        EXPECT_EQ(lists.count(list), 0);
        for (int i = 0; i < EntryLists::kRows; ++i)
            EXPECT_EQ(lists.row(list, i), "");
    }
}

} // namespace
