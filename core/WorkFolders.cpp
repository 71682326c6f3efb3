// SPDX-License-Identifier: GPL-2.0-or-later
#include "WorkFolders.h"

#include "Report.h"
#include "text/Cp1251.h"

#include <cerrno>

namespace quorvit {

namespace {

constexpr Bilingual kCannotMakeWorkFolder{"Не удалось создать рабочую папку %1: %2",
                                          "The work folder %1 cannot be made: %2"};
constexpr Bilingual kAccessDenied{"нет прав на запись", "permission denied"};
constexpr Bilingual kFileInTheWay{"на её месте уже есть файл", "a file of that name is in the way"};
constexpr Bilingual kReadOnly{"файловая система доступна только для чтения", "the file system is read-only"};
constexpr Bilingual kNoSpace{"на диске нет места", "no space is left on the disk"};
constexpr Bilingual kOtherError{"ошибка ввода-вывода %1", "input/output error %1"};

} // namespace

std::string folderErrorReason(MessageLanguage language, const std::error_code &error)
{
    switch (error.value()) {
    case EACCES:
    case EPERM: return localized(language, kAccessDenied);
    case EEXIST:
    case ENOTDIR: return localized(language, kFileInTheWay);
    case EROFS: return localized(language, kReadOnly);
    case ENOSPC: return localized(language, kNoSpace);
    default: return localized(language, kOtherError, {std::to_string(error.value())});
    }
}

std::string ioErrorText(const std::error_code &error)
{
    if (error.value() == EACCES || error.value() == EPERM)
        return "File access denied";
    return "I/O error " + std::to_string(error.value());
}

bool makeWorkFolders(Reporter &reporter, MessageLanguage language)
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
            const std::u8string whole = std::filesystem::absolute(folder).lexically_normal().u8string();
            standardError(reporter, localized(language, kCannotMakeWorkFolder,
                                              {text::fromUtf8Lossy(std::string(whole.begin(), whole.end())),
                                               folderErrorReason(language, ec)}));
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
