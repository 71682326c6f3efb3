#include "splitting/Split.h"

#include "Report.h"
#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"
#include "text/Cp1251.h"
#include "text/LookAlike.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace quorvit::splitting {

namespace {

// What one source byte becomes: up to three bytes, or a byte that needs the
// line count (LF, full stop) or ends the text (0x1A). Four bytes, so the hot
// loop copies an entry with one store and advances by its length.
struct Code {
    char bytes[3];
    std::uint8_t length;
};
constexpr std::uint8_t kSpecial = 0xFF;

std::array<Code, 256> buildCodes()
{
    std::array<Code, 256> codes{};
    for (unsigned b = 0; b < 256; ++b) {
        std::string utf8;
        cp1251::appendUtf8(utf8, static_cast<unsigned char>(b));
        Code &code = codes[b];
        code.length = static_cast<std::uint8_t>(utf8.size());
        std::memcpy(code.bytes, utf8.data(), utf8.size());
    }
    for (const auto &[byte, latin] : kLookAlikes)
        codes[byte] = Code{{latin, 0, 0}, 1};
    codes['\r'].length = 0;
    codes['\n'].length = kSpecial;
    codes['.'].length = kSpecial;
    codes[0x1A].length = kSpecial;
    return codes;
}

const std::array<Code, 256> &codeTable()
{
    static const std::array<Code, 256> codes = buildCodes();
    return codes;
}

constexpr std::size_t kChunk = 256 * 1024;
// The most one source byte can become: LF gives "<br>" CR LF.
constexpr std::size_t kMaxExpansion = 6;
// A full stop becomes a break once more than this many source bytes were read
// since the last break.
constexpr std::int64_t kLineLimit = 1000;

bool sourceExists(const std::string &fileName)
{
    if (fileName.empty())
        return false;
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

SplitStatus fail(Reporter &reporter, const std::string &message)
{
    standardError(reporter, message, BoxOwner::Dialog);
    return SplitStatus::Failed;
}

} // namespace

SplitStatus make_text_temp(const std::string &fileName, Reporter &reporter, MessageLanguage language)
{
    if (!sourceExists(fileName)) {
        reporter.errorBox(text(language, msg::FatalTitle), text(language, msg::FileAccessDenied), BoxOwner::Dialog);
        reporter.fatalStop();
        return SplitStatus::Halted;
    }
    errno = 0;
    detail::File source(fileName, "rb");
    if (!source.isOpen())
        return fail(reporter, detail::ioMessage(language, msg::SplitCannotRead, fileName, detail::lastReason()));
    detail::File target(kTextTemp, "wb");
    if (!target.isOpen())
        return fail(reporter, detail::ioMessage(language, msg::SplitCannotCreateFile, kTextTemp, detail::lastReason()));

    const auto &codes = codeTable();
    std::vector<unsigned char> in(kChunk);
    std::vector<char> out(kChunk * kMaxExpansion + sizeof(Code));
    std::int64_t position = 0;  // source bytes before the current chunk
    std::int64_t lineStart = 0; // LineCharCount before byte p is p - lineStart
    bool ended = false;
    while (!ended) {
        const std::size_t count = source.read(in.data(), in.size());
        if (count == 0) {
            if (source.readFailed())
                return fail(reporter, detail::ioMessage(language, msg::SplitCannotRead, fileName, detail::lastReason()));
            break;
        }
        char *o = out.data();
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char byte = in[i];
            const Code code = codes[byte];
            if (code.length != kSpecial) {
                std::memcpy(o, &code, sizeof code);
                o += code.length;
                continue;
            }
            const std::int64_t here = position + static_cast<std::int64_t>(i);
            if (byte == '\n') {
                std::memcpy(o, "<br>\r\n", 6);
                o += 6;
                lineStart = here;
            } else if (byte == '.') {
                if (here - lineStart > kLineLimit) {
                    std::memcpy(o, ".<br>", 5);
                    o += 5;
                    lineStart = here;
                } else {
                    *o++ = '.';
                }
            } else { // 0x1A ends a text file
                ended = true;
                break;
            }
        }
        position += static_cast<std::int64_t>(count);
        if (!target.write(out.data(), static_cast<std::size_t>(o - out.data())))
            return fail(reporter, detail::ioMessage(language, msg::SplitCannotWrite, kTextTemp, detail::lastReason()));
    }
    if (!target.close())
        return fail(reporter, detail::ioMessage(language, msg::SplitCannotWrite, kTextTemp, detail::lastReason()));
    return SplitStatus::Done;
}

} // namespace quorvit::splitting
