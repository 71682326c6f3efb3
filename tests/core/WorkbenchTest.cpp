// SPDX-License-Identifier: GPL-2.0-or-later
// The one answer to "may I do this now?": what each running work refuses, and
// that a refused operation says why on the status line and changes nothing.

#include "Workbench.h"
#include "GenerationTestSupport.h"
#include "WorkbenchMessages.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quorvit;
using namespace quorvit::testing;

namespace {

class WorkbenchTest : public TempWorkDir {
  protected:
    void SetUp() override { ASSERT_TRUE(m_bench.setUp()); }
    std::string text(const Bilingual &message) const { return localized(m_bench.messageLanguage(), message); }

    RecordingReporter m_reporter;
    Workbench m_bench{nullptr, "", m_reporter};
};

// Each row: what is running, and the refusal of each action then ("" when
// it may start). A set step is not reached here: it needs a split book.
TEST_F(WorkbenchTest, RunningWorkRefusesWhatWouldMeetIt)
{
    struct Expected {
        Action action;
        std::optional<Bilingual> whileGenerating;
        std::optional<Bilingual> whileSplitting;
    };
    const Expected rows[] = {
        {Action::EditEntries, msg::BusyGenerating, std::nullopt},
        {Action::Generate, msg::BusyGenerating, msg::BusySplitting},
        {Action::Preview, msg::BusyGenerating, std::nullopt},
        {Action::Upload, msg::BusyGenerating, msg::BusySplitting},
        {Action::Delete, msg::BusyGenerating, msg::BusySplitting},
        {Action::Split, msg::BusyGenerating, msg::BusySplitting},
        {Action::ApplySettings, msg::BusyGenerating, msg::BusySplitting},
        {Action::Reset, msg::BusyGenerating, msg::BusySplitting},
    };
    const auto expect = [&](const char *running, auto expected) {
        for (const Expected &row : rows) {
            const std::optional<Bilingual> want = expected(row);
            EXPECT_EQ(m_bench.refusal(row.action), want ? std::optional(text(*want)) : std::nullopt)
                << running << ", action " << static_cast<int>(row.action);
        }
    };

    for (const Expected &row : rows)
        EXPECT_EQ(m_bench.refusal(row.action), std::nullopt) << "idle, action " << static_cast<int>(row.action);

    ASSERT_TRUE(m_bench.beginGenerate());
    expect("generating", [](const Expected &row) { return row.whileGenerating; });
    m_bench.endGenerate({});

    ASSERT_TRUE(m_bench.beginSplit("book.txt", 35, false));
    expect("splitting", [](const Expected &row) { return row.whileSplitting; });
    m_bench.endSplit({});
    EXPECT_FALSE(m_bench.busy());
}

// A refused preview, upload or generate says why and starts nothing.
TEST_F(WorkbenchTest, ARefusedOperationSaysWhyOnTheStatusLine)
{
    ASSERT_TRUE(m_bench.beginGenerate());
    m_reporter.statuses.clear();
    EXPECT_EQ(m_bench.previewPage(0), std::nullopt);
    EXPECT_FALSE(m_bench.beginUpload());
    EXPECT_FALSE(m_bench.beginGenerate());
    const std::vector<std::string> busy(3, text(msg::BusyGenerating));
    EXPECT_EQ(m_reporter.statuses, busy);
    EXPECT_EQ(m_bench.activity(), Activity::Generation);
    m_bench.endGenerate({});
}

// A generated set is locked for its entries only; Settings OK, like Reset,
// ends the lock, since its set-up empties the lists.
TEST_F(WorkbenchTest, TheGeneratedLockHoldsTheEntriesUntilSettingsOkOrReset)
{
    ASSERT_TRUE(m_bench.beginGenerate());
    m_bench.endGenerate({generation::GenerationOutcome::Done, 1});
    ASSERT_TRUE(m_bench.locked());
    EXPECT_EQ(m_bench.refusal(Action::EditEntries), text(msg::SetLocked));
    EXPECT_EQ(m_bench.refusal(Action::Generate), text(msg::SetLocked));
    EXPECT_EQ(m_bench.refusal(Action::Upload), std::nullopt);
    EXPECT_TRUE(m_bench.resettable());

    ASSERT_TRUE(m_bench.applySettings());
    EXPECT_FALSE(m_bench.locked());
    EXPECT_EQ(m_bench.refusal(Action::EditEntries), std::nullopt);
    EXPECT_FALSE(m_bench.resettable());
}

} // namespace
