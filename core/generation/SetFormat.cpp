// SPDX-License-Identifier: GPL-2.0-or-later
#include "generation/SetFormat.h"

namespace quorvit::generation {

std::optional<PhoneModel> lastGeneratedModel(const std::filesystem::path &uploadDirectory)
{
    std::optional<PhoneModel> newest;
    std::filesystem::file_time_type newestTime;
    bool tie = false;
    for (const PhoneModel model : kModels) {
        const std::filesystem::path list = uploadDirectory / listFileName(model);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(list, ec))
            continue;
        const auto time = std::filesystem::last_write_time(list, ec);
        if (ec)
            continue;
        if (!newest || time > newestTime) {
            newest = model;
            newestTime = time;
            tie = false;
        } else if (time == newestTime) {
            tie = true;
        }
    }
    if (tie)
        return std::nullopt;
    return newest;
}

} // namespace quorvit::generation
