// SPDX-License-Identifier: GPL-2.0-or-later
// A generation run killed at any moment must never leave a list that names a
// broken set: the pages and no_rec are shared by every model, so a run removes
// every model's list before its first write and writes its own list last.
// Whatever list survives the kill uploads whole.
#include "GenerationTestSupport.h"
#include "fakes/RecordingReporter.h"
#include "fakes/ScriptedPhone.h"
#include "fakes/TempFolder.h"

#include "generation/GenerationRun.h"
#include "generation/SetFormat.h"
#include "phone/PhoneLink.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorvit;
namespace fs = std::filesystem;

namespace {

// Generates sets of both index forms, one after the other, until killed.
[[noreturn]] void generateForever(const fs::path &folder)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::chdir(folder.c_str()) != 0)
        ::_exit(2);
    EntryLists lists;
    for (int i = 0; i < 4; ++i)
        lists.setRow(EntryLists::List::File, i, "source" + std::to_string(i) + ".txt");
    settings::Settings settings;
    const settings::InterfaceTexts texts;
    quorvit::testing::RecordingReporter reporter;
    for (unsigned round = 0;; ++round) {
        // A different number of pages each time, so that a stale list would name missing or old ones.
        lists.setCount(EntryLists::List::File, static_cast<std::int32_t>(1 + round % 4));
        const PhoneModel model = round % 2 ? PhoneModel::C550 : PhoneModel::C350;
        const generation::GenerationRequest request{lists, model, true, settings, texts};
        (void)generation::generateSet(request, reporter);
        reporter = {};
        // A pause, as between two presses of Generate: the kill lands on a finished set as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 10));
    }
}

TEST(CrashSafeGeneration, KilledRunLeavesNoListOfABrokenSet)
{
    test::TempFolder folder("quorvit-crashgen");
    fs::create_directories(folder / "upload");
    for (int i = 0; i < 4; ++i) {
        quorvit::testing::writeFile(folder / ("source" + std::to_string(i) + ".txt"),
                                    std::string(12000 + 3000 * i, static_cast<char>('a' + i)) + "\r\n");
    }
    std::mt19937 rng(20240612);
    std::uniform_int_distribution<int> delayMs(5, 120);
    int withList = 0;
    // Until enough kills have landed, some of them after a list was written.
    for (int kill = 0; kill < 100 && (kill < 25 || withList == 0); ++kill) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            generateForever(folder.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        SCOPED_TRACE("after kill " + std::to_string(kill + 1));
        for (const PhoneModel model : {PhoneModel::C350, PhoneModel::C550}) {
            if (!fs::exists(folder / "upload" / std::string(generation::listFileName(model))))
                continue;
            ++withList;
            test::ScriptedPhone phone;
            test::RecordingReporter reporter;
            phone::PhoneLink link(&phone);
            link.setUploadDirectory(folder / "upload");
            EXPECT_TRUE(link.upload(model, MessageLanguage::English, reporter))
                << (reporter.boxes.empty() ? std::string() : reporter.boxes[0].text);
        }
    }
    EXPECT_GT(withList, 0);
}

} // namespace
