// SPDX-License-Identifier: GPL-2.0-or-later
// Every option that a command's --help names is taken by that command: each
// one, short and long, is given to the built quorvit-cli. The command may
// fail for its own reasons (no phone, no operand), never as an unknown option.

#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A value each metavariable of the help texts accepts.
const std::map<std::string, std::string> kValues{
    {"M", "c550"}, {"P", "virtual"}, {"KB", "5"},      {"E", "auto"}, {"TEXT", "x"},
    {"PATH", "a"}, {"N", "2"},       {"PNG", "a.png"}, {"DIR", "."},
};

struct NamedOption {
    std::string spelling; // "-m" or "--model"
    std::string value;    // "" for a flag
};

// The options of the lines that start with "  -" in a help text.
std::vector<NamedOption> optionsOf(const std::string &help)
{
    std::vector<NamedOption> options;
    const std::regex line("^  (-[^ ].*?)(  |$)");
    const std::regex spelling("(--?[A-Za-z][-A-Za-z]*)( ([A-Z]+))?");
    for (const std::string &text : quorvit::test::linesOf(help)) {
        std::smatch match;
        if (!std::regex_search(text, match, line))
            continue;
        // "-m, --model M": the value's name goes for every spelling of the line.
        const std::string names = match[1];
        std::string metavar;
        for (std::sregex_iterator it(names.begin(), names.end(), spelling), end; it != end; ++it)
            if ((*it)[3].matched)
                metavar = (*it)[3];
        for (std::sregex_iterator it(names.begin(), names.end(), spelling), end; it != end; ++it)
            options.push_back({(*it)[1], metavar.empty() ? "" : kValues.at(metavar)});
    }
    return options;
}

} // namespace

TEST(HelpOptions, EveryOptionTheHelpNamesIsTaken)
{
    quorvit::test::TempFolder dir("quorvit-helpopts");
    const fs::path program = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli";
    for (const std::string command :
         {"generate", "split", "upload", "delete", "status", "phone", "settings", "preview", "book"}) {
        const quorvit::test::CliRun help = quorvit::test::runCli(program, dir.path(), command + " --help");
        ASSERT_EQ(help.status, 0) << command;
        const std::vector<NamedOption> options = optionsOf(help.out);
        EXPECT_FALSE(options.empty()) << command;
        for (const NamedOption &option : options) {
            if (option.spelling == "-h" || option.spelling == "--help")
                continue;
            for (const std::string &form : option.value.empty() ? std::vector<std::string>{option.spelling}
                                           : option.spelling.starts_with("--")
                                               ? std::vector<std::string>{option.spelling + " " + option.value,
                                                                          option.spelling + "=" + option.value}
                                               : std::vector<std::string>{option.spelling + " " + option.value}) {
                const quorvit::test::CliRun run = quorvit::test::runCli(program, dir.path(), command + " " + form);
                EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << command << " " << form << "\n"
                                                                             << run.err;
                EXPECT_EQ(run.err.find("unrecognized"), std::string::npos) << command << " " << form << "\n" << run.err;
            }
        }
    }
}
