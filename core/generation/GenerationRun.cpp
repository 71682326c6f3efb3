// SPDX-License-Identifier: GPL-2.0-or-later
#include "GenerationRun.h"

#include "BookPage.h"
#include "GenerationMessages.h"
#include "IndexRecords.h"
#include "OutputFile.h"
#include "PageBody.h"
#include "RunLock.h"
#include "SetFormat.h"
#include "SourcePage.h"
#include "WorkFolders.h"
#include "text/Cp1251.h"
#include "text/Format.h"
#include "text/Messages.h"
#include "text/SourceDecoder.h"
#include "text/SourceMessages.h"
#include "text/SourceText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace quorvit::generation {

namespace fs = std::filesystem;

namespace {

const fs::path kUploadDir = kUploadFolder;
const fs::path kTempDir = kTempFolder;
const fs::path kScratch = kGenerationScratch;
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

// keepGoing said no while the sources were read.
struct Cancelled {};

// File rows are UTF-8 native paths; messages are Windows-1251.
fs::path nativePath(const std::string &utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string displayName(const fs::path &path)
{
    const std::u8string utf8 = path.generic_u8string();
    return text::fromUtf8Lossy(std::string(utf8.begin(), utf8.end()));
}

std::string lastReason()
{
    return errno != 0 ? std::string(std::strerror(errno)) : std::string("input/output error");
}

[[noreturn]] void failWrite(const fs::path &path, const std::error_code &error)
{
    throw IoFailure{&msg::CannotWriteFile, displayName(path), error.message()};
}

// Outputs are written under a fresh name and renamed over their own when
// closed whole: never written through a link that stands under their name.
OutputFile createOutput(const fs::path &path)
{
    std::error_code ec;
    OutputFile file = OutputFile::create(path, ec);
    if (ec)
        failWrite(path, ec);
    return file;
}

void writeBytes(OutputFile &out, std::string_view bytes, const fs::path &path)
{
    std::error_code ec;
    if (!out.write(bytes, ec))
        failWrite(path, ec);
}

void closeFile(OutputFile &out, const fs::path &path)
{
    std::error_code ec;
    if (!out.close(ec))
        failWrite(path, ec);
}

// The page body goes into the scratch file as the writer produces it.
class OutputSink : public ByteSink {
  public:
    OutputSink(OutputFile &file, const fs::path &path) : m_file(file), m_path(path) {}
    void write(const char *data, std::size_t size) override
    {
        writeBytes(m_file, std::string_view(data, size), m_path);
    }

  private:
    OutputFile &m_file;
    const fs::path &m_path;
};

fs::path listPath(PhoneModel model)
{
    return kUploadDir / std::string(listFileName(model));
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

// Erases the scratch file when it goes out of scope, whatever ended the
// run; only once the run has begun to write, so that a run refused by its
// checks leaves the folder as it was.
class ScratchGuard {
  public:
    ~ScratchGuard() { erase(); }
    void arm() { m_armed = true; }
    void erase()
    {
        std::error_code ec;
        if (m_armed)
            fs::remove(kScratch, ec);
    }
    void eraseNow()
    {
        std::error_code ec;
        fs::remove(kScratch, ec);
        if (ec)
            throw IoFailure{&msg::CannotRemoveFile, displayName(kScratch), ec.message()};
    }

  private:
    bool m_armed = false;
};

// One entry as the checks found it.
struct EntryPlan {
    std::int32_t index = 0;
    std::string url;
    std::string caption;
    std::string sourceRow; // as the file list holds it
    fs::path source;
    text::Detection reading; // how the source is read
    // A book (FB2, EPUB): the page takes the first bookTextBytes of its text.
    bool book = false;
    std::uint64_t bookTextBytes = 0;
    std::optional<std::string> bookCut; // the console line when the book is longer than the page
    std::string unmappable;             // the console line about characters Windows-1251 lacks
    std::vector<std::string> warnings;  // console lines about how the book was read
};

// A page body counted without keeping it.
struct BodyCount {
    std::uint64_t size = 0;
    std::optional<std::string> refusal; // the text cannot be decoded: why
    std::string replacements = {};      // the console line about characters Windows-1251 lacks, or ""
};

// Where an entry's page body lies in the scratch file.
struct BodySpan {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

enum class Check { Ok, Refused };

class Run {
  public:
    Run(const GenerationRequest &request, Reporter &reporter)
        : m_request(request), m_reporter(reporter), m_language(request.settings.messageLanguage())
    {
    }

    Check plan(std::vector<EntryPlan> &plans);
    // The checks of one entry, as plan() makes them for each.
    Check planEntry(std::int32_t index, EntryPlan &entry);
    // The entry's page body, as Generate writes it into the scratch file.
    void writeBody(const EntryPlan &plan, ByteSink &sink);
    // Every entry's page body into the scratch file, back to back, each
    // measured again: a source that changed since the checks stops the run
    // before anything in upload/ is touched, and what is written next comes
    // from these bodies, not from the sources.
    std::vector<BodySpan> writeBodies(const std::vector<EntryPlan> &plans);
    void removeListFiles();
    void removeLeftovers();
    // One entry's files: its page file from its body, no_rec with the first,
    // and its index record.
    void writeEntry(const EntryPlan &plan, const BodySpan &body);
    void writeListFile(std::int32_t entries);
    void closeIndex();
    void closeScratch();

    // A mistake in the entries: the run stops, the entries stay for a retry.
    void dataError(const std::string &message)
    {
        m_reporter.errorBox(localized(m_language, quorvit::msg::ErrorTitle), message, BoxOwner::MainWindow);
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
    void writeTextBody(const EntryPlan &plan, ByteSink &sink);
    void writeBookBody(const EntryPlan &plan, ByteSink &sink);
    void writePage(OutputFile &page, const fs::path &pagePath, const BodySpan &body);
    fs::path indexPath() const { return kUploadDir / indexFileName(m_request.model); }
    std::vector<fs::path> outputs() const;
    std::optional<fs::path> writtenByTheRun(const fs::path &source) const;
    std::optional<std::string> fillDefault(std::string row, const std::string &pattern, std::int32_t index,
                                           const Bilingual &badPattern);
    // Whether the source is there; throws IoFailure when it is but cannot be read.
    bool sourceFound(const EntryPlan &entry) const;
    std::string pageTooLarge(const EntryPlan &entry, std::uint64_t size) const;
    std::optional<std::string> recordRefusal(const EntryPlan &entry) const;
    BodyCount bodySize(const EntryPlan &entry) const;
    void keepGoing() const
    {
        if (m_request.keepGoing && !m_request.keepGoing())
            throw Cancelled{};
    }
    std::string nulMessage(const fs::path &source, const text::TextWatch &watch) const
    {
        return localized(m_language, text::msg::NulByte,
                         {displayName(source), std::to_string(watch.line()), std::to_string(watch.column())});
    }
    std::optional<text::Detection> readingOf(const EntryPlan &entry) const;
    Check planBook(EntryPlan &entry);
    // A book is a text, never a page of its own: it always gets the HTML tags.
    PageBodyOptions bodyOptions(const std::string &caption, bool book = false) const
    {
        return {m_request.model, m_request.textToHtml || book, caption, m_request.texts.toEndOfPage};
    }

    const GenerationRequest &m_request;
    Reporter &m_reporter;
    MessageLanguage m_language;
    OutputFile m_index;   // open from the first entry to the last
    OutputFile m_scratch; // every body of the run
};

std::optional<std::string> Run::fillDefault(std::string row, const std::string &pattern, std::int32_t index,
                                            const Bilingual &badPattern)
{
    if (!row.empty())
        return row;
    const std::string number = std::to_string(index + 1);
    text::FormatResult filled = text::formatPattern(pattern, number);
    if (!filled) {
        refuse(
            msg::fill(m_language, badPattern, {number, pattern, formatErrorText(m_language, filled.error, pattern)}));
        return std::nullopt;
    }
    return std::move(*filled.text);
}

bool Run::sourceFound(const EntryPlan &entry) const
{
    if (entry.source.empty())
        return false;
    std::error_code ec;
    const fs::file_status status = fs::status(entry.source, ec);
    if (status.type() == fs::file_type::not_found)
        return false;
    if (ec)
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), ec.message()};
    // Only a regular file is read: a FIFO would hang the run and a device
    // such as /dev/zero would never end.
    if (fs::is_directory(status))
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source),
                        std::make_error_code(std::errc::is_a_directory).message()};
    if (!fs::is_regular_file(status))
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source),
                        localized(m_language, quorvit::msg::NotPlainFile)};
    errno = 0;
    std::ifstream in(entry.source, std::ios::binary);
    if (!in.is_open())
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
    return true;
}

