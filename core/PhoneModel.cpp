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

std::optional<PhoneModel> lastGeneratedModel(const std::filesystem::path &uploadDirectory)
{
    std::optional<PhoneModel> newest;
    std::filesystem::file_time_type newestTime;
    bool tie = false;
    for (const PhoneModel model : {PhoneModel::C350, PhoneModel::C550, PhoneModel::C650}) {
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

} // namespace quorvit
