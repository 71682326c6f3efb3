// SPDX-License-Identifier: GPL-2.0-or-later
#include "WorkFolders.h"

#include "Report.h"

#include <cerrno>

namespace quorvit {

std::string ioErrorText(const std::error_code &error)
{
    if (error.value() == EACCES || error.value() == EPERM)
        return "File access denied";
    return "I/O error " + std::to_string(error.value());
}

bool makeWorkFolders(Reporter &reporter)
{
    for (const char *name : {kUploadFolder, kTempFolder}) {
        const std::filesystem::path folder(name);
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            continue;
        if (!std::filesystem::create_directory(folder, ec)) {
            // create_directory reports a file in the way as success without an error.
            if (!ec)
                ec = std::make_error_code(std::errc::file_exists);
            standardError(reporter, ioErrorText(ec));
            return false;
        }
    }
    return true;
}

bool returnToFolder(const std::filesystem::path &folder, Reporter &reporter)
{
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) {
        standardError(reporter, ioErrorText(ec));
        return false;
    }
    return true;
}

std::filesystem::path desktopWorkFolder(const char *xdgDataHome, const char *home)
{
    if (xdgDataHome && std::filesystem::path(xdgDataHome).is_absolute())
        return std::filesystem::path(xdgDataHome) / "quorvit";
    if (home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "quorvit";
    return {};
}

std::string enterWorkFolderReason(const std::filesystem::path &folder, bool create)
{
    if (folder.empty())
        return "no folder to work in";
    std::error_code ec;
    if (create)
        std::filesystem::create_directories(folder, ec);
    if (!ec)
        std::filesystem::current_path(folder, ec);
    return ec ? ec.message() : std::string();
}

std::string enterWorkFolder(const std::filesystem::path &folder, bool create)
{
    if (folder.empty())
        return "no folder to work in";
    const std::string reason = enterWorkFolderReason(folder, create);
    return reason.empty() ? reason : "cannot work in " + folder.string() + ": " + reason;
}

} // namespace quorvit
