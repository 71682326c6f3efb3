#include "GenerationRun.h"

#include "GenerationMessages.h"
#include "IndexRecords.h"
#include "PageBody.h"
#include "settings/Messages.h"
#include "text/Cp1251.h"
#include "text/Format.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace quorvit::generation {

namespace fs = std::filesystem;

namespace {

const fs::path kUploadDir = "upload";
const fs::path kTempDir = "temp";
const fs::path kScratch = kTempDir / "p2ktemp.tmp";
constexpr std::size_t kChunk = 64 * 1024;

// An input/output failure: the run stops, the standard error box tells why.
struct IoFailure {
    const Bilingual *message;
    std::string name; // Windows-1251
    std::string reason;
};

// A mistake in the user's data found while writing (a source that grew since
// it was checked): shown as the checks show it.
struct DataFailure {
    std::string message; // Windows-1251
};

// File rows are UTF-8 native paths; messages are Windows-1251.
fs::path nativePath(const std::string &utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string displayName(const fs::path &path)
{
    const std::u8string utf8 = path.generic_u8string();
    return cp1251::fromUtf8Lossy(std::string(utf8.begin(), utf8.end()));
}

std::string lastReason()
{
    return errno != 0 ? std::string(std::strerror(errno)) : std::string("input/output error");
}

[[noreturn]] void failWrite(const fs::path &path)
{
    throw IoFailure{&msg::CannotWriteFile, displayName(path), lastReason()};
}

std::ofstream openForWriting(const fs::path &path, std::ios::openmode mode = std::ios::trunc)
{
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::out | mode);
    if (!out)
        failWrite(path);
    return out;
}

void writeBytes(std::ofstream &out, std::string_view bytes, const fs::path &path)
{
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        failWrite(path);
}

void closeFile(std::ofstream &out, const fs::path &path)
{
    errno = 0;
    out.close();
    if (!out)
        failWrite(path);
}

void makeFolder(const fs::path &path)
{
    std::error_code ec;
    fs::create_directory(path, ec);
    if (!ec && !fs::is_directory(path, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw IoFailure{&msg::CannotCreateFolder, displayName(path), ec.message()};
}

// Erases the scratch file when it goes out of scope, whatever ended the entry.
class ScratchGuard {
  public:
    ~ScratchGuard()
    {
        std::error_code ec;
        fs::remove(kScratch, ec);
    }
    void eraseNow()
    {
        std::error_code ec;
        fs::remove(kScratch, ec);
        if (ec)
            throw IoFailure{&msg::CannotRemoveFile, displayName(kScratch), ec.message()};
    }
};

// One entry as the checks found it.
struct EntryPlan {
    std::int32_t index = 0;
    std::string url;
    std::string caption;
    std::string sourceRow; // as the file list holds it
    fs::path source;
};

enum class Check { Ok, Refused };

class Run {
  public:
    Run(const GenerationRequest &request, Reporter &reporter)
        : m_request(request), m_reporter(reporter), m_language(request.settings.messageLanguage())
    {
    }

    Check plan(std::vector<EntryPlan> &plans);
    void removeListFile();
    // One entry: its index record, its page body into the scratch file, then
    // its page file.
    void writeEntry(const EntryPlan &plan);
    void writeListFile(std::int32_t entries);

    // A mistake in the entries: the run stops, the entries stay for a retry.
    void dataError(const std::string &message)
    {
        m_reporter.errorBox(text(m_language, quorvit::msg::ErrorTitle), message, BoxOwner::MainWindow);
        m_reporter.console(message);
    }
    void refuse(const std::string &message)
    {
        m_reporter.errorBox("Quorvit", message, BoxOwner::MainWindow);
        m_reporter.console(message);
    }
    void ioError(const IoFailure &failure)
    {
        const std::string message = msg::fill(m_language, *failure.message, {failure.name, failure.reason});
        standardError(m_reporter, message);
    }

  private:
    void writeIndexRecord(const EntryPlan &plan);
    std::uintmax_t writeBody(const EntryPlan &plan, std::ifstream &source, std::ofstream &scratch);
    void writePage(std::ofstream &page, const fs::path &pagePath, std::uintmax_t bodySize);
    std::optional<std::string> fillDefault(std::string row, const std::string &pattern, std::int32_t index,
                                           const Bilingual &badPattern);
    // Whether the source is there; throws IoFailure when it is but cannot be read.
    bool sourceFound(const EntryPlan &entry) const;
    std::string pageTooLarge(const EntryPlan &entry, std::uint64_t size) const;
    std::optional<std::string> recordRefusal(const EntryPlan &entry) const;
    std::uint64_t bodySize(const EntryPlan &entry) const;
    PageBodyOptions bodyOptions(const std::string &caption) const
    {
        return {m_request.model, m_request.textToHtml, caption, m_request.texts.toEndOfPage};
    }

    const GenerationRequest &m_request;
    Reporter &m_reporter;
    MessageLanguage m_language;
};

std::optional<std::string> Run::fillDefault(std::string row, const std::string &pattern, std::int32_t index,
                                            const Bilingual &badPattern)
{
    if (!row.empty())
        return row;
    const std::string number = std::to_string(index + 1);
    FormatResult filled = formatPattern(pattern, number);
    if (!filled) {
        refuse(
            msg::fill(m_language, badPattern, {number, pattern, formatErrorText(m_language, filled.error, pattern)}));
        return std::nullopt;
    }
    return std::move(*filled.text);
}

bool Run::sourceFound(const EntryPlan &entry) const
{
    std::error_code ec;
    if (entry.source.empty())
        return false;
    const fs::file_status status = fs::status(entry.source, ec);
    if (status.type() == fs::file_type::not_found)
        return false;
    if (!ec && fs::is_directory(status))
        ec = std::make_error_code(std::errc::is_a_directory);
    if (ec)
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), ec.message()};
    errno = 0;
    std::ifstream in(entry.source, std::ios::binary);
    if (!in.is_open())
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
    return true;
}

std::string Run::pageTooLarge(const EntryPlan &entry, std::uint64_t size) const
{
    return text(m_language, quorvit::msg::PageTooLarge,
                {std::to_string(entry.index + 1), displayName(entry.source), std::to_string(size),
                 std::to_string(m_request.settings.maxSize)});
}

std::optional<std::string> Run::recordRefusal(const EntryPlan &entry) const
{
    const std::string number = std::to_string(entry.index + 1);
    if (m_request.model == PhoneModel::C350) {
        const std::size_t length = lcdInRecord(entry.index, entry.url, captionUtf16(entry.caption)).size();
        if (length > kLcdSlot)
            return msg::fill(m_language, msg::RecordTooLong,
                             {number, std::to_string(length), std::to_string(kLcdSlot)});
        return std::nullopt;
    }
    if (entry.url.size() > kMaxCounted)
        return msg::fill(m_language, msg::UrlTooLong,
                         {number, std::to_string(entry.url.size()), std::to_string(kMaxCounted)});
    const std::size_t captionBytes = cp1251::toUtf8(entry.caption).size();
    if (captionBytes > kMaxCounted)
        return msg::fill(m_language, msg::CaptionTooLong,
                         {number, std::to_string(captionBytes), std::to_string(kMaxCounted)});
    return std::nullopt;
}

// The body's size, counted to its end without keeping it, so that a page
// over the limit can be told by how much. Throws IoFailure when the source
// cannot be read.
std::uint64_t Run::bodySize(const EntryPlan &entry) const
{
    errno = 0;
    std::ifstream in(entry.source, std::ios::binary);
    if (!in)
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
    const PageBodyOptions options = bodyOptions(entry.caption);
    CountingSink counter;
    PageBodyWriter writer(options, counter);
    std::vector<char> chunk(kChunk);
    while (true) {
        errno = 0;
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad())
            throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
        if (got == 0 || !writer.feed(chunk.data(), got))
            break;
    }
    writer.finish();
    return writer.bodySize();
}