std::string Run::pageTooLarge(const EntryPlan &entry, std::uint64_t size) const
{
    return localized(m_language, quorvit::msg::PageTooLarge,
                     {std::to_string(entry.index + 1), displayName(entry.source), std::to_string(size),
                      std::to_string(m_request.settings.maxSize)});
}

// Every name the run writes or removes.
std::vector<fs::path> Run::outputs() const
{
    std::vector<fs::path> names = {indexPath(), kUploadDir / kNoRecFile, kScratch};
    for (std::int32_t i = 0; i < m_request.lists.count(EntryLists::List::File); ++i)
        names.push_back(kUploadDir / pageFileName(i));
    for (const PhoneModel model : kModels)
        names.push_back(listPath(model));
    return names;
}

// The output that is the same file as the source (device and inode), if any:
// the run would empty or remove it before reading it.
std::optional<fs::path> Run::writtenByTheRun(const fs::path &source) const
{
    struct stat read {};
    if (::stat(source.c_str(), &read) != 0)
        return std::nullopt;
    for (const fs::path &output : outputs()) {
        struct stat written {};
        if (::lstat(output.c_str(), &written) == 0 && written.st_dev == read.st_dev && written.st_ino == read.st_ino)
            return output;
    }
    return std::nullopt;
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
    const std::size_t captionBytes = text::toUtf8(entry.caption).size();
    if (captionBytes > kMaxCounted)
        return msg::fill(m_language, msg::CaptionTooLong,
                         {number, std::to_string(captionBytes), std::to_string(kMaxCounted)});
    return std::nullopt;
}

