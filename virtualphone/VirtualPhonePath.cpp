// SPDX-License-Identifier: GPL-2.0-or-later
#include "VirtualPhonePath.h"

namespace quorvit::virtualphone {

std::optional<std::vector<std::string>> vp_resolve(std::string_view phonePath)
{
    if (phonePath.size() > kMaxPhonePath)
        return std::nullopt;
    // One leading slash names the root; the C350 writes its names without it.
    if (!phonePath.empty() && phonePath.front() == '/')
        phonePath.remove_prefix(1);
    if (phonePath.empty())
        return std::nullopt;

    std::vector<std::string> components;
    std::size_t begin = 0;
    while (true) {
        const std::size_t slash = phonePath.find('/', begin);
        const std::string_view component =
            phonePath.substr(begin, slash == std::string_view::npos ? std::string_view::npos : slash - begin);
        if (component.empty() || component == "." || component == ".." || component.size() > kMaxComponent)
            return std::nullopt;
        if (component.find('\\') != std::string_view::npos || component.find('\0') != std::string_view::npos)
            return std::nullopt;
        components.emplace_back(component);
        if (slash == std::string_view::npos)
            break;
        begin = slash + 1;
    }
    return components;
}

} // namespace quorvit::virtualphone
