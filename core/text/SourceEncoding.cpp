// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/SourceEncoding.h"

#include "text/Cp1251.h"
#include "text/EncodingDetector.h"
#include "text/SourceMessages.h"

#include <array>
#include <fstream>
#include <utility>

namespace quorvit::text {

namespace {

struct Name {
    std::string_view typed;
    SourceEncoding encoding;
};

// The first name of each encoding is the one it is written with.
constexpr std::array<Name, 12> kNames{{
    {"auto", SourceEncoding::Auto},
    {"utf-8", SourceEncoding::Utf8},
    {"utf-16", SourceEncoding::Utf16},
    {"utf-16le", SourceEncoding::Utf16Le},
    {"utf-16be", SourceEncoding::Utf16Be},
    {"cp1251", SourceEncoding::Windows1251},
    {"koi8-r", SourceEncoding::Koi8R},
    {"cp866", SourceEncoding::Cp866},
    {"iso-8859-5", SourceEncoding::Iso88595},
    {"utf8", SourceEncoding::Utf8},
    {"windows-1251", SourceEncoding::Windows1251},
    {"ibm866", SourceEncoding::Cp866},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

} // namespace

std::string_view encodingName(SourceEncoding encoding)
{
    for (const Name &name : kNames)
        if (name.encoding == encoding)
            return name.typed;
    return "auto";
}

std::optional<SourceEncoding> encodingFromName(std::string_view name)
{
    for (const Name &known : kNames)
        if (equalIgnoringCase(name, known.typed))
            return known.encoding;
    return std::nullopt;
}

std::string_view encodingTitle(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Auto: return "auto";
    case SourceEncoding::Utf8: return "UTF-8";
    case SourceEncoding::Utf16: return "UTF-16";
    case SourceEncoding::Utf16Le: return "UTF-16LE";
    case SourceEncoding::Utf16Be: return "UTF-16BE";
    case SourceEncoding::Windows1251: return "Windows-1251";
    case SourceEncoding::Koi8R: return "KOI8-R";
    case SourceEncoding::Cp866: return "CP866";
    case SourceEncoding::Iso88595: return "ISO-8859-5";
    }
    return "auto";
}

Detection resolveEncoding(SourceEncoding choice, std::istream &source)
{
    if (choice == SourceEncoding::Auto)
        return detectEncoding(source);
    if (choice == SourceEncoding::Utf16) {
        char mark[2] = {};
        source.read(mark, 2);
        if (source.gcount() == 2 && mark[0] == '\xFE' && mark[1] == '\xFF')
            return {SourceEncoding::Utf16Be, EncodingBasis::ByteOrderMark};
        if (source.gcount() == 2 && mark[0] == '\xFF' && mark[1] == '\xFE')
            return {SourceEncoding::Utf16Le, EncodingBasis::ByteOrderMark};
        return {SourceEncoding::Utf16Le, EncodingBasis::Chosen};
    }
    return {choice, EncodingBasis::Chosen};
}

std::optional<Detection> resolveFileEncoding(SourceEncoding choice, const std::string &fileName)
{
    std::ifstream source(fileName, std::ios::binary);
    if (!source.is_open())
        return std::nullopt;
    const Detection found = resolveEncoding(choice, source);
    if (source.bad())
        return std::nullopt;
    return found;
}

std::string encodingNotice(MessageLanguage language, const std::string &fileName, const Detection &detection)
{
    const Bilingual *basis = &msg::BasisChosen;
    switch (detection.basis) {
    case EncodingBasis::Chosen: basis = &msg::BasisChosen; break;
    case EncodingBasis::ByteOrderMark: basis = &msg::BasisByteOrderMark; break;
    case EncodingBasis::Utf16Pattern: basis = &msg::BasisUtf16Pattern; break;
    case EncodingBasis::ValidUtf8: basis = &msg::BasisValidUtf8; break;
    case EncodingBasis::MostlyUtf8: basis = &msg::BasisMostlyUtf8; break;
    case EncodingBasis::PlainAscii: basis = &msg::BasisPlainAscii; break;
    case EncodingBasis::Detector: basis = &msg::BasisDetector; break;
    case EncodingBasis::NoVerdict: basis = &msg::BasisNoVerdict; break;
    }
    std::string notice = localized(language, msg::Notice);
    const auto replace = [&notice](std::string_view placeholder, const std::string &with) {
        if (const std::size_t at = notice.find(placeholder); at != std::string::npos)
            notice.replace(at, placeholder.size(), with);
    };
    replace("%1", fromUtf8Lossy(fileName));
    replace("%2", std::string(encodingTitle(detection.encoding)));
    replace("%3", localized(language, *basis));
    return notice;
}

} // namespace quorvit::text
