// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace quorvit {

class Reporter;

// The folders and scratch files of a working folder, relative to it.
inline constexpr const char *kUploadFolder = "upload"; // the set Generate writes and Upload sends
inline constexpr const char *kTempFolder = "temp";     // split parts and scratch files
// The page bodies of a generation run; never outlives the run.
inline constexpr const char *kGenerationScratch = "temp/p2ktemp.tmp";
// The lock of the upload set in upload/, held while a set is made.
inline constexpr const char *kSetLockPath = "temp/set.lock";
// A book's own scratch file and lock: bookScratchPath and bookLockPath (RunLock.h).
// The book split or read last.
inline constexpr const char *kCurrentBookFile = "temp/current.book";
// The reading position of a book, beside its parts: temp/<base>/progress.
inline constexpr const char *kPositionFileName = "progress";

// The parts of the split of a base name: temp/<base>.
inline std::string bookFolder(const std::string &base)
{
    return std::string(kTempFolder) + "/" + base;
}
// Where an earlier split's parts wait while they are removed: temp/old.<base>.
// No base name can be "old.<base>": a base has no dot unless it starts with one.
inline std::string bookAsideFolder(const std::string &base)
{
    return std::string(kTempFolder) + "/old." + base;
}

// How the standard error box words a failed folder operation: "File access
// denied" when permission was refused, otherwise "I/O error N" with the
// system's error number.
std::string ioErrorText(const std::error_code &error);

// Makes the work folders upload and temp in the working directory where they
// are missing. The first that cannot be made (a file in its way included) is
// shown in the standard error box, named with its whole path and the reason
// in the message language; then nothing more is tried.
bool makeWorkFolders(Reporter &reporter, MessageLanguage language);
// Why a folder operation failed, in words of the message language.
std::string folderErrorReason(MessageLanguage language, const std::error_code &error);

// Makes folder the working directory again (a file dialog may have moved
// it); a failure is shown in the standard error box.
bool returnToFolder(const std::filesystem::path &folder, Reporter &reporter);

// The working folder of a program started from the desktop's menu:
// $XDG_DATA_HOME/quorvit, where XDG_DATA_HOME counts only when it is an
// absolute path, else $HOME/.local/share/quorvit. Empty when neither is known.
std::filesystem::path desktopWorkFolder(const char *xdgDataHome, const char *home);

// Makes folder the working directory, first making it (and its parents) when
// create is set. Returns an empty text, or why it failed.
std::string enterWorkFolder(const std::filesystem::path &folder, bool create);
// The same, with the system's reason alone ("Permission denied"), for a box
// that names the folder in words of its own.
std::string enterWorkFolderReason(const std::filesystem::path &folder, bool create);

} // namespace quorvit
