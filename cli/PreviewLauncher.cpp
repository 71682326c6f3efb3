// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"

#include "phone/DynamicPhoneLibrary.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace quorvit::cli {

namespace {

constexpr const char *kPreviewProgram = "quorvit-preview";

// Beside this program, as in the build tree, else in the private folder of
// an installed one.
std::filesystem::path previewProgram()
{
    const std::filesystem::path here = phone::executableDirectory();
    for (const std::filesystem::path &folder : {here, here / phone::DynamicPhoneLibrary::kPrivateFolder}) {
        const std::filesystem::path candidate = (folder / kPreviewProgram).lexically_normal();
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Copies what the child writes on its two pipes to out and err until both close.
void relay(int outPipe, int errPipe, std::ostream &out, std::ostream &err)
{
    std::array<pollfd, 2> pipes{{{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}}};
    std::array<std::ostream *, 2> streams{&out, &err};
    int openPipes = 2;
    std::array<char, 4096> buffer{};
    while (openPipes > 0) {
        if (::poll(pipes.data(), pipes.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (pipes[i].fd < 0 || pipes[i].revents == 0)
                continue;
            const ssize_t got = ::read(pipes[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                streams[i]->write(buffer.data(), got);
                streams[i]->flush();
            } else if (got == 0 || errno != EINTR) {
                ::close(pipes[i].fd);
                pipes[i].fd = -1;
                --openPipes;
            }
        }
    }
}

} // namespace

int runPreview(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    const std::filesystem::path program = previewProgram();
    if (program.empty()) {
        err << "quorvit-cli: preview: the preview program " << kPreviewProgram
            << " is not installed beside quorvit-cli or in its private folder\n";
        return kFailure;
    }
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        err << "quorvit-cli: preview: " << std::strerror(errno) << '\n';
        return kFailure;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        err << "quorvit-cli: preview: cannot run " << program.string() << ": " << std::strerror(spawned) << '\n';
        return kFailure;
    }
    relay(outPipe[0], errPipe[0], out, err);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kFailure;
}

} // namespace quorvit::cli
