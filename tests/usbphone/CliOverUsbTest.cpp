// SPDX-License-Identifier: GPL-2.0-or-later
// quorvit-cli with the USB driver, end to end: the test process holds the
// fake phone on umockdev's emulated bus; the programs it starts inherit the
// bus and reach the phone through the real libp2kapi-usb.so and libusb.

#include "UmockdevPhone.h"
#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

using namespace quorvit::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using quorvit::test::linesOf;
using quorvit::test::readAll;

namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
    std::chrono::milliseconds took{0};
};

class CliOverUsb : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::ofstream(work / "quorvit.ini", std::ios::binary) << "[Options]\r\nEnError=1\r\n";
        fs::create_directory(work / "upload");
    }

    // Runs quorvit-cli -C work ARGS without a shell (a shell would carry the
    // preloaded libraries too); a run that outlives the guard is killed.
    CliRun cli(std::vector<std::string> args, std::chrono::seconds guard = 30s)
    {
        const fs::path outFile = work / "stdout.txt", errFile = work / "stderr.txt";
        args.insert(args.begin(), {QUORVIT_BIN_DIR "/quorvit-cli", "-C", work.path().string()});
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        CliRun run;
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return run;
        int raw = 0;
        while (::waitpid(child, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > guard) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &raw, 0);
                ADD_FAILURE() << "quorvit-cli hung: killed after " << guard.count() << " s";
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = readAll(outFile);
        run.err = readAll(errFile);
        return run;
    }

    void writeFile(const fs::path &relative, const std::string &bytes)
    {
        std::ofstream(work / relative, std::ios::binary) << bytes;
    }

    quorvit::test::TempFolder work{"quorvit-usbcli"};
    UmockdevPhone bus;
};

// The index first: at no moment does it name a page that is gone.
const char *const kRemovalNames[] = {"lcd_in", "l_in", "no_rec", "l_p0", "l_p1", "l_p2", "l_p3",
                                     "l_p4",   "l_p5", "l_p6",   "l_p7", "l_p8", "l_p9"};

// Every name of the removal list below /a/, in its order, that the phone did not hold.
std::string notOnThePhone(const std::vector<std::string> &held = {})
{
    std::string line = "Not on the phone (nothing to delete): ";
    bool first = true;
    for (const std::string name : kRemovalNames) {
        if (std::find(held.begin(), held.end(), name) != held.end())
            continue;
        line += (first ? "/a/" : ", /a/") + name;
        first = false;
    }
    return line;
}

} // namespace