// How the entry's source is read; nothing when it cannot be read.
std::optional<text::Detection> Run::readingOf(const EntryPlan &entry) const
{
    if (!m_request.textToHtml)
        return generation::readingOf(false, {});
    return text::resolveFileEncoding(m_request.settings.sourceEncoding, entry.source.string());
}

// The body's size, counted to its end without keeping it, so that a page
// over the limit can be told by how much. Throws IoFailure when the source
// cannot be read.
BodyCount Run::bodySize(const EntryPlan &entry) const
{
    errno = 0;
    text::SourceText text(entry.source, entry.reading.encoding, m_request.settings.replacement());
    if (!text.isOpen())
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
    const PageBodyOptions options = bodyOptions(entry.caption);
    CountingSink counter;
    PageBodyWriter writer(options, counter);
    text::TextWatch watch;
    errno = 0;
    const SourceFeed fed = feedPageBody(text, writer, m_request.textToHtml ? &watch : nullptr, m_request.keepGoing);
    if (fed == SourceFeed::Stopped)
        throw Cancelled{};
    if (fed == SourceFeed::ReadFailed)
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
    if (fed == SourceFeed::Refused)
        return {0, text::problemMessage(m_language, *text.problem(), entry.reading.encoding, entry.source.string())};
    if (fed == SourceFeed::NulByte)
        return {0, nulMessage(entry.source, watch)};
    if (auto refusal = text::replacedShareRefusal(m_language, text.replaced(), watch.length(), entry.reading.encoding,
                                                  entry.source.string()))
        return {0, std::move(refusal)};
    writer.finish();
    const std::optional<char> replacement = m_request.settings.replacement();
    return {writer.bodySize(), std::nullopt,
            replacement
                ? text::replacementsMessage(m_language, text.replacements(), *replacement, entry.source.string())
                : std::string()};
}

Check Run::plan(std::vector<EntryPlan> &plans)
{
    const std::int32_t count = m_request.lists.count(EntryLists::List::File);
    for (std::int32_t k = 0; k < count; ++k) {
        keepGoing();
        EntryPlan entry;
        if (planEntry(k, entry) == Check::Refused)
            return Check::Refused;
        plans.push_back(std::move(entry));
    }
    return Check::Ok;
}

