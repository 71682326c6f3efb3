// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "fakes/RecordingReporter.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::testing {

// Bytes from a text of hexadecimal pairs: "0A 74 65".
inline std::string hex(std::string_view pairs)
{
    std::string out;
    int high = -1;
    for (char c : pairs) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// Bytes shown as hex pairs, for readable failures.
inline std::string showHex(std::string_view bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every file below a folder with its content, to see that nothing changed.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path &root)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(root))
        return files;
    for (const auto &item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(item.path(), root).generic_string();
        files[name] = item.is_regular_file() ? readFile(item.path()) : std::string("<dir>");
    }
    return files;
}

// Works in a fresh temporary folder for the test's length, then goes back.
class TempWorkDir : public ::testing::Test {
  protected:
    quorvit::test::TempWorkingFolder m_home{"quorvit-gen"};
    const std::filesystem::path &m_dir = m_home.path();
};

using quorvit::test::RecordingReporter;

} // namespace quorvit::testing