Check Run::plan(std::vector<EntryPlan> &plans)
{
    const EntryLists &lists = m_request.lists;
    const std::int32_t count = lists.count(EntryLists::List::File);
    for (std::int32_t k = 0; k < count; ++k) {
        EntryPlan entry;
        entry.index = k;
        auto url = fillDefault(lists.row(EntryLists::List::Url, entry.index), m_request.settings.defaultUrl,
                               entry.index, msg::BadDefaultUrl);
        if (!url)
            return Check::Refused;
        auto caption = fillDefault(lists.row(EntryLists::List::Caption, entry.index), m_request.settings.defaultCaption,
                                   entry.index, msg::BadDefaultCaption);
        if (!caption)
            return Check::Refused;
        entry.url = std::move(*url);
        entry.caption = std::move(*caption);
        entry.sourceRow = lists.row(EntryLists::List::File, entry.index);
        entry.source = nativePath(entry.sourceRow);

        if (!sourceFound(entry)) {
            dataError(text(m_language, quorvit::msg::SourceMissing,
                           {std::to_string(entry.index + 1), displayName(entry.source)}));
            return Check::Refused;
        }
        if (auto refusal = recordRefusal(entry)) {
            refuse(*refusal);
            return Check::Refused;
        }
        const std::uint64_t size = bodySize(entry);
        if (size > static_cast<std::uint64_t>(m_request.settings.maxSize)) {
            dataError(pageTooLarge(entry, size));
            return Check::Refused;
        }
        plans.push_back(std::move(entry));
    }
    return Check::Ok;
}

