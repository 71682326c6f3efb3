// SPDX-License-Identifier: GPL-2.0-or-later
#include "phone/PhoneChoice.h"

#include <algorithm>
#include <cctype>

namespace quorvit::phone {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

PhoneChoice PhoneChoice::parse(std::string_view text)
{
    if (text.empty())
        text = kDefaultText;
    PhoneChoice choice;
    if (equalsIgnoringCase(text, "virtual"))
        return choice;
    if (equalsIgnoringCase(text, "usb")) {
        choice.kind = Kind::Usb;
        return choice;
    }
    choice.kind = Kind::Library;
    choice.library = std::filesystem::path(std::string(text));
    return choice;
}

std::filesystem::path PhoneChoice::fileName() const
{
    switch (kind) {
    case Kind::Virtual: return kVirtualFile;
    case Kind::Usb: return kUsbFile;
    case Kind::Library: return library;
    }
    return kVirtualFile;
}

std::string PhoneChoice::text() const
{
    switch (kind) {
    case Kind::Virtual: return "virtual";
    case Kind::Usb: return "usb";
    case Kind::Library: return library.string();
    }
    return "virtual";
}

} // namespace quorvit::phone
