// SPDX-License-Identifier: GPL-2.0-or-later
// Source texts come in any encoding and any bytes: detection must name a real
// encoding, decoding must depend neither on how the text is cut into pieces
// nor on the way the processor decodes it, and a Windows-1251 text must pass
// through unchanged.
#include "FuzzCheck.h"
#include "text/Cp1251.h"
#include "text/DecodeRuns.h"
#include "text/EncodingDetector.h"
#include "text/Nearest.h"
#include "text/SourceDecoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>

using namespace quorvit::text;

namespace {

constexpr std::array<SourceEncoding, 7> kEncodings{
    SourceEncoding::Utf8,  SourceEncoding::Utf16Le, SourceEncoding::Utf16Be,  SourceEncoding::Windows1251,
    SourceEncoding::Koi8R, SourceEncoding::Cp866,   SourceEncoding::Iso88595,
};

constexpr std::array<quorvit::text::detail::FastRuns, 3> kWays{
    quorvit::text::detail::FastRuns::Avx2,
    quorvit::text::detail::FastRuns::Ssse3,
    quorvit::text::detail::FastRuns::None,
};

struct Decoded {
    std::string text;
    bool ok = false;
    std::optional<DecodeProblem> problem;
};

Decoded decode(SourceEncoding encoding, std::optional<char> replacement, const std::string &source, std::size_t piece)
{
    SourceDecoder decoder(encoding, replacement);
    Decoded result;
    bool going = true;
    for (std::size_t at = 0; going && at < source.size(); at += piece)
        going = decoder.feed(std::string_view(source).substr(at, piece), result.text);
    result.ok = decoder.finish(result.text);
    result.problem = decoder.problem();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const SourceEncoding encoding = kEncodings[input.ConsumeIntegralInRange<std::size_t>(0, kEncodings.size() - 1)];
    const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::optional<char> replacement =
        input.ConsumeBool() ? std::optional<char>(input.ConsumeIntegral<char>()) : std::nullopt;
    const auto way = kWays[input.ConsumeIntegralInRange<std::size_t>(0, kWays.size() - 1)];
    const std::string source = input.ConsumeRemainingBytesAsString();

    std::istringstream in(source);
    const Detection found = detectEncoding(in);
    FUZZ_CHECK(found.encoding != SourceEncoding::Auto && found.encoding != SourceEncoding::Utf16);

    // The whole text the processor's widest way, the pieces another.
    const Decoded whole = decode(encoding, replacement, source, source.size() + 1);
    const quorvit::text::detail::FastRuns widest = quorvit::text::detail::fastRuns();
    quorvit::text::detail::limitFastRuns(way);
    const Decoded pieces = decode(encoding, replacement, source, piece);
    quorvit::text::detail::limitFastRuns(widest);
    FUZZ_CHECK(whole.ok == pieces.ok && whole.text == pieces.text);
    FUZZ_CHECK(whole.problem.has_value() == !whole.ok);
    if (whole.problem) {
        FUZZ_CHECK(pieces.problem && whole.problem->line == pieces.problem->line &&
                   whole.problem->column == pieces.problem->column && whole.problem->kind == pieces.problem->kind &&
                   whole.problem->codePoint == pieces.problem->codePoint);
        FUZZ_CHECK(whole.problem->kind != DecodeProblem::Kind::Unwritable || !replacement);
    }
    // No character takes less than a byte of the source; only a nearest form
    // in place of a character Windows-1251 lacks may take more.
    FUZZ_CHECK(whole.text.size() <= source.size() * (replacement ? quorvit::text::kMaxNearestBytes : 1));
    if (encoding == SourceEncoding::Windows1251) {
        const std::size_t end = source.find('\x1A');
        FUZZ_CHECK(whole.ok && whole.text == source.substr(0, end == std::string::npos ? end : end + 1));
    }
    // Valid UTF-8 comes back as it was, up to the end of the text.
    if (encoding == SourceEncoding::Utf8 && whole.ok && !replacement) {
        std::string text = whole.text;
        if (!text.empty() && text.back() == '\x1A')
            text.pop_back();
        std::string original = source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source;
        original = original.substr(0, original.find('\x1A'));
        FUZZ_CHECK(quorvit::text::toUtf8(text) == original);
    }
    return 0;
}
