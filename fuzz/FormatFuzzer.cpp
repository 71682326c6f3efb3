// SPDX-License-Identifier: GPL-2.0-or-later
// The pattern helper takes user patterns (DefaultURL, DefaultCaption, the
// autofill masks): any pattern and any argument must give either an error or
// a bounded text, and the plain forms must give exactly what they promise.
#include "FuzzCheck.h"
#include "text/Format.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using quorvit::text::formatPattern;
using quorvit::text::kMaxFormatResult;

namespace {

std::string withoutPercent(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string pattern = input.ConsumeRandomLengthString();
    const std::size_t width = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string argument = input.ConsumeRemainingBytesAsString();

    const auto result = formatPattern(pattern, argument);
    if (result)
        FUZZ_CHECK(result.text->size() <= kMaxFormatResult);

    // Every byte but "%" is copied as it stands.
    const std::string literal = withoutPercent(pattern);
    const auto plain = formatPattern(literal, argument);
    FUZZ_CHECK(plain && *plain.text == literal);

    // One "%s" between literal texts puts the argument there.
    const std::string before = literal.substr(0, literal.size() / 2);
    const std::string after = literal.substr(literal.size() / 2);
    const auto filled = formatPattern(before + "%s" + after, argument);
    if (before.size() + argument.size() + after.size() <= kMaxFormatResult)
        FUZZ_CHECK(filled && *filled.text == before + argument + after);
    else
        FUZZ_CHECK(!filled);

    // Width pads with blanks on the side away from "-", precision cuts.
    const std::string cut = argument.substr(0, std::min(width, argument.size()));
    const std::string padding(width > argument.size() ? width - argument.size() : 0, ' ');
    const auto right = formatPattern("%" + std::to_string(width) + "s", argument);
    const auto left = formatPattern("%-" + std::to_string(width) + "s", argument);
    const auto precise = formatPattern("%." + std::to_string(width) + "s", argument);
    if (argument.size() + padding.size() <= kMaxFormatResult) {
        FUZZ_CHECK(right && *right.text == padding + argument);
        FUZZ_CHECK(left && *left.text == argument + padding);
    }
    FUZZ_CHECK(precise && *precise.text == cut);
    return 0;
}
