// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvit {

enum class PhoneModel { C350, C550, C650 };

// PhoneType of the settings file: 1, 2 or 3; any other value names no model.
inline std::optional<PhoneModel> modelFromPhoneType(std::int32_t phoneType)
{
    switch (phoneType) {
    case 1: return PhoneModel::C350;
    case 2: return PhoneModel::C550;
    case 3: return PhoneModel::C650;
    default: return std::nullopt;
    }
}

inline std::int32_t phoneTypeOf(PhoneModel model)
{
    switch (model) {
    case PhoneModel::C350: return 1;
    case PhoneModel::C550: return 2;
    case PhoneModel::C650: return 3;
    }
    return 1;
}

// "c350", "c550", "c650" as typed on the command line (letter case ignored).
std::optional<PhoneModel> modelFromName(std::string_view name);

} // namespace quorvit
