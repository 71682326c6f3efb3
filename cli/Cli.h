// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <iosfwd>

namespace quorvit::cli {

// Runs the command line: what the GUI would put on its console goes to out,
// what it would show in an error box goes to err. Returns the exit status.
int run(int argc, char **argv, std::ostream &out, std::ostream &err);

inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;

// One function per subcommand. argv[0] is the subcommand's name; options are
// parsed with getopt_long from there. The working directory is already the
// one of -C.
int runGenerate(int argc, char **argv, std::ostream &out, std::ostream &err);
int runSplit(int argc, char **argv, std::ostream &out, std::ostream &err);
int runUpload(int argc, char **argv, std::ostream &out, std::ostream &err);
int runDelete(int argc, char **argv, std::ostream &out, std::ostream &err);
int runStatus(int argc, char **argv, std::ostream &out, std::ostream &err);
int runSettings(int argc, char **argv, std::ostream &out, std::ostream &err);
// Runs the preview program, quorvit-preview, with these arguments: only it
// loads QtGui, so that every other command starts light.
int runPreview(int argc, char **argv, std::ostream &out, std::ostream &err);
int runPhone(int argc, char **argv, std::ostream &out, std::ostream &err);
int runBook(int argc, char **argv, std::ostream &out, std::ostream &err);

// The preview itself, in the preview program.
int drawPreview(int argc, char **argv, std::ostream &out, std::ostream &err);

// Says on err what keeps the settings file from being read (a file too large);
// the command then goes on with the built-in settings.
void warnAboutSettingsFile(std::ostream &err);

} // namespace quorvit::cli
