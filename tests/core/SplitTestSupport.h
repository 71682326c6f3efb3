// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "fakes/RecordingReporter.h"
#include "fakes/ReferenceConversion.h"
#include "fakes/TempFolder.h"
#include "text/Cp1251.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::test {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path &path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string partHeader(int k, std::string_view toEndOfPageUtf8)
{
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>Part " +
           std::to_string(k) + "</title></head><body><a href=\"#end\">" + std::string(toEndOfPageUtf8) + "</a><br>";
}

inline constexpr std::string_view kPartFooter = "<a name=\"end\"></a></body></html>";

inline bool validUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || i + length > s.size())
            return false;
        for (std::size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The part bodies below temp/<base>, directory by directory, each part file
// checked for its header (titles restart in every directory) and footer.
inline std::vector<std::vector<std::string>> readParts(const std::string &base, std::string_view toEndOfPageUtf8)
{
    std::vector<std::vector<std::string>> directories;
    for (int n = 1; fs::exists("temp/" + base + "/" + std::to_string(n)); ++n) {
        auto &bodies = directories.emplace_back();
        for (int k = 1; k <= 10; ++k) {
            const fs::path part = "temp/" + base + "/" + std::to_string(n) + "/part" + std::to_string(k) + ".htm";
            if (!fs::exists(part))
                break;
            const std::string bytes = readFile(part);
            const std::string header = partHeader(k, toEndOfPageUtf8);
            EXPECT_TRUE(bytes.starts_with(header)) << part;
            EXPECT_TRUE(bytes.ends_with(kPartFooter)) << part;
            if (bytes.size() >= header.size() + kPartFooter.size())
                bodies.push_back(bytes.substr(header.size(), bytes.size() - header.size() - kPartFooter.size()));
        }
    }
    return directories;
}

// What every split must give: bodies of 1..partBytes bytes that join into the
// converted text, cut neither inside a UTF-8 sequence nor inside a "<br>".
inline void expectSoundCuts(const std::vector<std::vector<std::string>> &directories, const std::string &converted,
                            std::size_t partBytes)
{
    std::string joined;
    for (const auto &bodies : directories) {
        for (const std::string &body : bodies) {
            EXPECT_GE(body.size(), converted.empty() ? 0u : 1u);
            EXPECT_LE(body.size(), partBytes);
            EXPECT_TRUE(validUtf8(body)) << "part " << body.size() << " bytes after offset " << joined.size();
            joined += body;
            const std::size_t cut = joined.size();
            for (std::size_t back = 1; back <= 3 && back <= cut; ++back)
                EXPECT_NE(converted.substr(cut - back, 4), "<br>") << "cut at " << cut;
        }
    }
    EXPECT_TRUE(joined == converted) << "joined " << joined.size() << " bytes, converted " << converted.size();
}

} // namespace quorvit::test
