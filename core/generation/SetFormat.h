// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The names of an upload set's files, in the upload folder and on the phone.
// Generation writes them, the phone link checks, uploads and removes them.
namespace quorvit::generation {

inline constexpr std::array<PhoneModel, 3> kModels = {PhoneModel::C350, PhoneModel::C550, PhoneModel::C650};

// A page file's name is this prefix and its entry's number.
inline constexpr std::string_view kPagePrefix = "l_p";

// The page file of entry n (0-based): l_p0 ... l_p9.
inline std::string pageFileName(int n)
{
    return std::string(kPagePrefix) + std::to_string(n);
}

// The browser's index: the C350 reads lcd_in, the C550 and C650 read l_in.
inline std::string_view indexFileName(PhoneModel model)
{
    return model == PhoneModel::C350 ? "lcd_in" : "l_in";
}

inline constexpr std::string_view kNoRecFile = "no_rec";

// The list of a generated set, named after its model.
inline std::string_view listFileName(PhoneModel model)
{
    switch (model) {
    case PhoneModel::C350: return "c350.lst";
    case PhoneModel::C550: return "c550.lst";
    case PhoneModel::C650: return "c650.lst";
    }
    return "c350.lst";
}

// The phone-side folder of a set: the C350 keeps it at the root.
inline std::string_view phonePathPrefix(PhoneModel model)
{
    return model == PhoneModel::C350 ? std::string_view{} : std::string_view{"/a/"};
}

// Every name a set may have on the phone, whatever its model and size: what
// a removal takes away, in its order. The index goes first, so that at every
// moment it names only pages that are there.
inline constexpr std::array<const char *, 13> kRemovalList = {
    "lcd_in", "l_in", "no_rec", "l_p0", "l_p1", "l_p2", "l_p3", "l_p4", "l_p5", "l_p6", "l_p7", "l_p8", "l_p9"};

// The model of the set generated last into uploadDirectory: the model whose
// list file is the newest there, since a generation run writes its list file
// last and a failed run leaves none. Nothing when there is no list file, or
// when the newest ones are equally new.
std::optional<PhoneModel> lastGeneratedModel(const std::filesystem::path &uploadDirectory);

} // namespace quorvit::generation