Check Run::planEntry(std::int32_t index, EntryPlan &entry)
{
    const EntryLists &lists = m_request.lists;
    entry.index = index;
    auto url = fillDefault(lists.row(EntryLists::List::Url, entry.index), m_request.settings.defaultUrl, entry.index,
                           msg::BadDefaultUrl);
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
        dataError(localized(m_language, quorvit::msg::SourceMissing,
                            {std::to_string(entry.index + 1), displayName(entry.source)}));
        return Check::Refused;
    }
    // A book declares its own encoding; only a plain text is detected.
    const bool isBook = books::readsAsBook(entry.sourceRow, m_request.textToHtml);
    errno = 0;
    const std::optional<text::Detection> reading = isBook ? generation::readingOf(false, {}) : readingOf(entry);
    if (!reading)
        throw IoFailure{&msg::CannotReadFile, displayName(entry.source), lastReason()};
    entry.reading = *reading;
    if (!isBook && m_request.textToHtml && m_request.encodingFound)
        m_request.encodingFound(entry.sourceRow, entry.reading);
    if (const auto output = writtenByTheRun(entry.source)) {
        refuse(msg::fill(m_language, msg::SourceIsOutput,
                         {std::to_string(entry.index + 1), displayName(entry.source), displayName(*output)}));
        return Check::Refused;
    }
    if (auto refusal = recordRefusal(entry)) {
        refuse(*refusal);
        return Check::Refused;
    }
    if (isBook)
        return planBook(entry);
    const BodyCount counted = bodySize(entry);
    if (counted.refusal) {
        refuse(*counted.refusal);
        return Check::Refused;
    }
    if (counted.size > static_cast<std::uint64_t>(m_request.settings.maxSize)) {
        dataError(pageTooLarge(entry, counted.size));
        return Check::Refused;
    }
    entry.unmappable = counted.replacements;
    return Check::Ok;
}

// A book is read whole here, so that a damaged one stops the run before
// anything is written; a long one fills the page with its beginning.
Check Run::planBook(EntryPlan &entry)
{
    entry.book = true;
    const PageBodyOptions options = bodyOptions(entry.caption, true);
    const BookPagePlan plan =
        planBookPage(entry.sourceRow, options, static_cast<std::uint64_t>(m_request.settings.maxSize));
    if (plan.error) {
        refuse(msg::fill(m_language, msg::BookUnreadable,
                         {std::to_string(entry.index + 1), books::errorText(*plan.error, m_language)}));
        return Check::Refused;
    }
    entry.bookTextBytes = plan.pageTextBytes;
    if (!plan.whole())
        entry.bookCut = msg::fill(
            m_language, plan.textCounted ? msg::BookCut : msg::BookCutLonger,
            {std::to_string(entry.index + 1), std::to_string(plan.pageTextBytes), std::to_string(plan.textBytes)});
    entry.unmappable = books::unmappableText(entry.sourceRow, plan.unmappable, m_language);
    for (const books::BookWarning &warning : plan.warnings)
        entry.warnings.push_back(books::warningText(entry.sourceRow, warning, m_language));
    return Check::Ok;
}

std::vector<BodySpan> Run::writeBodies(const std::vector<EntryPlan> &plans)
{
    m_scratch = createOutput(kScratch);
    std::vector<BodySpan> bodies;
    OutputSink sink(m_scratch, kScratch);
    for (const EntryPlan &plan : plans) {
        keepGoing();
        const std::uint64_t offset = m_scratch.size();
        writeBody(plan, sink);
        const std::uint64_t size = m_scratch.size() - offset;
        if (size > static_cast<std::uint64_t>(m_request.settings.maxSize))
            throw DataFailure{pageTooLarge(plan, size)}; // the source grew since it was checked
        bodies.push_back({offset, size});
    }
    return bodies;
}

void Run::closeScratch()
{
    if (m_scratch.isOpen())
        closeFile(m_scratch, kScratch);
}

void Run::writeEntry(const EntryPlan &plan, const BodySpan &body)
{
    // Every file the entry needs is opened before its index record is written.
    const fs::path pagePath = kUploadDir / pageFileName(plan.index);
    OutputFile page = createOutput(pagePath);
    if (plan.index == 0) {
        const fs::path noRecPath = kUploadDir / kNoRecFile;
        OutputFile noRec = createOutput(noRecPath);
        writeBytes(noRec, "0", noRecPath);
        closeFile(noRec, noRecPath);
    }
    writeIndexRecord(plan);
    writePage(page, pagePath, body);
    for (const std::string &warning : plan.warnings)
        m_reporter.console(warning);
    if (!plan.unmappable.empty())
        m_reporter.console(plan.unmappable);
    if (plan.bookCut)
        m_reporter.console(*plan.bookCut);
}

