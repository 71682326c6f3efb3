// SPDX-License-Identifier: GPL-2.0-or-later
#include "entries/EntryRules.h"
#include "Report.h"
#include "fakes/TempFolder.h"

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
    EXPECT_FALSE(listButtons(lists, List::Url).del);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(listButtons(lists, List::Url).add);
        EXPECT_EQ(addText(lists, List::Url, "u" + std::to_string(i)), Outcome::Added);
        EXPECT_TRUE(listButtons(lists, List::Url).del);
    }
    EXPECT_FALSE(listButtons(lists, List::Url).add);
    EXPECT_EQ(lists.count(List::Url), 10);
    EXPECT_EQ(lists.row(List::Url, 9), "u9");
    EXPECT_EQ(addText(lists, List::Url, "x"), Outcome::Nothing);
    EXPECT_EQ(lists.count(List::Url), 10);
    // The other lists are independent.
    EXPECT_EQ(lists.count(List::Caption), 0);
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
        EXPECT_TRUE(listButtons(lists, List::Caption).add);
    }
    EXPECT_FALSE(listButtons(lists, List::Caption).del);
    EXPECT_EQ(removeLast(lists, List::Caption), Outcome::Nothing);
    EXPECT_EQ(lists.count(List::Caption), 0);
}

TEST_F(EntryRulesTest, AddKeepsTheTextAsItStands)
{
    EXPECT_EQ(addText(lists, List::Url, ""), Outcome::Empty);
    EXPECT_EQ(lists.count(List::Url), 0);
    EXPECT_EQ(addText(lists, List::Url, "  "), Outcome::Added);
    EXPECT_EQ(addText(lists, List::Url, "  "), Outcome::Added);
    EXPECT_EQ(lists.row(List::Url, 0), "  ");
    EXPECT_EQ(lists.row(List::Url, 1), "  ");
}

TEST_F(EntryRulesTest, CountsLeftAtZeroByASetUpWriteFromTheTopAgain)
{
    addText(lists, List::Url, "a");
    addText(lists, List::Url, "b");
    lists.setCount(List::Url, 0); // the set-up keeps the rows
    EXPECT_EQ(removeLast(lists, List::Url), Outcome::Nothing);
    EXPECT_EQ(lists.row(List::Url, 1), "b");
    EXPECT_EQ(addText(lists, List::Url, "c"), Outcome::Added);
    EXPECT_EQ(lists.row(List::Url, 0), "c");
}

TEST_F(EntryRulesTest, NegativeCountNeverWritesOutsideTheList)
{
    lists.setCount(List::File, -3);
    EXPECT_EQ(removeLast(lists, List::File), Outcome::Nothing);
    addChosenFiles(lists, {"a.txt", "b.txt"});
    EXPECT_EQ(lists.count(List::File), 2);
    EXPECT_EQ(lists.row(List::File, 0), "a.txt");
}

TEST_F(EntryRulesTest, AddFileNeedsAnExistingPlainFile)
{
    const quorvit::test::TempFolder folder;
    const auto &dir = folder.path();
    const auto file = dir / "a.txt";
    std::ofstream(file) << "x";

    EXPECT_EQ(addFile(lists, ""), Outcome::Empty);
    EXPECT_EQ(addFile(lists, dir.string()), Outcome::NoSuchFile);
    EXPECT_EQ(addFile(lists, (dir / "missing.txt").string()), Outcome::NoSuchFile);
    EXPECT_EQ(lists.count(List::File), 0);
    EXPECT_EQ(addFile(lists, file.string()), Outcome::Added);
    EXPECT_EQ(lists.row(List::File, 0), file.string());
}

