#include "splitting/Split.h"

#include "Report.h"
#include "entries/EntryLists.h"
#include "entries/EntryRules.h"
#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"
#include "text/Cp1251.h"
#include "text/HtmlConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace quorvit::splitting {

namespace {

// Source bytes read and converted at a time: few system calls, and the block
// and its conversion stay in the processor's cache.
constexpr std::size_t kBlock = 256 * 1024;

constexpr std::string_view kTitleStart = "Part ";

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where byte last occurs among the first count bytes of text. memrchr reads
// a word at a time; the cut looks back over up to a line at every part.
std::optional<std::size_t> lastIndexOf(std::string_view text, std::size_t count, char byte)
{
    const void *at = ::memrchr(text.data(), byte, count);
    if (!at)
        return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char *>(at) - text.data());
}

// Creates a directory unless it is there; the error text on failure.
std::optional<std::string> makeDirectory(const std::string &path)
{
    std::error_code ec;
    std::filesystem::create_directory(path, ec);
    if (ec)
        return ec.message();
    if (!std::filesystem::is_directory(path, ec))
        return std::make_error_code(std::errc::not_a_directory).message();
    return std::nullopt;
}

bool sourceExists(const std::string &fileName)
{
    if (fileName.empty())
        return false;
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Empties the folder of an earlier split of the same base name, so that temp/
// does not keep old parts; a source inside it is left alone, folder and all.
// The error text on failure.
std::optional<std::string> clearEarlierParts(const std::string &folder, const std::string &fileName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    const fs::path source = fs::weakly_canonical(fileName, ec);
    if (ec)
        return std::nullopt;
    if (std::mismatch(root.begin(), root.end(), source.begin(), source.end()).first == root.end())
        return std::nullopt;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::remove_all(it->path(), ec);
        if (ec)
            return ec.message();
    }
    if (ec)
        return ec.message();
    return std::nullopt;
}

// The converted text, made from the source as the split takes it: a window
// that holds at least the next PartBytes + kCutLookahead bytes, or all that
// is left.
class ConvertedText {
  public:
    ConvertedText(detail::File &source, std::size_t partBytes)
        : m_source(source), m_want(partBytes + kCutLookahead), m_block(std::make_unique_for_overwrite<char[]>(kBlock)),
          m_text(std::make_unique_for_overwrite<char[]>(m_want + cp1251::HtmlConverter::outputRoom(kBlock)))
    {
    }

    // Tops the window up from the source; false on a read error.
    bool fill()
    {
        while (m_end - m_begin < m_want && !m_atEnd) {
            std::memmove(m_text.get(), m_text.get() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
            const std::size_t count = m_source.read(m_block.get(), kBlock);
            if (m_source.readFailed())
                return false;
            m_sourceRead += static_cast<std::int64_t>(count);
            m_end += m_converter.convert(m_block.get(), count, m_text.get() + m_end);
            m_atEnd = count < kBlock || m_converter.ended();
        }
        return true;
    }
    void drop(std::size_t count) { m_begin += count; }
    std::string_view view() const { return {m_text.get() + m_begin, m_end - m_begin}; }
    bool empty() const { return m_begin == m_end; }
    std::int64_t sourceRead() const { return m_sourceRead; }

  private:
    detail::File &m_source;
    cp1251::HtmlConverter m_converter{cp1251::LineEnd::BreakCrLf};
    std::size_t m_want;
    std::unique_ptr<char[]> m_block;
    std::unique_ptr<char[]> m_text;
    std::size_t m_begin = 0; // the window is m_text[m_begin, m_end)
    std::size_t m_end = 0;
    bool m_atEnd = false;
    std::int64_t m_sourceRead = 0;
};

class Splitter {
  public:
    Splitter(const SplitRequest &request, Reporter &reporter, std::string base)
        : m_reporter(reporter), m_language(request.language), m_fileName(request.fileName), m_base(std::move(base)),
          m_headEnd(std::string(cp1251::kHeadEnd) + cp1251::toUtf8(request.toEndOfPage) +
                    std::string(cp1251::kLinkEnd)),
          m_partBytes(std::clamp(request.partKb, kMinPartKb, kMaxPartKb) * 1024), m_progress(request.progress)
    {
    }

    SplitResult run()
    {
        SplitResult result;
        errno = 0;
        detail::File source(m_fileName, detail::File::Mode::Read);
        if (!source.isOpen())
            return failed(result, msg::SplitCannotRead, m_fileName);
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_fileName, ec);
        const std::int64_t sourceBytes = ec ? 0 : static_cast<std::int64_t>(size);
        ConvertedText converted(source, static_cast<std::size_t>(m_partBytes));
        if (!converted.fill())
            return failed(result, msg::SplitCannotRead, m_fileName);

