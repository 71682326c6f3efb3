// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <filesystem>

namespace quorvit {

// Where the HTML manual lies relative to the programs' folder, installed and
// in the build tree alike.
inline constexpr const char *kManualFolder = "../share/doc/quorvit/html";

// The document the Manual menu item opens: manual.chm of the working folder
// when it is there; otherwise the HTML manual beside the program in the
// message language; manual.chm again when that is missing too, so that the
// shell's own answer stays what the user sees.
std::filesystem::path manualFile(const std::filesystem::path &workFolder, const std::filesystem::path &programFolder,
                                 MessageLanguage language);

} // namespace quorvit
