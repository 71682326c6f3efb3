// SPDX-License-Identifier: GPL-2.0-or-later
#include "ManualFile.h"

namespace quorvit {

std::filesystem::path manualFile(const std::filesystem::path &workFolder, const std::filesystem::path &programFolder,
                                 MessageLanguage language)
{
    const std::filesystem::path chm = workFolder / "manual.chm";
    std::error_code ec;
    if (std::filesystem::exists(chm, ec) || programFolder.empty())
        return chm;
    const char *name = language == MessageLanguage::English ? "manual-en.html" : "manual-ru.html";
    const std::filesystem::path html = (programFolder / kManualFolder / name).lexically_normal();
    return std::filesystem::is_regular_file(html, ec) ? html : chm;
}

} // namespace quorvit
