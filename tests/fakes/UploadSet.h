// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "generation/IndexRecords.h"
#include "generation/PageBody.h"
#include "generation/SetFormat.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvit::test {

// A whole page file around a body.
inline std::string pageFile(const std::string &body)
{
    const auto header = generation::pageHeader(static_cast<std::uint16_t>(body.size()));
    return std::string(header.data(), header.size()) + body + "\xFF";
}

// A whole index file of the model naming the entries given.
inline std::string indexFile(PhoneModel model, const std::vector<std::int32_t> &entries)
{
    std::string bytes;
    for (const std::int32_t entry : entries) {
        const std::string url = "u" + std::to_string(entry);
        if (model == PhoneModel::C350) {
            bytes.append(generation::lcdInPadding(bytes.size()), ' ');
            bytes += generation::lcdInRecord(entry, url, generation::captionUtf16("c"));
        } else {
            bytes += generation::lInRecord(entry, url, "c");
        }
    }
    if (model != PhoneModel::C350)
        bytes += generation::kLInEnd;
    return bytes;
}

inline std::string indexName(PhoneModel model)
{
    return model == PhoneModel::C350 ? "lcd_in" : "l_in";
}

// The set a generation run of the model writes for these page bodies: the
// pages, the index, no_rec and the list, in the folder. Returns the bytes of
// the files the list names.
inline std::int64_t writeUploadSet(const std::filesystem::path &folder, PhoneModel model,
                                   const std::vector<std::string> &bodies)
{
    const auto put = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
        return static_cast<std::int64_t>(bytes.size());
    };
    std::vector<std::int32_t> entries;
    std::string list = indexName(model) + "\r\nno_rec\r\n";
    std::int64_t total = put("no_rec", "0");
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        entries.push_back(static_cast<std::int32_t>(i));
        list += "l_p" + std::to_string(i) + "\r\n";
        total += put("l_p" + std::to_string(i), pageFile(bodies[i]));
    }
    total += put(indexName(model), indexFile(model, entries));
    put(std::string(generation::listFileName(model)), list);
    return total;
}

} // namespace quorvit::test
