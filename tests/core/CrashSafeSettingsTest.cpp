// SPDX-License-Identifier: GPL-2.0-or-later
// A settings write killed at any moment must leave the file whole: every key
// holds its old or its new value, never half a file. A temporary file that a
// killed writer leaves behind is never read and goes with the next write.
#include "fakes/TempFolder.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using quorvit::settings::SettingsFile;

namespace {

constexpr int kKeys = 4;
// Kills go on until enough of them have landed inside a write: load on the
// machine makes the test longer, never its verdict. Bounded all the same.
constexpr int kMinKills = 20;
constexpr int kMinMidWrite = 5;
constexpr int kMaxKills = 200;
constexpr auto kMaxTime = std::chrono::seconds(20);

std::string keyName(int k)
{
    return "Key" + std::to_string(k);
}

// Long values, so that a write takes a while and a kill can land inside it.
std::string value(int k, char generation)
{
    return std::string(1, generation) + std::to_string(k) + std::string(300, generation);
}

// Files beside quorvit.ini and its lock file: what a killed writer left.
std::vector<std::string> strays(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != "quorvit.ini" && entry.path().filename() != ".quorvit.ini.lock")
            names.push_back(entry.path().filename().string());
    }
    return names;
}

class CrashSafeSettingsTest : public ::testing::Test {
  protected:
    quorvit::test::TempFolder m_dir{"quorvit-crashsafe"};
    fs::path m_path = m_dir / "quorvit.ini";
};

TEST_F(CrashSafeSettingsTest, KilledWriterLeavesOldOrNewValueOfEveryKey)
{
    // Bulk around the keys, so that the file is far from one block; written
    // at once, as each write of the settings file waits for the disk.
    std::string bulk;
    for (int s = 0; s < 20; ++s) {
        bulk += "[Filler" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 10; ++k)
            bulk += "F" + std::to_string(k) + "=" + std::string(100, 'f') + "\r\n";
    }
    bulk += "[Options]\r\n";
    for (int k = 0; k < kKeys; ++k)
        bulk += keyName(k) + "=" + value(k, 'A') + "\r\n";
    std::ofstream(m_path, std::ios::binary) << bulk;
    SettingsFile file(m_path);
    const std::vector<std::string> sections = file.sectionNames();

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int midWrite = 0; // kills that left a temporary file: they landed inside a write
    int kill = 0;
    const auto start = std::chrono::steady_clock::now();
    while ((kill < kMinKills || midWrite < kMinMidWrite) && kill < kMaxKills &&
           std::chrono::steady_clock::now() - start < kMaxTime) {
        ++kill;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Never outlives the test, whatever stops it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Alternates every key between its two values, as fast as it can,
            // and says so once it is under way.
            SettingsFile writer(m_path);
            for (unsigned round = 0;; ++round) {
                for (int k = 0; k < kKeys; ++k) {
                    (void)writer.writeText("Options", keyName(k), value(k, round % 2 ? 'A' : 'B'));
                    if (round == 0 && k == 0)
                        (void)!::write(ready[1], "r", 1);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status));
        midWrite += strays(m_dir.path()).empty() ? 0 : 1;

        SCOPED_TRACE("after kill " + std::to_string(kill));
        EXPECT_EQ(file.sectionNames(), sections);
        for (int k = 0; k < kKeys; ++k) {
            const std::string got = file.readText("Options", keyName(k), "missing");
            EXPECT_TRUE(got == value(k, 'A') || got == value(k, 'B')) << keyName(k) << " = " << got.substr(0, 20);
        }
        EXPECT_EQ(file.readText("Filler19", "F9", ""), std::string(100, 'f'));

        // Whatever the killed writer left is cleaned by the next write.
        ASSERT_FALSE(file.writeText("Options", "Check", std::to_string(kill)));
        EXPECT_EQ(strays(m_dir.path()), std::vector<std::string>{});
        if (HasFailure())
            return; // more kills would only repeat the fault
    }
    // Kills that all fell between two writes would have proved nothing.
    EXPECT_GE(midWrite, kMinMidWrite) << midWrite << " of " << kill << " kills landed inside a write";
    std::printf("%d of %d kills landed inside a write\n", midWrite, kill);
}

// Two writers of different keys at the same moment: the read, change and
// write of each is one locked step, so no update is lost.
TEST_F(CrashSafeSettingsTest, ConcurrentWritersKeepEveryUpdate)
{
    constexpr int kRounds = 200;
    const char *writers[] = {"First", "Second"};
    std::vector<pid_t> children;
    for (const char *writer : writers) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            SettingsFile file(m_path);
            int failures = 0;
            for (int round = 0; round < kRounds; ++round)
                failures += file.writeText("Options", writer + std::to_string(round), std::to_string(round)) ? 1 : 0;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const SettingsFile file(m_path);
    const auto content = file.read();
    int missing = 0;
    for (const char *writer : writers) {
        for (int round = 0; round < kRounds; ++round)
            missing += content.readText("Options", writer + std::to_string(round), "") == std::to_string(round) ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(file.sectionNames(), std::vector<std::string>{"Options"});
}

} // namespace
