// SPDX-License-Identifier: GPL-2.0-or-later
// Compares the program's detector of 8-bit Cyrillic text (detectCyrillic)
// with two Debian detectors, uchardet and librcd, on the encodings corpus: how
// often each names the right one of Windows-1251, KOI8-R, CP866 and
// ISO-8859-5 for pieces of the texts of several lengths.
// Usage: detector_comparison CORPUS_DIR

#include "text/CyrillicDetector.h"

#include <librcd.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Encoding {
    const char *folder;
    const char *name; // as the detectors' names are mapped onto
};
constexpr std::array<Encoding, 4> kEncodings{{
    {"cp1251", "CP1251"},
    {"koi8-r", "KOI8-R"},
    {"cp866", "CP866"},
    {"iso-8859-5", "ISO-8859-5"},
}};

// 0 stands for the whole text.
constexpr std::array<std::size_t, 10> kLengths{8, 12, 16, 24, 32, 50, 100, 150, 200, 0};
// Pieces start every kStep bytes.
constexpr std::size_t kStep = 16;

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Each detector's answer as one of the four names, or what it said.
std::string byUchardet(std::string_view text)
{
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, text.data(), text.size());
    uchardet_data_end(detector);
    std::string answer = upper(uchardet_get_charset(detector));
    uchardet_delete(detector);
    if (answer == "WINDOWS-1251")
        return "CP1251";
    if (answer == "IBM866")
        return "CP866";
    return answer;
}

// The program's own detector.
std::string byProgram(std::string_view text)
{
    switch (quorvit::text::detectCyrillic(text).value_or(quorvit::text::SourceEncoding::Auto)) {
    case quorvit::text::SourceEncoding::Windows1251: return "CP1251";
    case quorvit::text::SourceEncoding::Koi8R: return "KOI8-R";
    case quorvit::text::SourceEncoding::Cp866: return "CP866";
    case quorvit::text::SourceEncoding::Iso88595: return "ISO-8859-5";
    default: return "unknown";
    }
}

std::string byLibrcd(std::string_view text)
{
    switch (rcdGetRussianCharset(text.data(), static_cast<int>(text.size()))) {
    case RUSSIAN_CHARSET_WIN: return "CP1251";
    case RUSSIAN_CHARSET_KOI: return "KOI8-R";
    case RUSSIAN_CHARSET_UTF8: return "UTF-8";
    case RUSSIAN_CHARSET_ALT: return "CP866";
    case RUSSIAN_CHARSET_LATIN: return "LATIN";
    }
    return "?";
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: detector_comparison CORPUS_DIR\n");
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    struct Detector {
        const char *name;
        std::function<std::string(std::string_view)> detect;
    };
    const std::vector<Detector> detectors{
        {"uchardet", byUchardet},
        {"librcd", byLibrcd},
        {"quorvit", byProgram},
    };

    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(corpus / "cp1251"))
        if (item.path().filename() != "sobranie.txt") // the collection repeats the others
            names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());

    std::printf("Per cent right over pieces of the corpus texts of the given length in bytes, taken every\n"
                "%zu bytes; \"whole\" is the %zu whole texts.\n",
                kStep, names.size());
    std::printf("%-13s %-11s", "detector", "encoding");
    for (std::size_t length : kLengths)
        length ? std::printf(" %6zu", length) : std::printf(" %6s", "whole");
    std::printf("\n");
    for (const Detector &detector : detectors) {
        for (const Encoding &encoding : kEncodings) {
            std::printf("%-13s %-11s", detector.name, encoding.name);
            for (std::size_t length : kLengths) {
                int right = 0;
                int total = 0;
                for (const std::string &name : names) {
                    const std::string text = readFile(corpus / encoding.folder / name);
                    const std::string_view view = text;
                    if (length == 0) {
                        ++total;
                        right += detector.detect(view) == encoding.name;
                        continue;
                    }
                    for (std::size_t at = 0; at + length <= view.size(); at += kStep) {
                        ++total;
                        right += detector.detect(view.substr(at, length)) == encoding.name;
                    }
                }
                std::printf(" %5.1f%%", total ? 100.0 * right / total : 0.0);
            }
            std::printf("\n");
        }
    }
    return 0;
}