void Run::writeEntry(const EntryPlan &plan)
{
    // Every file the entry needs is opened before its index record is written.
    const fs::path pagePath = kUploadDir / ("l_p" + std::to_string(plan.index));
    std::ofstream page = openForWriting(pagePath);
    if (plan.index == 0) {
        const fs::path noRecPath = kUploadDir / "no_rec";
        std::ofstream noRec = openForWriting(noRecPath);
        writeBytes(noRec, "0", noRecPath);
        closeFile(noRec, noRecPath);
    }
    std::ofstream scratch = openForWriting(kScratch);
    errno = 0;
    std::ifstream source(plan.source, std::ios::binary);
    if (!source)
        throw IoFailure{&msg::CannotReadFile, displayName(plan.source), lastReason()};

    writeIndexRecord(plan);
    const std::uintmax_t bodySize = writeBody(plan, source, scratch);
    if (bodySize > static_cast<std::uintmax_t>(m_request.settings.maxSize))
        throw DataFailure{pageTooLarge(plan, bodySize)}; // the source grew since it was checked
    writePage(page, pagePath, bodySize);
}

// The first entry starts the index file afresh; later ones are appended.
void Run::writeIndexRecord(const EntryPlan &plan)
{
    const std::int32_t n = plan.index;
    const bool c350 = m_request.model == PhoneModel::C350;
    const fs::path indexPath = kUploadDir / (c350 ? "lcd_in" : "l_in");
    std::string bytes;
    if (c350) {
        if (n != 0) {
            std::error_code ec;
            const std::uintmax_t length = fs::file_size(indexPath, ec);
            if (ec)
                throw IoFailure{&msg::CannotReadFile, displayName(indexPath), ec.message()};
            bytes.assign(lcdInPadding(length), ' ');
        }
        bytes += lcdInRecord(n, plan.url, captionUtf16(plan.caption));
    } else {
        bytes = lInRecord(n, plan.url, cp1251::toUtf8(plan.caption));
        if (n == m_request.lists.count(EntryLists::List::File) - 1)
            bytes += kLInEnd;
    }
    std::ofstream index = openForWriting(indexPath, n == 0 ? std::ios::trunc : std::ios::app);
    writeBytes(index, bytes, indexPath);
    closeFile(index, indexPath);
}

