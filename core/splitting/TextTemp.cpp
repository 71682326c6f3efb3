#include "splitting/Split.h"

#include "Report.h"
#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"
#include "text/HtmlConverter.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace quorvit::splitting {

namespace {

constexpr std::size_t kChunk = 256 * 1024;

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

    cp1251::HtmlConverter converter(cp1251::LineEnd::BreakCrLf);
    std::vector<char> in(kChunk);
    std::vector<char> out(cp1251::HtmlConverter::outputRoom(kChunk));
    while (!converter.ended()) {
        const std::size_t count = source.read(in.data(), in.size());
        if (count == 0) {
            if (source.readFailed())
                return fail(reporter, detail::ioMessage(language, msg::SplitCannotRead, fileName, detail::lastReason()));
            break;
        }
        const std::size_t converted = converter.convert(in.data(), count, out.data());
        if (!target.write(out.data(), converted))
            return fail(reporter, detail::ioMessage(language, msg::SplitCannotWrite, kTextTemp, detail::lastReason()));
    }
    if (!target.close())
        return fail(reporter, detail::ioMessage(language, msg::SplitCannotWrite, kTextTemp, detail::lastReason()));
    return SplitStatus::Done;
}

} // namespace quorvit::splitting