TEST_F(CliOverUsb, UploadAndDeleteAGeneratedSet)
{
    writeFile("first.txt", "The first text.\r\nIts second line.\r\n");
    writeFile("second.txt", std::string(3000, 'x'));
    const CliRun generate = cli({"generate", "--model", "c650", "--file", "first.txt", "--file", "second.txt"});
    ASSERT_EQ(generate.status, 0) << generate.err;
    std::vector<std::string> names = linesOf(readAll(work / "upload" / "c650.lst"));
    for (std::string &name : names) {
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
    }
    ASSERT_EQ(names, (std::vector<std::string>{"l_in", "no_rec", "l_p0", "l_p1"}));

    bus.plugP2k();
    const CliRun upload = cli({"upload", "--model", "c650", "--phone", "usb"});
    EXPECT_EQ(upload.status, 0) << upload.err;
    EXPECT_EQ(upload.err, "");
    // The whole set is measured against the free space first; the phone is
    // asked for each name of the removal list, and holds none of them.
    std::vector<std::string> expectedLines{notOnThePhone()}, expectedCommands{"free /a"};
    for (const char *name : kRemovalNames)
        expectedCommands.push_back(std::string("search /a/") + name);
    // Pages first, the index last.
    std::size_t used = 0;
    for (const std::string name : {"l_p0", "l_p1", "no_rec", "l_in"}) {
        const std::string bytes = readAll(work / "upload" / name);
        expectedLines.push_back("Free phone memory: " + std::to_string((1800000 - used) / 1024) + " Kb");
        expectedLines.push_back("File " + name + " uploaded");
        expectedCommands.push_back("free /a");
        expectedCommands.push_back("delete /a/" + name);
        expectedCommands.push_back("open /a/" + name + " 0");
        for (std::size_t at = 0; at < bytes.size(); at += 1024)
            expectedCommands.push_back("write " + std::to_string(std::min<std::size_t>(1024, bytes.size() - at)));
        expectedCommands.push_back("close");
        used += bytes.size();
    }
    expectedLines.push_back("Files uploaded: 4, " + std::to_string(used) + " bytes; failures: 0.");
    EXPECT_EQ(linesOf(upload.out), expectedLines);
    {
        const auto lock = bus.lock();
        const FakeP2kPhone &phone = bus.phone();
        EXPECT_EQ(phone.commandNames(), expectedCommands);
        for (const std::string &name : names) {
            const std::string bytes = readAll(work / "upload" / name);
            ASSERT_TRUE(phone.files.count("/a/" + name)) << name;
            EXPECT_EQ(phone.files.at("/a/" + name), Bytes(bytes.begin(), bytes.end())) << name;
        }
    }

    const CliRun removal = cli({"delete", "--model", "c650", "--phone", "usb"});
    EXPECT_EQ(removal.status, 0) << removal.err;
    std::vector<std::string> removedLines, removalCommands;
    for (const std::string name : kRemovalNames) {
        removalCommands.push_back("search /a/" + name);
        if (std::find(names.begin(), names.end(), name) == names.end())
            continue;
        removedLines.push_back("File /a/" + name + " deleted from phone.");
        removalCommands.push_back("delete /a/" + name);
    }
    removedLines.push_back(notOnThePhone(names));
    removedLines.push_back("Removal from the phone: files deleted: " + std::to_string(names.size()) +
                           "; not on the phone: " + std::to_string(13 - names.size()) + "; failures: 0.");
    EXPECT_EQ(linesOf(removal.out), removedLines);
    const auto lock = bus.lock();
    EXPECT_TRUE(bus.phone().files.empty());
    const auto all = bus.phone().commandNames();
    EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(removalCommands.size()), all.end()),
              removalCommands);
}

TEST_F(CliOverUsb, NoPhoneIsNotConnectedWithoutHanging)
{
    // Generous against a loaded machine; waiting for a phone would take 5 s or more.
    const CliRun status = cli({"status", "--phone", "usb"}, 3s);
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.out, "Phone not connected.\n");
    EXPECT_EQ(status.err, "");
    std::printf("status without a phone: %lld ms\n", static_cast<long long>(status.took.count()));

    const CliRun upload = cli({"upload", "--phone", "usb"}, 3s);
    EXPECT_EQ(upload.status, 1);
    EXPECT_EQ(linesOf(upload.out), std::vector<std::string>{"Phone initialization error!"});
}

