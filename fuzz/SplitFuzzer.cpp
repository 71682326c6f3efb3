// SPDX-License-Identifier: GPL-2.0-or-later
// Any source file can be split. For any source and part size 5..35 KB the
// converted text must follow the conversion rules in pieces of any size, the
// part bodies joined must give it back byte for byte, every part must take 1
// to PartBytes bytes, cut after the last line feed where there is one, and
// never inside a UTF-8 sequence; nothing but the part folder goes into temp.
// A source with a NUL byte is refused and leaves no part behind.
#include "FuzzCheck.h"
#include "Report.h"
#include "fakes/ReferenceConversion.h"
#include "splitting/Split.h"
#include "text/Cp1251.h"
#include "text/HtmlConverter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quorvit;

namespace {

bool continuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::enterScratchDirectory("split");
    FuzzedDataProvider input(data, size);
    splitting::SplitRequest request;
    request.fileName = "src.txt";
    request.partKb = input.ConsumeIntegralInRange<std::int32_t>(splitting::kMinPartKb, splitting::kMaxPartKb);
    request.toEndOfPage = input.ConsumeRandomLengthString(40);
    const std::string source = input.ConsumeRemainingBytesAsString();
    const std::size_t partBytes = static_cast<std::size_t>(request.partKb) * 1024;

    std::error_code ec;
    fs::remove_all("temp", ec);
    fs::remove_all("upload", ec);
    fs::create_directories("temp");
    std::ofstream("src.txt", std::ios::binary).write(source.data(), static_cast<std::streamsize>(source.size()));

    // The streamed conversion follows the rules whatever the pieces it gets.
    const std::string converted = quorvit::test::referenceConvert(source);
    {
        text::HtmlConverter converter(text::LineEnd::BreakCrLf);
        std::string streamed;
        std::size_t piece = 1;
        for (std::size_t at = 0; at < source.size(); at += piece, piece = piece % 13 + 1) {
            const std::size_t count = std::min(piece, source.size() - at);
            const std::size_t before = streamed.size();
            streamed.resize(before + text::HtmlConverter::outputRoom(count));
            streamed.resize(before + converter.convert(source.data() + at, count, streamed.data() + before));
        }
        FUZZ_CHECK(streamed == converted);
    }

    fuzzsupport::QuietReporter reporter;
    const splitting::SplitResult result = splitting::split(request, reporter);
    // A NUL byte before the end of the text is no text: the source is refused
    // in one box before any part is written.
    if (std::string_view(source).substr(0, source.find('\x1A')).find('\0') != std::string_view::npos) {
        FUZZ_CHECK(result.status == splitting::SplitStatus::Failed && reporter.boxes == 1);
        FUZZ_CHECK(result.parts == 0 && (!fs::exists("temp/src") || fs::is_empty("temp/src")));
        return 0;
    }
    FUZZ_CHECK(result.status == splitting::SplitStatus::Done && reporter.boxes == 0);
    // Nothing but the parts' folder and the note of the book read last.
    for (const auto &entry : fs::directory_iterator("temp"))
        FUZZ_CHECK(entry.path().filename() == "src" || entry.path().filename() == "current.book");
    FUZZ_CHECK(fs::is_directory("temp/src"));
    FUZZ_CHECK(result.firstDirectoryDone);

    const std::string footer(text::kEndAnchor);
    const std::string linkText = text::toUtf8(request.toEndOfPage);
    std::string joined;
    std::int64_t parts = 0;
    int directory = 1;
    for (;; ++directory) {
        const fs::path folder = "temp/src/" + std::to_string(directory);
        if (!fs::exists(folder))
            break;
        int k = 1;
        for (; k <= splitting::kPartsPerDirectory; ++k) {
            const fs::path file = folder / ("part" + std::to_string(k) + ".htm");
            if (!fs::exists(file))
                break;
            const std::string page = fuzzsupport::fileBytes(file);
            const std::string header = std::string(text::kHeadStart) + "Part " + std::to_string(k) +
                                       std::string(text::kHeadEnd) + linkText + "</a><br>";
            FUZZ_CHECK(page.size() >= header.size() + footer.size());
            FUZZ_CHECK(page.starts_with(header) && page.ends_with(footer));
            const std::string body = page.substr(header.size(), page.size() - header.size() - footer.size());
            const std::string_view rest = std::string_view(converted).substr(joined.size());

            // 1..PartBytes bytes, all of the rest when it fits, else after the
            // last line feed in reach, and never inside a UTF-8 sequence.
            FUZZ_CHECK(body.size() <= partBytes);
            FUZZ_CHECK(!body.empty() || converted.empty());
            if (rest.size() <= partBytes) {
                FUZZ_CHECK(body == rest);
            } else {
                const std::size_t lastFeed = rest.substr(0, partBytes).rfind('\n');
                if (lastFeed != std::string_view::npos)
                    FUZZ_CHECK(body.size() == lastFeed + 1);
                FUZZ_CHECK(!continuationByte(rest[body.size()]));
            }
            joined += body;
            ++parts;
            if (directory == 1)
                FUZZ_CHECK(static_cast<std::size_t>(k) <= result.firstDirectory.size() &&
                           result.firstDirectory[static_cast<std::size_t>(k - 1)] == file.string());
        }
        if (directory == 1)
            FUZZ_CHECK(result.firstDirectory.size() == static_cast<std::size_t>(k - 1));
        FUZZ_CHECK(k > 1);
    }
    FUZZ_CHECK(joined == converted);
    FUZZ_CHECK(parts == result.parts && directory - 1 == result.directories);
    return 0;
}
