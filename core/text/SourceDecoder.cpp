#include "text/SourceDecoder.h"

#include "text/Cp1251.h"
#include "text/Nearest.h"
#include "text/SourceMessages.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace quorvit::text {

namespace {

// What iconv_open() gives when it cannot convert.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// iconv's name of an encoding that needs decoding; nothing for Windows-1251.
const char *iconvName(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf8: return "UTF-8";
    case SourceEncoding::Utf16Le: return "UTF-16LE";
    case SourceEncoding::Utf16Be: return "UTF-16BE";
    case SourceEncoding::Koi8R: return "KOI8-R";
    case SourceEncoding::Cp866: return "CP866";
    case SourceEncoding::Iso88595: return "ISO-8859-5";
    case SourceEncoding::Auto:
    case SourceEncoding::Utf16:
    case SourceEncoding::Windows1251: return nullptr;
    }
    return nullptr;
}

std::string_view byteOrderMark(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf8: return "\xEF\xBB\xBF";
    case SourceEncoding::Utf16Le: return "\xFF\xFE";
    case SourceEncoding::Utf16Be: return "\xFE\xFF";
    default: return {};
    }
}

SourceEncoding resolved(SourceEncoding encoding)
{
    if (encoding == SourceEncoding::Auto)
        return SourceEncoding::Windows1251;
    if (encoding == SourceEncoding::Utf16)
        return SourceEncoding::Utf16Le;
    return encoding;
}

} // namespace

SourceDecoder::SourceDecoder(SourceEncoding encoding, std::optional<char> replacement)
    : m_encoding(resolved(encoding)), m_replacement(replacement)
{
    if (const char *from = iconvName(m_encoding))
        m_iconv = iconv_open("UTF-32LE", from);
}

SourceDecoder::~SourceDecoder()
{
    if (m_iconv != nullptr && m_iconv != kNoIconv)
        iconv_close(m_iconv);
}

bool SourceDecoder::feed(std::string_view bytes, std::string &out)
{
    if (m_ended || m_problem)
        return false;
    if (m_encoding == SourceEncoding::Windows1251) {
        const std::size_t end = bytes.find('\x1A');
        if (end == std::string_view::npos) {
            out.append(bytes);
            return true;
        }
        out.append(bytes.substr(0, end + 1));
        m_ended = true;
        return false;
    }
    m_input.append(bytes);
    if (m_atStart) {
        const std::string_view mark = byteOrderMark(m_encoding);
        if (m_input.size() < mark.size() && mark.starts_with(m_input))
            return true; // too little yet to tell a mark
        if (!mark.empty() && std::string_view(m_input).starts_with(mark))
            m_input.erase(0, mark.size());
        m_atStart = false;
    }
    return convert(out, false);
}

bool SourceDecoder::finish(std::string &out)
{
    if (m_problem)
        return false;
    if (m_ended || m_encoding == SourceEncoding::Windows1251)
        return true;
    m_atStart = false;
    return convert(out, true);
}

bool SourceDecoder::convert(std::string &out, bool last)
{
    const auto unreadable = [this](std::string_view at) {
        m_problem = DecodeProblem{DecodeProblem::Kind::Unreadable, m_line, m_column, 0, std::string(at.substr(0, 4))};
        m_input.clear();
        return false;
    };
    if (m_iconv == nullptr || m_iconv == kNoIconv)
        return unreadable(m_input);

    char *in = m_input.data();
    std::size_t inLeft = m_input.size();
    std::array<char, 4096> buffer{}; // UTF-32LE
    while (inLeft > 0) {
        char *produced = buffer.data();
        std::size_t room = buffer.size();
        const std::size_t result = iconv(m_iconv, &in, &inLeft, &produced, &room);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        const std::size_t bytes = buffer.size() - room;
        for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
            const auto byte = [&](std::size_t k) {
                return static_cast<char32_t>(static_cast<unsigned char>(buffer[i + k]));
            };
            if (!put(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24, out)) {
                m_input.clear();
                return false;
            }
        }
        if (error == E2BIG)
            continue;
        if (error == EINVAL && !last)
            break; // a character cut by the end of the piece: wait for the rest
        if (error != 0)
            return unreadable(std::string_view(in, inLeft));
    }
    m_input.erase(0, m_input.size() - inLeft);
    return true;
}

bool SourceDecoder::put(char32_t codePoint, std::string &out)
{
    if (codePoint == 0x1A) {
        out += '\x1A';
        m_ended = true;
        return false;
    }
    if (const auto byte = fromUnicode(codePoint)) {
        out += static_cast<char>(*byte);
    } else if (m_replacement) {
        // The replacement stands only for what has no readable form.
        const Nearest form = nearest(codePoint);
        if (form.kind == Nearest::Kind::Transliterated)
            out += form.bytes;
        else if (form.kind == Nearest::Kind::Unknown)
            out += *m_replacement;
        ++m_replaced;
    } else {
        m_problem = DecodeProblem{DecodeProblem::Kind::Unwritable, m_line, m_column, codePoint, {}};
        return false;
    }
    if (codePoint == U'\n') {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
    return true;
}

std::string problemMessage(MessageLanguage language, const DecodeProblem &problem, SourceEncoding encoding,
                           const std::string &fileName)
{
    const std::string file = fromUtf8Lossy(fileName);
    const std::string line = std::to_string(problem.line);
    const std::string column = std::to_string(problem.column);
    if (problem.kind == DecodeProblem::Kind::Unwritable) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(problem.codePoint));
        // A box-drawing character in a text read as 8-bit Cyrillic means a wrong encoding.
        if (problem.codePoint >= 0x2500 && problem.codePoint <= 0x259F)
            return localized(language, msg::BoxDrawing, {file, line, column, name, encodingTitle(resolved(encoding))});
        return localized(language, msg::Unwritable, {file, line, column, name});
    }
    std::string bytes;
    for (const unsigned char c : problem.bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%s%02X", bytes.empty() ? "" : " ", c);
        bytes += pair;
    }
    return localized(language, msg::Unreadable, {file, line, column, bytes, encodingTitle(resolved(encoding))});
}

} // namespace quorvit::text
