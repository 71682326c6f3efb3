// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace quorvit::test {

inline std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a program's output, without their line ends.
inline std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return lines;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program -C dir arguments` through the shell, without the virtual
// phone's environment, so that its folder is ./phone in dir; environment
// ("NAME=value ...") is set for the program alone.
inline CliRun runCli(const std::filesystem::path &program, const std::filesystem::path &dir,
                     const std::string &arguments, const std::string &environment = {})
{
    const std::filesystem::path errFile = dir / "stderr.txt";
    const std::string command = "env -u P2KAPI_PHONE_DIR -u P2KAPI_CAPACITY " + environment + " '" + program.string() +
                                "' -C '" + dir.string() + "' " + arguments + " 2>'" + errFile.string() + "'";
    CliRun run;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = readAll(errFile);
    std::filesystem::remove(errFile);
    return run;
}

} // namespace quorvit::test