TEST_F(EntryRulesTest, ChosenFilesBeyondTheTenthRowAreDropped)
{
    for (int i = 0; i < 3; ++i)
        addText(lists, List::File, "f" + std::to_string(i));
    std::vector<std::string> chosen;
    for (int i = 0; i < 12; ++i)
        chosen.push_back("/d/p" + std::to_string(i) + ".txt");
    addChosenFiles(lists, chosen);
    EXPECT_EQ(lists.count(List::File), 10);
    EXPECT_EQ(lists.row(List::File, 2), "f2");
    EXPECT_EQ(lists.row(List::File, 3), "/d/p0.txt");
    EXPECT_EQ(lists.row(List::File, 9), "/d/p6.txt");
    EXPECT_FALSE(listButtons(lists, List::File).add);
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

TEST_F(EntryRulesTest, ButtonsFollowTheCountUnlessLocked)
{
    struct Case {
        std::int32_t count;
        bool locked;
        ListButtons expected;
    };
    for (const Case &c : std::vector<Case>{{0, false, {true, false}},
                                           {1, false, {true, true}},
                                           {9, false, {true, true}},
                                           {10, false, {false, true}},
                                           {-2, false, {true, false}},
                                           {5, true, {false, false}},
                                           {10, true, {false, false}}}) {
        lists.setCount(List::Caption, c.count);
        EXPECT_EQ(listButtons(lists, List::Caption, c.locked), c.expected) << c.count << (c.locked ? " locked" : "");
        EXPECT_EQ(listButtons(lists, List::Url), (ListButtons{true, false})); // the other lists are their own
    }
}

TEST_F(EntryRulesTest, AutofillWritesFromTheCountAndEmptiesTheRowsAfter)
{
    struct Case {
        std::int32_t count; // rows filled before
        std::int64_t start;
        int rows;
        std::int32_t countAfter;
        std::vector<std::string> expected; // all ten rows after
    };
    const std::vector<std::string> old = {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9"};
    const auto filled = [&](std::int32_t count, std::vector<std::string> added) {
        std::vector<std::string> rows(old.begin(), old.begin() + count);
        for (auto &a : added)
            if (rows.size() < 10)
                rows.push_back(a);
        rows.resize(10);
        return rows;
    };
    for (const Case &c : std::vector<Case>{
             {0, 1, 3, 3, filled(0, {"p1", "p2", "p3"})},
             {2, 7, 1, 3, filled(2, {"p7"})},
             {8, 1, 5, 10, filled(8, {"p1", "p2"})},
             {10, 1, 2, 10, old},
             {0, -1, 2, 2, filled(0, {"p-1", "p0"})},
             {0, 2147483647, 2, 2, filled(0, {"p2147483647", "p2147483648"})},
         }) {
        EntryLists fresh;
        for (int i = 0; i < EntryLists::kRows; ++i)
            fresh.setRow(List::Url, i, old[static_cast<std::size_t>(i)]);
        fresh.setCount(List::Url, c.count);
        EXPECT_EQ(autofill(fresh, List::Url, "p%s", c.start, c.rows, quorvit::MessageLanguage::English), std::nullopt);
        EXPECT_EQ(fresh.count(List::Url), c.countAfter) << c.count << " + " << c.rows;
        for (int i = 0; i < EntryLists::kRows; ++i)
            EXPECT_EQ(fresh.row(List::Url, i), c.expected[static_cast<std::size_t>(i)]) << "row " << i;
        EXPECT_EQ(fresh.count(List::Caption), 0);
    }
}

TEST_F(EntryRulesTest, AutofillWithABadMaskWritesNothing)
{
    addText(lists, List::Caption, "kept");
    lists.setRow(List::Caption, 5, "stale");
    // The first rows would format; the error comes as the box shows it.
    const auto error = autofill(lists, List::Caption, "%s %d", 1, 3, quorvit::MessageLanguage::Russian);
    ASSERT_TRUE(error.has_value());
    // In the message language, ended as the standard box ends it.
    EXPECT_EQ(*error, quorvit::w1251("Формат '%s %d' неверен или несовместим с аргументом."));
    EXPECT_EQ(lists.count(List::Caption), 1);
    EXPECT_EQ(lists.row(List::Caption, 0), "kept");
    EXPECT_EQ(lists.row(List::Caption, 1), "");
    EXPECT_EQ(lists.row(List::Caption, 5), "stale");
}

TEST(EntryRules, FileRowShowsTheNameAfterTheLastSlash)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/home/u/books/war.txt", "war.txt"},
        {"temp/war/1/part3.htm", "part3.htm"},
        {"plain.txt", "plain.txt"},
        {"dir/", ""},
        {"", ""},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(fileRowName(path), name) << path;
}

} // namespace
