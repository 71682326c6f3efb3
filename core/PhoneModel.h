#pragma once

#include <cstdint>
#include <filesystem>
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

// The phone-side folder of a set: the C350 keeps it at the root.
inline std::string_view phonePathPrefix(PhoneModel model)
{
    return model == PhoneModel::C350 ? std::string_view{} : std::string_view{"/a/"};
}

inline std::string_view listFileName(PhoneModel model)
{
    switch (model) {
    case PhoneModel::C350: return "c350.lst";
    case PhoneModel::C550: return "c550.lst";
    case PhoneModel::C650: return "c650.lst";
    }
    return "c350.lst";
}

// "c350", "c550", "c650" as typed on the command line (letter case ignored).
std::optional<PhoneModel> modelFromName(std::string_view name);

// The model of the set generated last into uploadDirectory: the model whose
// list file is the newest there, since a generation run writes its list file
// last and a failed run leaves none. Nothing when there is no list file, or
// when the newest ones are equally new.
std::optional<PhoneModel> lastGeneratedModel(const std::filesystem::path &uploadDirectory);

} // namespace quorvit