// The page body into the scratch file; returns its size.
std::uintmax_t Run::writeBody(const EntryPlan &plan, std::ifstream &source, std::ofstream &scratch)
{
    const PageBodyOptions options = bodyOptions(plan.caption); // the writer keeps a reference
    StreamSink sink(scratch);
    PageBodyWriter writer(options, sink);
    std::vector<char> chunk(kChunk);
    while (true) {
        errno = 0;
        source.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(source.gcount());
        if (source.bad())
            throw IoFailure{&msg::CannotReadFile, displayName(plan.source), lastReason()};
        if (got == 0 || !writer.feed(chunk.data(), got))
            break;
        if (!scratch)
            failWrite(kScratch);
    }
    writer.finish();
    closeFile(scratch, kScratch);

    std::error_code ec;
    const std::uintmax_t size = fs::file_size(kScratch, ec);
    if (ec)
        throw IoFailure{&msg::CannotReadFile, displayName(kScratch), ec.message()};
    return size;
}

// The page file: header, the body from the scratch file, 0xFF.
void Run::writePage(std::ofstream &page, const fs::path &pagePath, std::uintmax_t bodySize)
{
    std::ifstream body(kScratch, std::ios::binary);
    if (!body)
        throw IoFailure{&msg::CannotReadFile, displayName(kScratch), lastReason()};
    const auto header = pageHeader(static_cast<std::uint16_t>(bodySize));
    writeBytes(page, std::string_view(header.data(), header.size()), pagePath);
    std::vector<char> chunk(kChunk);
    while (body) {
        body.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(body.gcount());
        if (body.bad())
            throw IoFailure{&msg::CannotReadFile, displayName(kScratch), lastReason()};
        if (got == 0)
            break;
        writeBytes(page, std::string_view(chunk.data(), got), pagePath);
    }
    writeBytes(page, "\xFF", pagePath);
    closeFile(page, pagePath);
}

// An older list file would name a set this run is about to overwrite: if the
// run stops half-way, an upload must find no list rather than a broken set.
void Run::removeListFile()
{
    const fs::path path = kUploadDir / std::string(listFileName(m_request.model));
    std::error_code ec;
    fs::remove(path, ec);
    if (ec)
        throw IoFailure{&msg::CannotRemoveFile, displayName(path), ec.message()};
}

void Run::writeListFile(std::int32_t entries)
{
    const fs::path path = kUploadDir / std::string(listFileName(m_request.model));
    std::string lines = m_request.model == PhoneModel::C350 ? "lcd_in\r\n" : "l_in\r\n";
    lines += "no_rec\r\n";
    for (std::int32_t i = 0; i < entries; ++i)
        lines += "l_p" + std::to_string(i) + "\r\n";
    std::ofstream out = openForWriting(path);
    writeBytes(out, lines, path);
    closeFile(out, path);
}

} // namespace

GenerationOutcome generateSet(const GenerationRequest &request, Reporter &reporter,
                              const std::function<void(int entriesDone)> &entryDone)
{
    Run run(request, reporter);
    ScratchGuard scratch;
    try {
        makeFolder(kUploadDir);
        makeFolder(kTempDir);
        if (request.lists.row(EntryLists::List::File, 0).empty()) {
            report(reporter, request.texts.nothingToGenerate);
            return GenerationOutcome::NothingToGenerate;
        }

        std::vector<EntryPlan> plans;
        if (run.plan(plans) == Check::Refused)
            return GenerationOutcome::Refused;

        run.removeListFile();
        std::int32_t done = 0;
        for (const EntryPlan &plan : plans) {
            run.writeEntry(plan);
            scratch.eraseNow();
            report(reporter, request.texts.filesGenerated);
            ++done;
            if (entryDone)
                entryDone(done);
        }
        run.writeListFile(done);
        return GenerationOutcome::Done;
    } catch (const DataFailure &failure) {
        std::error_code ec;
        fs::remove(kScratch, ec);
        run.dataError(failure.message);
        return GenerationOutcome::Refused;
    } catch (const IoFailure &failure) {
        std::error_code ec;
        fs::remove(kScratch, ec);
        run.ioError(failure);
        return GenerationOutcome::IoError;
    }
}

} // namespace quorvit::generation
