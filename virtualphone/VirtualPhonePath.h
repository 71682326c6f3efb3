// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::virtualphone {

inline constexpr std::size_t kMaxPhonePath = 4096;
inline constexpr std::size_t kMaxComponent = 255;

// The folder and file names below the phone's root that a phone path names:
// "/a/l_p0" gives {"a", "l_p0"}, "lcd_in" gives {"lcd_in"}. Nothing when the
// path could leave the root or is not plainly a file's path: an empty path or
// component, ".", "..", a backslash, a NUL, or an overlong path or name.
std::optional<std::vector<std::string>> vp_resolve(std::string_view phonePath);

} // namespace quorvit::virtualphone
