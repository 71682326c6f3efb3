// SPDX-License-Identifier: GPL-2.0-or-later
#include "PhoneModel.h"

#include <cctype>
#include <string>

namespace quorvit {

std::optional<PhoneModel> modelFromName(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "c350")
        return PhoneModel::C350;
    if (lower == "c550")
        return PhoneModel::C550;
    if (lower == "c650")
        return PhoneModel::C650;
    return std::nullopt;
}

} // namespace quorvit
