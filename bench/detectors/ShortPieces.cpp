// SPDX-License-Identifier: GPL-2.0-or-later
// How often the detector names the right encoding for short pieces of the
// test corpus, by piece length: the figures behind the shortest text the
// README promises. Prints a table; asserts nothing.
//
//   short_pieces [CORPUS]    (default: tests/data/encodings of the source tree)

#include "text/EncodingDetector.h"
#include "text/SourceEncoding.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvit::text;

int main(int argc, char **argv)
{
    const std::filesystem::path corpus = argc > 1 ? argv[1] : QUORVIT_TEST_DATA "/encodings";
    const std::array<std::pair<const char *, SourceEncoding>, 4> folders{{
        {"cp1251", SourceEncoding::Windows1251},
        {"koi8-r", SourceEncoding::Koi8R},
        {"cp866", SourceEncoding::Cp866},
        {"iso-8859-5", SourceEncoding::Iso88595},
    }};
    constexpr std::size_t kStep = 16;
    constexpr std::array<std::size_t, 9> kLengths{8, 12, 16, 24, 32, 50, 100, 150, 200};

    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(corpus / "utf-8"))
        if (item.path().filename() != "sobranie.txt") // the collection repeats the other texts
            names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        std::fprintf(stderr, "short_pieces: no corpus in %s\n", corpus.c_str());
        return 1;
    }

    std::printf("Detection of pieces of the corpus texts (every %zu bytes), per cent right:\n%-11s", kStep, "");
    for (const std::size_t length : kLengths)
        std::printf(" %6zu", length);
    std::printf("\n");
    for (const auto &[folder, encoding] : folders) {
        std::printf("%-11s", folder);
        for (const std::size_t length : kLengths) {
            long right = 0;
            long total = 0;
            for (const std::string &name : names) {
                std::ifstream in(corpus / folder / name, std::ios::binary);
                const std::string text{std::istreambuf_iterator<char>(in), {}};
                for (std::size_t at = 0; at + length <= text.size(); at += kStep) {
                    std::istringstream piece(text.substr(at, length));
                    right += detectEncoding(piece).encoding == encoding;
                    ++total;
                }
            }
            std::printf(" %5.1f%%", total ? 100.0 * double(right) / double(total) : 0.0);
        }
        std::printf("\n");
    }
    return 0;
}