TEST_F(CliOverUsb, ProbeTellsWhatItFinds)
{
    const CliRun nothing = cli({"phone", "probe"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.out.find("No device: no Motorola"), std::string::npos) << nothing.out;

    bus.plugP2k();
    const CliRun found = cli({"phone", "probe"});
    EXPECT_EQ(found.status, 0) << found.out << found.err;
    EXPECT_EQ(linesOf(found.out), (std::vector<std::string>{
                                      "Found 22b8:4901 (bus 1, address 2): Motorola C380/C650 in P2K mode.",
                                      "Claimed interface 8 of 22b8:4901 (bus 1, address 2).", "Volumes: /a, /c",
                                      "Free on /a: 1800000 bytes (1757 KB).", "Free on /c: 1800000 bytes (1757 KB)."}));
}

TEST_F(CliOverUsb, ProbeSwitchesAPhoneInAtMode)
{
    bus.plugAt();
    const CliRun found = cli({"phone", "probe"});
    EXPECT_EQ(found.status, 0) << found.out << found.err;
    const auto lines = linesOf(found.out);
    ASSERT_GE(lines.size(), 5u) << found.out;
    EXPECT_EQ(lines[0], "Found 22b8:4902 (bus 1, address 3): Motorola C380/C650 in modem (AT) mode.");
    EXPECT_EQ(lines[1], "Raised DTR and RTS on the modem's interface 0.");
    EXPECT_EQ(lines[2], "The modem answered ATE0 with OK.");
    EXPECT_EQ(lines[3], "Sent AT+MODE=8 to switch the phone to P2K mode. No answer to it.");
    EXPECT_EQ(lines[4], "Claimed interface 8 of 22b8:4901 (bus 1, address 9).");
    EXPECT_EQ(bus.bulkWrites(), (std::vector<std::string>{"ATE0\r", "AT+MODE=8\r"}));
    EXPECT_EQ(bus.lineStates(), std::vector<std::string>{"3 on 0"});
}

namespace {

// A C650 set of two pages as generate writes it: uploaded as l_p0, l_p1,
// no_rec, l_in. The first page takes three chunks, the second two.
class CliOverUsbFaults : public CliOverUsb {
  protected:
    void SetUp() override
    {
        CliOverUsb::SetUp();
        writeFile("first.txt", std::string(2500, 'a'));
        writeFile("second.txt", std::string(1500, 'b'));
        const CliRun generate = cli({"generate", "--model", "c650", "--file", "first.txt", "--file", "second.txt"});
        ASSERT_EQ(generate.status, 0) << generate.err;
        for (const std::string name : {"l_in", "no_rec", "l_p0", "l_p1"}) {
            const std::string bytes = readAll(work / "upload" / name);
            set["/a/" + name] = Bytes(bytes.begin(), bytes.end());
        }
    }

    static bool hasLine(const std::string &out, const std::string &line)
    {
        const auto lines = linesOf(out);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::map<std::string, Bytes> set; // the phone path and the bytes of each file
};

} // namespace

// Whatever goes wrong with a page, the index never names a page that is not
// whole, no file is called uploaded that is not whole, and every run ends
// within seconds: the phone is left with the set whole or without it.
TEST_F(CliOverUsbFaults, AFailedFileEndsTheUploadBeforeTheIndex)
{
    using Fault = FakeP2kPhone::Fault;
    struct Case {
        const char *name;
        Fault fault;
        const char *failing;    // the file the upload stops at
        bool phoneStays = true; // still answers, so the upload takes back what it wrote
    };
    const Case cases[] = {
        {"unplugged after three writes", {Fault::Gone, "write", 4}, "l_p1", false},
        {"a reply that never comes", {Fault::Silent, "write", 2}, "l_p0"},
        {"a short reply", {Fault::Short, "write", 4}, "l_p1"},
        {"a wrong sequence number", {Fault::WrongId, "write", 5}, "l_p1"},
        {"open refused", {Fault::Status, "open /a/l_p1", 1, 0x0B}, "l_p1"},
        {"write refused", {Fault::Status, "write", 3, 0x01}, "l_p0"},
        {"close refused", {Fault::Status, "close", 3, 0x01}, "no_rec"},
        {"a lost answer to an open", {Fault::Short, "open /a/no_rec", 1}, "no_rec"},
        {"the disk fills up", {Fault::Full, "write", 4}, "l_p1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UmockdevPhone phone;
        phone.plugP2k();
        {
            const auto lock = phone.lock();
            phone.phone().faults = {c.fault};
        }
        const CliRun upload = cli({"upload", "--model", "c650", "--phone", "usb"}, 25s);
        EXPECT_EQ(upload.status, 1) << upload.out << upload.err;
        EXPECT_LT(upload.took, 15s);
        std::printf("%s: %lld ms\n", c.name, static_cast<long long>(upload.took.count()));
        const std::string failing = c.failing;
        EXPECT_FALSE(hasLine(upload.out, "File " + failing + " uploaded")) << upload.out;
        EXPECT_FALSE(hasLine(upload.out, "File l_in uploaded")) << upload.out;
        const auto lines = linesOf(upload.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("Upload failed: " + failing + " did not reach the phone whole", 0), 0u)
            << upload.out;

        const auto lock = phone.lock();
        const auto &files = phone.phone().files;
        EXPECT_FALSE(files.count("/a/l_in")) << "the index never goes up";
        if (c.phoneStays) {
            EXPECT_TRUE(files.empty()) << upload.out;
            EXPECT_NE(lines.back().find("Nothing this upload wrote is left on the phone."), std::string::npos);
        } else {
            // What stays is said, and only the page being written is cut.
            EXPECT_NE(lines.back().find("left on it, named by no index: /a/l_p0, /a/l_p1."), std::string::npos)
                << lines.back();
            EXPECT_EQ(files.at("/a/l_p0"), set.at("/a/l_p0"));
            EXPECT_NE(files.at("/a/l_p1"), set.at("/a/l_p1"));
        }
    }
}

// A phone that holds a poll while it writes its flash is waited for.
TEST_F(CliOverUsbFaults, ASlowPhoneIsWaitedFor)
{
    {
        const auto lock = bus.lock();
        bus.phone().faults = {{FakeP2kPhone::Fault::SlowPoll, "write", 2, 0, 2}};
    }
    bus.plugP2k();
    const CliRun upload = cli({"upload", "--model", "c650", "--phone", "usb"}, 25s);
    EXPECT_EQ(upload.status, 0) << upload.out << upload.err;
    std::printf("two polls held for a transfer time-out each: %lld ms\n", static_cast<long long>(upload.took.count()));
    const auto lock = bus.lock();
    EXPECT_EQ(bus.phone().files, set);
}

// The index goes before the pages: a phone pulled during the removal keeps
// pages without an index, never an index without its pages.
TEST_F(CliOverUsbFaults, RemovalTakesTheIndexFirst)
{
    {
        const auto lock = bus.lock();
        bus.phone().files = set;
        bus.phone().faults = {{FakeP2kPhone::Fault::Gone, "delete", 3}};
    }
    bus.plugP2k();
    const CliRun removal = cli({"delete", "--model", "c650", "--phone", "usb"}, 25s);
    EXPECT_LT(removal.took, 10s);
    EXPECT_EQ(removal.status, 1); // a page the phone would not delete is a failure
    const auto lines = linesOf(removal.out);
    ASSERT_GE(lines.size(), 3u) << removal.out;
    EXPECT_EQ(lines[0], "File /a/l_in deleted from phone.");
    EXPECT_EQ(lines[1], "File /a/no_rec deleted from phone.");
    EXPECT_EQ(lines[2], "File delete error: /a/l_p0");
    const auto lock = bus.lock();
    const auto &files = bus.phone().files;
    EXPECT_FALSE(files.count("/a/l_in"));
    EXPECT_EQ(files.at("/a/l_p0"), set.at("/a/l_p0"));
    EXPECT_EQ(files.at("/a/l_p1"), set.at("/a/l_p1"));
}

// Whatever goes wrong during a removal, no page goes while the index that
// names it stays, and the run ends within seconds.
TEST_F(CliOverUsbFaults, ARemovalNeverLeavesAnIndexWithoutItsPages)
{
    using Fault = FakeP2kPhone::Fault;
    struct Case {
        Fault fault;
        bool setGoes = false; // the removal takes the whole set all the same
    };
    const Case cases[] = {
        {{Fault::Short, "delete /a/no_rec"}},
        {{Fault::WrongId, "delete /a/l_p0"}},
        {{Fault::Status, "delete /a/l_p1", 1, 0x0B}},
        {{Fault::SlowPoll, "delete /a/l_in", 1, 0, 2}, true},
        // The search for lcd_in, which a C650 phone never holds: only that name is not known.
        {{Fault::Status, "search", 1, 0x01}, true},
        {{Fault::Gone, "search /a/l_p1"}},
        {{Fault::Status, "delete /a/l_in", 1, 0x0B}},
    };
    for (const auto &[fault, setGoes] : cases) {
        SCOPED_TRACE(fault.on + " " + std::to_string(fault.kind));
        UmockdevPhone phone;
        phone.plugP2k();
        {
            const auto lock = phone.lock();
            phone.phone().files = set;
            phone.phone().faults = {fault};
        }
        const CliRun removal = cli({"delete", "--model", "c650", "--phone", "usb"}, 25s);
        EXPECT_LT(removal.took, 15s);
        const auto lock = phone.lock();
        const auto &files = phone.phone().files;
        for (const std::string page : {"/a/l_p0", "/a/l_p1"}) {
            if (!files.count(page)) {
                EXPECT_FALSE(files.count("/a/l_in")) << page << "\n" << removal.out;
            }
        }
        // What is said about each file of the set matches the phone.
        for (const auto &[path, bytes] : set) {
            if (hasLine(removal.out, "File " + path + " deleted from phone.")) {
                EXPECT_FALSE(files.count(path)) << path << "\n" << removal.out;
            }
        }
        if (setGoes) {
            EXPECT_EQ(removal.status, 0) << removal.out;
            EXPECT_TRUE(files.empty()) << removal.out;
            EXPECT_EQ(removal.out.find("error"), std::string::npos) << removal.out;
        }
    }
}

// A phone that answers no search is still asked for every name; a delete it
// refuses is then "not known", not a failure, and the index lcd_in, which a
// C650 phone never holds, stops nothing.
TEST_F(CliOverUsbFaults, APhoneThatAnswersNoSearchStillTakesAndLosesASet)
{
    {
        const auto lock = bus.lock();
        bus.phone().files = {{"/a/l_in", {1, 2}}, {"/a/no_rec", {0x30}}, {"/a/l_p0", {3}}};
        bus.phone().failSub[0x07] = 0x01;
    }
    bus.plugP2k();
    const std::string notKnown =
        "Not known whether on the phone (it refused the delete and did not say whether it holds the file): ";
    const CliRun upload = cli({"upload", "--model", "c650", "--phone", "usb"}, 25s);
    EXPECT_EQ(upload.status, 0) << upload.out << upload.err;
    EXPECT_TRUE(hasLine(upload.out, notKnown + "/a/lcd_in, /a/l_p1, /a/l_p2, /a/l_p3, /a/l_p4, /a/l_p5, /a/l_p6, "
                                               "/a/l_p7, /a/l_p8, /a/l_p9"))
        << upload.out;
    {
        const auto lock = bus.lock();
        EXPECT_EQ(bus.phone().files, set);
        // Every name was searched for, not only the first.
        const auto names = bus.phone().commandNames();
        EXPECT_EQ(
            std::count_if(names.begin(), names.end(), [](const std::string &n) { return n.starts_with("search"); }),
            13);
    }

    const CliRun removal = cli({"delete", "--model", "c650", "--phone", "usb"}, 25s);
    EXPECT_EQ(removal.status, 0) << removal.out << removal.err;
    EXPECT_TRUE(hasLine(removal.out, notKnown + "/a/lcd_in, /a/l_p2, /a/l_p3, /a/l_p4, /a/l_p5, /a/l_p6, /a/l_p7, "
                                                "/a/l_p8, /a/l_p9"))
        << removal.out;
    EXPECT_TRUE(hasLine(removal.out, "Removal from the phone: files deleted: 4; not on the phone: 0; not known: 9; "
                                     "failures: 0."))
        << removal.out;
    const auto lock = bus.lock();
    EXPECT_TRUE(bus.phone().files.empty());
}

// An old index the phone would not delete stops the upload before its first
// file, whatever would have gone wrong later: the old set stays whole, and
// no line says otherwise.
TEST_F(CliOverUsbFaults, AnOldIndexThePhoneWouldNotDeleteKeepsTheOldSetWhole)
{
    using Fault = FakeP2kPhone::Fault;
    // The set of the fixture is the old one; the new one differs in every page.
    const std::map<std::string, Bytes> old = set;
    writeFile("first.txt", std::string(2600, 'c'));
    writeFile("second.txt", std::string(1400, 'd'));
    const CliRun generate = cli({"generate", "--model", "c650", "--file", "first.txt", "--file", "second.txt"});
    ASSERT_EQ(generate.status, 0) << generate.err;
    struct Case {
        const char *name;
        Fault later;
    };
    const Case cases[] = {
        {"a later write refused", {Fault::Status, "write", 3, 0x01}},
        {"unplugged at a later write", {Fault::Gone, "write", 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UmockdevPhone phone;
        phone.plugP2k();
        {
            const auto lock = phone.lock();
            phone.phone().files = old;
            phone.phone().faults = {{Fault::Status, "delete /a/l_in", 1, 0x0B}, c.later};
        }
        const CliRun upload = cli({"upload", "--model", "c650", "--phone", "usb"}, 25s);
        EXPECT_EQ(upload.status, 1) << upload.out << upload.err;
        EXPECT_EQ(linesOf(upload.out),
                  (std::vector<std::string>{
                      "File delete error: /a/l_in", "Not on the phone (nothing to delete): /a/lcd_in",
                      "Upload stopped before its first file: the old index /a/l_in was not deleted, and it may name "
                      "the pages on the phone. The set on the phone is left as it was; no file of the new set was "
                      "written."}));
        const auto lock = phone.lock();
        EXPECT_EQ(phone.phone().files, old);
        for (const std::string &command : phone.phone().commandNames()) {
            EXPECT_FALSE(command.starts_with("open") || command.starts_with("write")) << command;
        }
    }
}
