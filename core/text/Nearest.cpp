// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/Nearest.h"

#include "formats/FormatsModule.h"
#include "text/Cp1251.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace quorvit::text {

namespace {

// Look-alikes the code page holds, before any transliteration.
std::optional<std::string> lookAlike(char32_t c)
{
    switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2043:
    case 0x2212: return "-";
    case 0x2015: return "\x97"; // em dash
    case 0x202F: return "\xA0"; // narrow no-break space
    case 0x2032: return "'";
    case 0x2033: return "\"";
    default: break;
    }
    if ((c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000)
        return " ";
    return std::nullopt;
}

// Only what the code page holds, and never a control character.
std::optional<std::string> toW1251(const std::u32string &text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x20)
            return std::nullopt;
        const auto byte = fromUnicode(c);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    if (out.empty() || out.size() > kMaxNearestBytes)
        return std::nullopt;
    return out;
}

// Without the module (formats/FormatsModule.h) iconv alone is asked.
std::optional<std::string> byIcu(char32_t c)
{
    const formats::Functions *module = formats::functions();
    std::u32string result;
    if (module == nullptr || !module->latin(c, result))
        return std::nullopt;
    if (result.size() == 1 && result[0] == c)
        return std::nullopt;
    return toW1251(result);
}

std::optional<std::string> byIconv(char32_t c)
{
    iconv_t cd = iconv_open("CP1251//TRANSLIT", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
                  static_cast<char>((c >> 24) & 0xFF)};
    char out[32];
    char *inPtr = in;
    char *outPtr = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        return std::nullopt;
    std::string bytes(out, static_cast<std::size_t>(outPtr - out));
    // glibc writes "?" where its table has nothing.
    if (bytes.empty() || bytes.find('?') != std::string::npos)
        return std::nullopt;
    std::u32string text;
    for (const char b : bytes)
        text += toUnicode(static_cast<unsigned char>(b));
    return toW1251(text);
}

} // namespace

bool isCombiningMark(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool isInvisible(char32_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || (c >= 0xE0100 && c <= 0xE01EF);
}

std::optional<unsigned char> composed(unsigned char letter, char32_t mark)
{
    struct Composition {
        unsigned char letter;
        char32_t mark;
        unsigned char result;
    };
    static constexpr Composition kComposed[] = {
        {0xE8, 0x0306, 0xE9}, // и й
        {0xC8, 0x0306, 0xC9}, // И Й
        {0xE5, 0x0308, 0xB8}, // е ё
        {0xC5, 0x0308, 0xA8}, // Е Ё
        {0xB3, 0x0308, 0xBF}, // і ї
        {0xB2, 0x0308, 0xAF}, // І Ї
        {0xF3, 0x0306, 0xA2}, // у ў
        {0xD3, 0x0306, 0xA1}, // У Ў
    };
    for (const Composition &c : kComposed)
        if (c.letter == letter && c.mark == mark)
            return c.result;
    return std::nullopt;
}

Nearest nearest(char32_t c)
{
    if (isInvisible(c) || isCombiningMark(c))
        return {Nearest::Kind::Dropped, {}};
    if (auto alike = lookAlike(c))
        return {Nearest::Kind::Transliterated, std::move(*alike)};
    // Few kinds of such characters occur in one text: each is looked up once.
    static std::mutex mutex;
    static std::map<char32_t, std::optional<std::string>> known;
    static constexpr std::size_t kMaxKnown = 4096;
    std::lock_guard lock(mutex);
    auto it = known.find(c);
    if (it == known.end()) {
        std::optional<std::string> form = byIcu(c);
        if (!form)
            form = byIconv(c);
        if (known.size() >= kMaxKnown)
            known.clear();
        it = known.emplace(c, std::move(form)).first;
    }
    if (!it->second)
        return {Nearest::Kind::Unknown, {}};
    return {Nearest::Kind::Transliterated, *it->second};
}

} // namespace quorvit::text