void Run::writeBody(const EntryPlan &plan, ByteSink &sink)
{
    if (plan.book)
        writeBookBody(plan, sink);
    else
        writeTextBody(plan, sink);
}

void Run::writeBookBody(const EntryPlan &plan, ByteSink &sink)
{
    const PageBodyOptions options = bodyOptions(plan.caption, true);
    if (const auto error = writeBookPage(plan.sourceRow, options, plan.bookTextBytes, sink))
        throw IoFailure{&msg::CannotReadFile, displayName(plan.source), error->detail};
}

// The first entry starts the index file afresh; later ones follow it.
void Run::writeIndexRecord(const EntryPlan &plan)
{
    const std::int32_t n = plan.index;
    const fs::path path = indexPath();
    if (n == 0)
        m_index = createOutput(path);
    std::string bytes;
    if (m_request.model == PhoneModel::C350) {
        bytes.assign(lcdInPadding(m_index.size()), ' ');
        bytes += lcdInRecord(n, plan.url, captionUtf16(plan.caption));
    } else {
        bytes = lInRecord(n, plan.url, text::toUtf8(plan.caption));
        if (n == m_request.lists.count(EntryLists::List::File) - 1)
            bytes += kLInEnd;
    }
    writeBytes(m_index, bytes, path);
}

void Run::closeIndex()
{
    if (m_index.isOpen())
        closeFile(m_index, indexPath());
}

void Run::writeTextBody(const EntryPlan &plan, ByteSink &sink)
{
    errno = 0;
    text::SourceText source(plan.source, plan.reading.encoding, m_request.settings.replacement());
    if (!source.isOpen())
        throw IoFailure{&msg::CannotReadFile, displayName(plan.source), lastReason()};
    const PageBodyOptions options = bodyOptions(plan.caption); // the writer keeps a reference
    PageBodyWriter writer(options, sink);
    text::TextWatch watch;
    errno = 0;
    const SourceFeed fed = feedPageBody(source, writer, m_request.textToHtml ? &watch : nullptr, m_request.keepGoing);
    if (fed == SourceFeed::Stopped)
        throw Cancelled{};
    if (fed == SourceFeed::ReadFailed)
        throw IoFailure{&msg::CannotReadFile, displayName(plan.source), lastReason()};
    // The source changed since it was checked.
    if (fed == SourceFeed::Refused)
        throw IoFailure{
            &msg::CannotReadFile, displayName(plan.source),
            text::problemMessage(m_language, *source.problem(), plan.reading.encoding, plan.source.string())};
    if (fed == SourceFeed::NulByte)
        throw IoFailure{&msg::CannotReadFile, displayName(plan.source), nulMessage(plan.source, watch)};
    writer.finish();
}

// The page file: header, the body from the scratch file, 0xFF.
void Run::writePage(OutputFile &page, const fs::path &pagePath, const BodySpan &body)
{
    const auto header = pageHeader(static_cast<std::uint16_t>(body.size));
    writeBytes(page, std::string_view(header.data(), header.size()), pagePath);
    std::vector<char> chunk(kChunk);
    for (std::uint64_t done = 0; done < body.size;) {
        std::error_code ec;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), body.size - done));
        const std::size_t got = m_scratch.readAt(body.offset + done, chunk.data(), want, ec);
        if (ec || got == 0)
            throw IoFailure{&msg::CannotReadFile, displayName(kScratch),
                            ec ? ec.message() : std::string("input/output error")};
        writeBytes(page, std::string_view(chunk.data(), got), pagePath);
        done += got;
    }
    writeBytes(page, "\xFF", pagePath);
    closeFile(page, pagePath);
}

// The page files and no_rec are shared by every model: an older list of any
// model would name a set this run is about to overwrite. If the run stops
// half-way, an upload must find no list rather than a broken set.
void Run::removeListFiles()
{
    for (const PhoneModel model : kModels) {
        const fs::path path = listPath(model);
        std::error_code ec;
        if (!removeName(path, ec))
            throw IoFailure{&msg::CannotRemoveFile, displayName(path), ec.message()};
    }
}

