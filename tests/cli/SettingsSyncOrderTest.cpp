// SPDX-License-Identifier: GPL-2.0-or-later
// A settings write must reach the disk in order: the temporary file synced
// before it replaces the settings file, the folder synced after, or a power
// cut could leave an empty or an old file. No process can watch its own
// system calls, so quorvit-cli runs under strace; skipped without it.

#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Call {
    std::string name;
    std::vector<std::string> paths; // the quoted arguments
    std::string firstArgument;
    bool opensFolder = false;
    long result = -1;
};

// One strace line, "PID name(arguments)   = result"; nothing for the others.
std::optional<Call> parseLine(const std::string &line)
{
    const std::size_t open = line.find('(');
    const std::size_t equals = line.rfind(" = ");
    const std::size_t close = equals == std::string::npos ? equals : line.rfind(')', equals);
    const std::size_t nameStart = line.find_first_not_of(' ', line.find_first_not_of("0123456789"));
    if (open == std::string::npos || close == std::string::npos || close < open || nameStart == std::string::npos ||
        nameStart > open)
        return std::nullopt;
    Call call;
    call.name = line.substr(nameStart, open - nameStart);
    const std::string arguments = line.substr(open + 1, close - open - 1);
    call.firstArgument = arguments.substr(0, arguments.find(','));
    for (std::size_t at = arguments.find('"'); at != std::string::npos;) {
        const std::size_t end = arguments.find('"', at + 1);
        if (end == std::string::npos)
            break;
        call.paths.push_back(arguments.substr(at + 1, end - at - 1));
        at = arguments.find('"', end + 1);
    }
    call.opensFolder = arguments.find("O_DIRECTORY") != std::string::npos;
    call.result = std::strtol(line.c_str() + equals + 3, nullptr, 10);
    return call;
}

bool isTemporaryFile(const std::string &path)
{
    const std::string name = fs::path(path).filename().string();
    return name.starts_with(".quorvit.ini.") && name.ends_with(".tmp");
}

} // namespace

TEST(SettingsSyncOrder, TemporaryFileBeforeTheRenameAndTheFolderAfter)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const quorvit::test::TempFolder folder("quorvit-sync");
    const fs::path trace = folder / "trace.txt";
    const fs::path home = folder / "home";
    fs::create_directory(home);
    // LeakSanitizer cannot run under a tracer.
    const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -f -qq -o '" +
                                trace.string() + "' -e trace=openat,close,fsync,fdatasync,rename,renameat,renameat2 '" +
                                (fs::path(QUORVIT_BIN_DIR) / "quorvit-cli").string() + "' -C '" + home.string() +
                                "' settings set Options URL page >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    std::ifstream in(trace);
    std::vector<Call> calls;
    for (std::string line; std::getline(in, line);) {
        if (auto call = parseLine(line))
            calls.push_back(std::move(*call));
    }
    if (calls.empty())
        GTEST_SKIP() << "strace cannot trace here";
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;

    // Walks the calls with what each open descriptor stands for.
    struct Open {
        std::string path;
        bool folder;
    };
    std::map<std::string, Open> open;
    std::string syncedTemporary;
    int temporarySynced = -1, renamed = -1, folderSynced = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        const Call &call = calls[static_cast<std::size_t>(i)];
        if (call.name == "openat" && call.result >= 0 && !call.paths.empty())
            open[std::to_string(call.result)] = {call.paths.front(), call.opensFolder};
        else if (call.name == "close")
            open.erase(call.firstArgument);
        else if ((call.name == "fsync" || call.name == "fdatasync") && open.count(call.firstArgument)) {
            const Open &what = open[call.firstArgument];
            if (isTemporaryFile(what.path) && temporarySynced < 0) {
                temporarySynced = i;
                syncedTemporary = what.path;
            } else if (what.folder && renamed >= 0 && folderSynced < 0) {
                folderSynced = i;
            }
        } else if (call.name.starts_with("rename") && call.result == 0 && call.paths.size() == 2 &&
                   isTemporaryFile(call.paths[0]) && fs::path(call.paths[1]).filename() == "quorvit.ini") {
            if (call.paths[0] == syncedTemporary && renamed < 0)
                renamed = i;
            else if (renamed < 0)
                renamed = -2; // renamed before it was synced
        }
    }
    EXPECT_GE(temporarySynced, 0) << "the temporary file was never synced";
    EXPECT_GT(renamed, temporarySynced) << "the temporary file did not replace quorvit.ini after its sync";
    EXPECT_GT(folderSynced, renamed) << "the folder was not synced after the rename";
    std::ifstream ini(home / "quorvit.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ini), {}), "[Options]\r\nURL=page\r\n");
}