        m_directoryNumber = 1;
        do {
            const std::string directory = "temp/" + m_base + "/" + std::to_string(m_directoryNumber);
            if (auto reason = makeDirectory(directory))
                return failed(result, msg::SplitCannotCreateDirectory, directory, *reason);
            result.directories = m_directoryNumber;
            m_partNumber = 1;
            do {
                m_cutLength = cutLength(converted.view(), static_cast<std::size_t>(m_partBytes));
                const std::string part = directory + "/part" + std::to_string(m_partNumber) + ".htm";
                if (!writePart(part, converted.view().substr(0, m_cutLength)))
                    return failed(result, *m_failure, part);
                if (m_directoryNumber == 1)
                    result.firstDirectory.push_back(part);
                ++result.parts;
                converted.drop(m_cutLength);
                errno = 0;
                if (!converted.fill())
                    return failed(result, msg::SplitCannotRead, m_fileName);
                ++m_partNumber;
                const bool stop = m_progress && !m_progress({converted.sourceRead(), sourceBytes, result.parts});
                if (stop && !converted.empty()) {
                    // The parts so far stay, as after a failure at the next one.
                    result.firstDirectoryDone = m_directoryNumber > 1 || m_partNumber > kPartsPerDirectory;
                    result.status = SplitStatus::Cancelled;
                    return result;
                }
            } while (m_partNumber <= kPartsPerDirectory && !converted.empty());
            if (m_directoryNumber == 1)
                result.firstDirectoryDone = true;
            ++m_directoryNumber;
        } while (!converted.empty());
        return result;
    }

  private:
    // Header, body and footer in one call: the file system's cost is per call.
    bool writePart(const std::string &path, std::string_view body)
    {
        errno = 0;
        detail::File file(path, detail::File::Mode::Write);
        if (!file.isOpen()) {
            m_failure = &msg::SplitCannotCreateFile;
            return false;
        }
        m_failure = &msg::SplitCannotWrite;
        const std::string number = std::to_string(m_partNumber);
        return file.write({cp1251::kHeadStart, kTitleStart, number, m_headEnd, body, cp1251::kEndAnchor}) &&
               file.close();
    }

    SplitResult &failed(SplitResult &result, const Bilingual &prefix, const std::string &path,
                        std::optional<std::string> reason = std::nullopt)
    {
        standardError(m_reporter, detail::ioMessage(m_language, prefix, path, reason ? *reason : detail::lastReason()),
                      BoxOwner::Dialog);
        result.status = SplitStatus::Failed;
        return result;
    }

    Reporter &m_reporter;
    MessageLanguage m_language;
    std::string m_fileName;
    std::string m_base;
    std::string m_headEnd; // what follows the part number in the header
    const Bilingual *m_failure = &msg::SplitCannotWrite;

    // The split state; 64-bit where a long source would overflow 32 bits.
    std::int32_t m_partBytes;
    std::int32_t m_partNumber = 0;
    std::int64_t m_directoryNumber = 0;
    std::size_t m_cutLength = 0;
    std::function<bool(const SplitProgress &)> m_progress;
};

} // namespace

std::string baseName(std::string_view fileName)
{
    if (const auto slash = fileName.rfind('/'); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    return std::string(fileName.substr(0, fileName.find('.')));
}

std::size_t cutLength(std::string_view rest, std::size_t partBytes)
{
    if (rest.size() <= partBytes)
        return rest.size();
    if (const auto lineFeed = lastIndexOf(rest, partBytes, '\n'))
        return *lineFeed + 1;
    if (const auto blank = lastIndexOf(rest, partBytes, ' '))
        return *blank + 1;
    // Neither: cut at partBytes, but not through a character or a break.
    std::size_t cut = partBytes;
    for (int step = 0; step < 3 && cut > 0 && isContinuation(rest[cut]); ++step)
        --cut;
    for (std::size_t back = 1; back < cp1251::kLineBreak.size() && back <= cut; ++back) {
        if (rest.substr(cut - back, cp1251::kLineBreak.size()) == cp1251::kLineBreak) {
            cut -= back;
            break;
        }
    }
    return cut > 0 ? cut : partBytes;
}

std::string progressText(const SplitProgress &progress, MessageLanguage language)
{
    return std::to_string(progress.sourceBytesRead / 1024) + text(language, msg::SplitProgressOf) +
           std::to_string(progress.sourceBytes / 1024) + text(language, msg::SplitProgressParts) +
           std::to_string(progress.parts);
}

SplitResult split(const SplitRequest &request, Reporter &reporter)
{
    const std::string base = baseName(request.fileName);
    SplitResult result;
    for (const std::string &directory : {std::string("upload"), std::string("temp"), "temp/" + base}) {
        if (auto reason = makeDirectory(directory)) {
            standardError(reporter,
                          detail::ioMessage(request.language, msg::SplitCannotCreateDirectory, directory, *reason),
                          BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return result;
        }
    }
    if (!sourceExists(request.fileName)) {
        reporter.errorBox(text(request.language, msg::FatalTitle), text(request.language, msg::FileAccessDenied),
                          BoxOwner::Dialog);
        reporter.fatalStop();
        result.status = SplitStatus::Halted;
        return result;
    }
    if (!base.empty()) {
        if (auto reason = clearEarlierParts("temp/" + base, request.fileName)) {
            standardError(reporter,
                          detail::ioMessage(request.language, msg::SplitCannotCreateDirectory, "temp/" + base, *reason),
                          BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return result;
        }
    }
    return Splitter(request, reporter, base).run();
}

EntryButtons enterParts(EntryLists &lists, const std::vector<std::string> &parts)
{
    entries::addChosenFiles(lists, parts);
    const entries::ListButtons buttons = entries::listButtons(lists, EntryLists::List::File);
    return EntryButtons{buttons.del, !buttons.add};
}

} // namespace quorvit::splitting