// A run killed half-way leaves its files under their temporary names; the set
// lock makes sure no other run is writing them now.
void Run::removeLeftovers()
{
    const auto clear = [](const fs::path &folder, std::string_view of) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code ignored;
            if (isBesideName(name, of))
                removeName(it->path(), ignored);
        }
    };
    clear(kUploadDir, {});
    clear(kTempDir, kScratch.filename().string());
}

// Written last, and put in place only once it is whole (as every output is):
// a list exists only for a complete set.
void Run::writeListFile(std::int32_t entries)
{
    const fs::path path = listPath(m_request.model);
    std::string lines = std::string(indexFileName(m_request.model)) + "\r\n";
    lines += std::string(kNoRecFile) + "\r\n";
    for (std::int32_t i = 0; i < entries; ++i)
        lines += pageFileName(i) + "\r\n";
    OutputFile out = createOutput(path);
    writeBytes(out, lines, path);
    std::error_code ec;
    if (!out.sync(ec))
        failWrite(path, ec);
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
        // Two runs making a set at once would share upload/ and the scratch file.
        std::string lockReason;
        const auto lock = RunLock::take(kSetLockPath, kSetLockWait, {}, lockReason);
        if (!lock) {
            const MessageLanguage language = request.settings.messageLanguage();
            run.dataError(localized(
                language, quorvit::msg::SetLockFailed,
                {kSetLockPath, lockReason.empty() ? localized(language, quorvit::msg::BookLockTimeout) : lockReason}));
            return GenerationOutcome::Refused;
        }
        if (request.lists.row(EntryLists::List::File, 0).empty()) {
            report(reporter, request.texts.nothingToGenerate);
            return GenerationOutcome::NothingToGenerate;
        }

        std::vector<EntryPlan> plans;
        if (run.plan(plans) == Check::Refused)
            return GenerationOutcome::Refused;

        scratch.arm();
        run.removeLeftovers();
        const std::vector<BodySpan> bodies = run.writeBodies(plans);
        run.removeListFiles();
        std::int32_t done = 0;
        for (std::size_t k = 0; k < plans.size(); ++k) {
            run.writeEntry(plans[k], bodies[k]);
            report(reporter, request.texts.filesGenerated);
            ++done;
            if (entryDone)
                entryDone(done);
        }
        run.closeIndex();
        run.closeScratch();
        scratch.eraseNow();
        run.writeListFile(done);
        return GenerationOutcome::Done;
    } catch (const DataFailure &failure) {
        scratch.erase();
        run.dataError(failure.message);
        return GenerationOutcome::Refused;
    } catch (const IoFailure &failure) {
        scratch.erase();
        run.ioError(failure);
        return GenerationOutcome::IoError;
    } catch (const Cancelled &) {
        scratch.erase();
        return GenerationOutcome::Cancelled;
    }
}

namespace {

// Keeps a page body in memory; it never exceeds MaxSize.
class StringSink : public ByteSink {
  public:
    void write(const char *data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

} // namespace

EntryPage entryPage(const GenerationRequest &request, int index, Reporter &reporter)
{
    Run run(request, reporter);
    try {
        if (index < 0 || index >= request.lists.count(EntryLists::List::File) ||
            request.lists.row(EntryLists::List::File, index).empty()) {
            report(reporter, request.texts.nothingToGenerate);
            return {GenerationOutcome::NothingToGenerate, {}};
        }
        EntryPlan plan;
        if (run.planEntry(index, plan) == Check::Refused)
            return {GenerationOutcome::Refused, {}};
        StringSink sink;
        run.writeBody(plan, sink);
        return {GenerationOutcome::Done, std::move(sink.bytes)};
    } catch (const DataFailure &failure) {
        run.dataError(failure.message);
        return {GenerationOutcome::Refused, {}};
    } catch (const IoFailure &failure) {
        run.ioError(failure);
        return {GenerationOutcome::IoError, {}};
    } catch (const Cancelled &) {
        return {GenerationOutcome::Cancelled, {}};
    }
}

} // namespace quorvit::generation
