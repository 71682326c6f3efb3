// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvit::phone {

// Which phone access library the phone link loads: the virtual phone, the
// USB driver, or a library file of the user's. Stored as the key Phone of
// the section Options ("virtual", "usb" or a path).
struct PhoneChoice {
    enum class Kind { Virtual, Usb, Library };

    static constexpr const char *kVirtualFile = "libp2kapi.so";
    static constexpr const char *kUsbFile = "libp2kapi-usb.so";
    // The choice where quorvit.ini makes none, set when the programs are
    // built: "virtual" in a build tree, "usb" in the package.
    static constexpr const char *kDefaultText = QUORVIT_DEFAULT_PHONE;

    Kind kind = Kind::Virtual;
    std::filesystem::path library; // Library: the file as given

    // "virtual" and "usb" in any letter case; empty means kDefaultText;
    // anything else names a library file.
    static PhoneChoice parse(std::string_view text);

    // The file to look for: a bare name is looked for beside the program, then
    // in the system's library path; a path with a folder is taken as it is.
    std::filesystem::path fileName() const;
    // "virtual", "usb" or the path, as it would be stored.
    std::string text() const;
};

} // namespace quorvit::phone
