#include "splitting/Split.h"

#include "Report.h"
#include "entries/EntryLists.h"
#include "entries/EntryRules.h"
#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"
#include "text/Cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace quorvit::splitting {

namespace {

constexpr std::string_view kHeadStart =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>Part ";
constexpr std::string_view kHeadEnd = "</title></head><body><a href=\"#end\">";
constexpr std::string_view kLinkEnd = "</a><br>";
constexpr std::string_view kFooter = "<a name=\"end\"></a></body></html>";
static_assert(kHeadStart.size() == 91 && kHeadEnd.size() == 36 && kLinkEnd.size() == 8 && kFooter.size() == 32);

constexpr std::string_view kBreak = "<br>";

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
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

// The converted text, read through a window of PartBytes + kCutLookahead bytes.
class Window {
public:
    Window(detail::File &file, std::size_t partBytes) : m_file(file), m_bytes(partBytes + kCutLookahead) {}

    // Tops the window up from the file; false on a read error.
    bool fill()
    {
        while (m_size < m_bytes.size() && !m_atEnd) {
            const std::size_t count = m_file.read(m_bytes.data() + m_size, m_bytes.size() - m_size);
            m_size += count;
            if (count == 0) {
                if (m_file.readFailed())
                    return false;
                m_atEnd = true;
            }
        }
        return true;
    }
    void drop(std::size_t count)
    {
        std::memmove(m_bytes.data(), m_bytes.data() + count, m_size - count);
        m_size -= count;
    }
    std::string_view view() const { return {m_bytes.data(), m_size}; }
    bool empty() const { return m_size == 0; }

private:
    detail::File &m_file;
    std::vector<char> m_bytes;
    std::size_t m_size = 0;
    bool m_atEnd = false;
};

class Splitter {
public:
    Splitter(const SplitRequest &request, Reporter &reporter, std::string base)
        : m_reporter(reporter), m_language(request.language), m_base(std::move(base)),
          m_linkText(cp1251::toUtf8(request.toEndOfPage)),
          PartBytes(std::clamp(request.partKb, kMinPartKb, kMaxPartKb) * 1024)
    {
    }

    SplitResult run()
    {
        SplitResult result;
        errno = 0;
        detail::File text(kTextTemp, "rb");
        if (!text.isOpen())
            return failed(result, msg::SplitCannotRead, kTextTemp);
        Window window(text, static_cast<std::size_t>(PartBytes));
        if (!window.fill())
            return failed(result, msg::SplitCannotRead, kTextTemp);

        DirectoryNumber = 1;
        DoneBytes = 0;
        do {
            const std::string directory = "temp/" + m_base + "/" + std::to_string(DirectoryNumber);
            if (auto reason = makeDirectory(directory))
                return failed(result, msg::SplitCannotCreateDirectory, directory, *reason);
            result.directories = DirectoryNumber;
            PartNumber = 1;
            do {
                CutLength = cutLength(window.view(), static_cast<std::size_t>(PartBytes));
                const std::string part = directory + "/part" + std::to_string(PartNumber) + ".htm";
                if (!writePart(part, window.view().substr(0, CutLength)))
                    return failed(result, m_failure, part);
                if (DirectoryNumber == 1)
                    result.firstDirectory.push_back(part);
                ++result.parts;
                window.drop(CutLength);
                DoneBytes += static_cast<std::int64_t>(CutLength);
                if (!window.fill())
                    return failed(result, msg::SplitCannotRead, kTextTemp);
                ++PartNumber;
            } while (PartNumber <= kPartsPerDirectory && !window.empty());
            if (DirectoryNumber == 1)
                result.firstDirectoryDone = true;
            ++DirectoryNumber;
        } while (!window.empty());

        text.close();
        std::error_code ignored;
        std::filesystem::remove(kTextTemp, ignored);
        return result;
    }

private:
    bool writePart(const std::string &path, std::string_view body)
    {
        errno = 0;
        detail::File file(path, "wb");
        if (!file.isOpen()) {
            m_failure = &msg::SplitCannotCreateFile;
            return false;
        }
        m_failure = &msg::SplitCannotWrite;
        // One write per part file: the file system's cost is per call.
        m_part.clear();
        m_part.append(kHeadStart).append(std::to_string(PartNumber)).append(kHeadEnd).append(m_linkText).append(kLinkEnd);
        m_part.append(body).append(kFooter);
        return file.write(m_part.data(), m_part.size()) && file.close();
    }

    SplitResult &failed(SplitResult &result, const Bilingual &prefix, const std::string &path,
                        std::optional<std::string> reason = std::nullopt)
    {
        standardError(m_reporter, detail::ioMessage(m_language, prefix, path, reason ? *reason : detail::lastReason()),
                      BoxOwner::Dialog);
        result.status = SplitStatus::Failed;
        return result;
    }
    SplitResult &failed(SplitResult &result, const Bilingual *prefix, const std::string &path)
    {
        return failed(result, *prefix, path);
    }

    Reporter &m_reporter;
    MessageLanguage m_language;
    std::string m_base;
    std::string m_linkText; // ToEndOfPage in UTF-8
    const Bilingual *m_failure = &msg::SplitCannotWrite;
    std::string m_part; // the part file being written

    // The split state; 64-bit where a long source would overflow 32 bits.
    std::int32_t PartBytes;
    std::int32_t PartNumber = 0;
    std::int64_t DirectoryNumber = 0;
    std::int64_t DoneBytes = 0;
    std::size_t CutLength = 0;
};

} // namespace

std::string FindFileName(std::string_view fileName)
{
    if (const auto slash = fileName.rfind('/'); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    return std::string(fileName.substr(0, fileName.find('.')));
}

std::size_t cutLength(std::string_view rest, std::size_t partBytes)
{
    if (rest.size() <= partBytes)
        return rest.size();
    const std::string_view window = rest.substr(0, partBytes);
    if (const auto lineFeed = window.rfind('\n'); lineFeed != std::string_view::npos)
        return lineFeed + 1;
    if (const auto blank = window.rfind(' '); blank != std::string_view::npos)
        return blank + 1;
    // Neither: cut at partBytes, but not through a character or a break.
    std::size_t cut = partBytes;
    for (int step = 0; step < 3 && cut > 0 && isContinuation(rest[cut]); ++step)
        --cut;
    for (std::size_t back = 1; back < kBreak.size() && back <= cut; ++back) {
        if (rest.substr(cut - back, kBreak.size()) == kBreak) {
            cut -= back;
            break;
        }
    }
    return cut > 0 ? cut : partBytes;
}

SplitResult split(const SplitRequest &request, Reporter &reporter)
{
    const std::string base = FindFileName(request.fileName);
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
    result.status = make_text_temp(request.fileName, reporter, request.language);
    if (result.status != SplitStatus::Done)
        return result;
    return Splitter(request, reporter, base).run();
}

EntryButtons enterParts(EntryLists &lists, const std::vector<std::string> &parts)
{
    entries::addChosenFiles(lists, parts);
    const entries::ListButtons buttons = entries::listButtons(lists, EntryLists::List::File);
    return EntryButtons{buttons.del, !buttons.add};
}

} // namespace quorvit::splitting
