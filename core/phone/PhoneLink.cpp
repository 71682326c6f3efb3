// SPDX-License-Identifier: GPL-2.0-or-later
#include "phone/PhoneLink.h"

#include "generation/IndexRecords.h"
#include "generation/PageBody.h"
#include "generation/SetFormat.h"
#include "phone/PhoneMessages.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quorvit::phone {

namespace {

// The removal list: every file a set of any model can hold.
using generation::kRemovalList;

using Fill = std::pair<std::string_view, std::string>;

// A list names at most a few dozen files; anything much larger is no list.
constexpr std::size_t kMaxListSize = 64 * 1024;

// Fills {placeholders} in one pass, so that a filled-in value is never read
// as a placeholder itself.
std::string fill(const std::string &pattern, std::initializer_list<Fill> values)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        bool replaced = false;
        if (pattern[i] == '{') {
            for (const auto &[key, value] : values) {
                if (pattern.compare(i, key.size(), key) == 0) {
                    out += value;
                    i += key.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += pattern[i++];
    }
    return out;
}

// A display form of a local path, in the core's code page.
std::string shown(const std::filesystem::path &path)
{
    return w1251(path.generic_string());
}

// Reads at most limit + 1 bytes, so that a huge file costs nothing to refuse.
// A link is never followed: the set is the files of the folder itself.
enum class ReadResult { Ok, Missing, Link, NotPlainFile, Unreadable, TooLarge };

ReadResult readSmallFile(const std::filesystem::path &path, std::size_t limit, std::vector<unsigned char> &bytes)
{
    bytes.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    if (S_ISLNK(st.st_mode))
        return ReadResult::Link;
    if (!S_ISREG(st.st_mode))
        return ReadResult::NotPlainFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ELOOP ? ReadResult::Link : ReadResult::Unreadable;
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &st) != 0)
        result = ReadResult::Unreadable;
    else if (!S_ISREG(st.st_mode))
        result = ReadResult::NotPlainFile;
    bytes.resize(limit + 1);
    std::size_t got = 0;
    while (result == ReadResult::Ok && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = ReadResult::Unreadable;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (result == ReadResult::Ok && got > limit)
        result = ReadResult::TooLarge;
    return result;
}

// The entry number of a page file's name.
std::optional<std::int32_t> pageNumber(std::string_view name)
{
    const std::size_t digits = generation::kPagePrefix.size();
    if (!name.starts_with(generation::kPagePrefix) || name.size() <= digits || name.size() > digits + 9 ||
        (name[digits] == '0' && name.size() > digits + 1))
        return std::nullopt;
    std::int32_t number = 0;
    for (const char c : name.substr(digits)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool isIndexName(std::string_view name)
{
    return name == generation::indexFileName(PhoneModel::C350) || name == generation::indexFileName(PhoneModel::C550);
}

std::string numberList(std::vector<std::int32_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    std::string out;
    for (const std::int32_t n : numbers)
        out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out.empty() ? "-" : out;
}

class BusyGuard {
  public:
    explicit BusyGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

  private:
    bool &m_flag;
};

// The box lets the event loop run: the program may have been stopped by the
// time it returns, and then says nothing more.
void phoneError(Reporter &reporter, MessageLanguage language, const Bilingual &box, const Bilingual &line,
                const std::atomic<bool> &stopped)
{
    reporter.errorBox(std::string(msg::PhoneErrorTitle), localized(language, box), BoxOwner::None);
    if (!stopped)
        reporter.console(localized(language, line));
}

std::string freeMemoryLine(MessageLanguage language, std::int32_t freeSpace)
{
    return localized(language, msg::FreeMemoryPrefix) + kilobytes(freeSpace) + localized(language, msg::KbSuffix);
}

} // namespace

std::int64_t PhoneLink::setSize(const std::vector<SetFile> &set)
{
    std::int64_t size = 0;
    for (const SetFile &file : set)
        size += file.size;
    return size;
}

std::string kilobytes(std::int32_t bytes)
{
    return std::to_string(bytes / 1024);
}

std::vector<std::string> splitListLines(const std::string &content)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        std::size_t end = content.find('\n', begin);
        const bool lastWithoutEnd = end == std::string::npos;
        if (lastWithoutEnd)
            end = content.size();
        std::size_t stop = end;
        if (!lastWithoutEnd && stop > begin && content[stop - 1] == '\r')
            --stop;
        lines.push_back(content.substr(begin, stop - begin));
        begin = end + 1;
    }
    return lines;
}

bool isBareFileName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

PhoneLink::PhoneLink(PhoneLibrary *library, std::string libraryProblem)
    : m_library(library), m_libraryProblem(std::move(libraryProblem))
{
}

std::int32_t PhoneLink::status()
{
    return m_library ? m_library->getStatus() : 0;
}

void PhoneLink::noteLibraryProblem(MessageLanguage language, Reporter &reporter)
{
    if (m_library || m_libraryProblemShown)
        return;
    m_libraryProblemShown = true;
    const std::string why = m_libraryProblem.empty() ? std::string("libp2kapi.so") : m_libraryProblem;
    reporter.console(localized(language, msg::LibraryMissing) + w1251(why));
}

void PhoneLink::start()
{
    m_statusChanged = true;
    if (m_library)
        m_library->init(0);
}

PhoneTick PhoneLink::poll(MessageLanguage language, Reporter &reporter)
{
    noteLibraryProblem(language, reporter);
    PhoneTick tick;
    if (status() != m_lastStatus)
        m_statusChanged = true;
    if (status() == 1) {
        m_freeSpace = m_library->volumeInfo(m_volumeInfo.data());
        const std::string kb = kilobytes(m_freeSpace);
        tick.statusLine = localized(language, msg::ConnectedStatusPrefix) + kb + localized(language, msg::KbSuffix);
        if (m_statusChanged) {
            reporter.console(localized(language, msg::ConnectOk));
            reporter.console(freeMemoryLine(language, m_freeSpace));
            m_statusChanged = false;
        }
        tick.buttonsEnabled = true;
    } else {
        m_knownOnPhone.clear();
        if (m_statusChanged)
            reporter.console(localized(language, msg::NotConnected));
        m_statusChanged = false;
        tick.buttonsEnabled = false;
        tick.statusLine = localized(language, msg::NotConnected);
    }
    m_lastStatus = status();
    return tick;
}

bool PhoneLink::removeSet(PhoneModel model, MessageLanguage language, Reporter &reporter)
{
    // A message box lets the event loop run; the library keeps one current
    // file, so a second action must not start inside this one.
    if (m_busy || m_stopped)
        return false;
    BusyGuard guard(m_busy);
    noteLibraryProblem(language, reporter);
    m_phonePathPrefix = std::string(generation::phonePathPrefix(model));
    if (status() != 1) {
        phoneError(reporter, language, msg::PhoneInitError, msg::PhoneInitError, m_stopped);
        return false;
    }
    const RemovalCounts counts = removeFiles(language, reporter, Removal::AllButPagesOfAKeptIndex);
    m_removalFailures = counts.failed;
    if (!m_stopped)
        report(reporter,
               fill(localized(language, counts.notKnown.empty() ? msg::RemovalSummary : msg::RemovalSummaryNotKnown),
                    {{"{removed}", std::to_string(counts.removed)},
                     {"{absent}", std::to_string(counts.absent)},
                     {"{unknown}", std::to_string(counts.notKnown.size())},
                     {"{failures}", std::to_string(counts.failed)}}));
    return true;
}

PhoneLink::RemovalCounts PhoneLink::removeFiles(MessageLanguage language, Reporter &reporter, Removal how)
{
    RemovalCounts counts;
    if (status() != 1)
        return counts;
    std::string notOnPhone, notKnown;
    for (const char *name : kRemovalList) {
        if (m_stopped)
            return counts;
        const std::string path = m_phonePathPrefix + name;
        // An index the phone would not delete still names the pages: they stay.
        if (!counts.indexKept.empty() && (how == Removal::UntilAnIndexStays || pageNumber(name)))
            break;
        const std::int32_t result = m_library->deleteFile(path.c_str());
        if (result == 0 || result == kNoSuchFile)
            m_knownOnPhone[path] = 0;
        else
            m_knownOnPhone.erase(path);
        if (result == 0) {
            ++counts.removed;
            reporter.console(localized(language, msg::DeletedPrefix) + path + localized(language, msg::DeletedSuffix));
        } else if (result == kNoSuchFile) {
            ++counts.absent;
            notOnPhone += (notOnPhone.empty() ? "" : ", ") + path;
        } else if (result == kNotKnownIfThere) {
            counts.notKnown.push_back(path);
            notKnown += (notKnown.empty() ? "" : ", ") + path;
        } else {
            ++counts.failed;
            reporter.console(localized(language, msg::DeleteErrorPrefix) + path +
                             localized(language, msg::DeleteErrorSuffix));
            if (isIndexName(name) && counts.indexKept.empty())
                counts.indexKept = path;
        }
    }
    // Names the phone does not hold are no failure: one line for them all.
    if (!notOnPhone.empty())
        reporter.console(localized(language, msg::NotOnPhone) + notOnPhone);
    if (!notKnown.empty())
        reporter.console(localized(language, msg::NotKnownOnPhone) + notKnown);
    if (!counts.indexKept.empty() && how == Removal::AllButPagesOfAKeptIndex)
        reporter.console(localized(language, msg::PagesKept, {counts.indexKept}));
    return counts;
}

bool PhoneLink::upload(PhoneModel model, MessageLanguage language, Reporter &reporter,
                       const UploadProgressCallback &progress)
{
    if (m_busy || m_stopped)
        return false;
    BusyGuard guard(m_busy);
    noteLibraryProblem(language, reporter);
    if (status() != 1) {
        phoneError(reporter, language, msg::PhoneInitError, msg::PhoneInitError, m_stopped);
        return false;
    }
    m_phonePathPrefix = std::string(generation::phonePathPrefix(model));

    // Everything is checked before the old set is removed, so that a bad set
    // never leaves the phone empty.
    const auto set = checkedSet(model, language, reporter);
    if (!set)
        return false;
    const Fit fit = setFits(*set, language, reporter);
    if (fit == Fit::No)
        return false;

    const RemovalCounts removal = removeFiles(language, reporter, Removal::UntilAnIndexStays);
    if (m_stopped)
        return false;
    // The old index may name pages this upload would rewrite, and a later
    // failure would leave it naming a page that is gone or cut.
    if (!removal.indexKept.empty()) {
        report(reporter, fill(localized(language, msg::UploadStoppedIndexKept), {{"{index}", removal.indexKept}}));
        return false;
    }
    // Refused without a word on whether it is there: most likely it is not,
    // and stopping here would leave such a phone without any upload.
    const std::string ownIndex = m_phonePathPrefix + std::string(generation::indexFileName(model));
    std::optional<std::string> oldIndex;
    if (std::find(removal.notKnown.begin(), removal.notKnown.end(), ownIndex) != removal.notKnown.end())
        oldIndex = ownIndex;
    // What the old set held was not known: the free space is known now.
    if (fit == Fit::AfterRemoval && !fitsAfterRemoval(*set, language, reporter))
        return false;
    m_writtenThisRun.clear();
    std::size_t uploaded = 0;
    std::int64_t bytes = 0;
    std::size_t tried = 0;
    std::optional<std::string> failed;
    for (std::size_t i = 0; i < set->size(); ++i) {
        const SetFile &file = (*set)[i];
        if (m_stopped)
            return false;
        if (progress && !progress(UploadProgress{i, set->size(), file.name})) {
            std::string line =
                fill(localized(language, msg::UploadCancelled), {{"{files}", std::to_string(uploaded)},
                                                                 {"{bytes}", std::to_string(bytes)},
                                                                 {"{left}", std::to_string(set->size() - i)}});
            if (oldIndex)
                line += fill(localized(language, msg::OldIndexMayStay), {{"{index}", *oldIndex}});
            report(reporter, line);
            return false;
        }
        ++tried;
        if (uploadFile(m_uploadDirectory, file.name, language, reporter) != UploadOutcome::Uploaded) {
            // Nothing after a failure: the index must never name a page
            // that is not whole.
            failed = file.name;
            break;
        }
        ++uploaded;
        bytes += file.size;
    }
    if (m_stopped)
        return false;
    if (failed)
        takeBackWrittenFiles(*failed, oldIndex, language, reporter);
    if (progress)
        progress(UploadProgress{tried, set->size(), {}});
    if (failed)
        return false;
    report(reporter, fill(localized(language, msg::UploadSummary), {{"{files}", std::to_string(uploaded)},
                                                                    {"{bytes}", std::to_string(bytes)},
                                                                    {"{failures}", std::to_string(0)}}));
    return true;
}

void PhoneLink::takeBackWrittenFiles(const std::string &failedFile, const std::optional<std::string> &oldIndex,
                                     MessageLanguage language, Reporter &reporter)
{
    const bool answers = status() == 1;
    std::vector<std::int32_t> results(m_writtenThisRun.size(), -1);
    // The index went last, so it is taken back first.
    for (std::size_t i = m_writtenThisRun.size(); answers && i-- > 0;) {
        if (m_stopped)
            return;
        results[i] = m_library->deleteFile(m_writtenThisRun[i].path.c_str());
    }
    std::string removed, left;
    const auto add = [](std::string &list, const std::string &path) { list += (list.empty() ? "" : ", ") + path; };
    for (std::size_t i = 0; i < m_writtenThisRun.size(); ++i) {
        const WrittenFile &file = m_writtenThisRun[i];
        if (results[i] == 0 || results[i] == kNoSuchFile) {
            m_knownOnPhone[file.path] = 0;
            if (results[i] == 0)
                add(removed, file.path);
            continue;
        }
        m_knownOnPhone.erase(file.path);
        // A name whose create failed may be something this upload never wrote.
        if (file.created)
            add(left, file.path);
    }
    m_writtenThisRun.clear();
    std::string line = fill(localized(language, msg::UploadFailed), {{"{name}", failedFile}});
    if (!removed.empty())
        line += fill(localized(language, msg::WrittenRemoved), {{"{paths}", removed}});
    if (left.empty())
        line += localized(language, msg::NothingWrittenLeft);
    else if (!oldIndex)
        line += fill(localized(language, answers ? msg::WrittenLeft : msg::WrittenLeftNoPhone), {{"{paths}", left}});
    else
        line += fill(localized(language, answers ? msg::WrittenLeftMaybeNamed : msg::WrittenLeftMaybeNamedNoPhone),
                     {{"{paths}", left}});
    if (oldIndex)
        line += fill(localized(language, msg::OldIndexMayStay), {{"{index}", *oldIndex}});
    report(reporter, line);
}

std::optional<std::vector<PhoneLink::SetFile>> PhoneLink::checkedSet(PhoneModel model, MessageLanguage language,
                                                                     Reporter &reporter)
{
    const std::filesystem::path listFile = m_uploadDirectory / generation::listFileName(model);
    const std::string listShown = shown(listFile);
    auto refuse = [&](const Bilingual &message, std::initializer_list<Fill> values) {
        const std::string whole = fill(localized(language, message), values) + localized(language, msg::NothingChanged);
        standardError(reporter, whole, BoxOwner::MainWindow);
        if (!m_stopped)
            reporter.console(whole);
    };

    std::vector<unsigned char> bytes;
    switch (readSmallFile(listFile, kMaxListSize, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing:
        reporter.errorBox(localized(language, quorvit::msg::ErrorTitle),
                          localized(language, quorvit::msg::ListMissing, {listShown}), BoxOwner::MainWindow);
        return std::nullopt;
    default: refuse(msg::ListUnreadable, {{"{list}", listShown}}); return std::nullopt;
    }
    // A list whose write failed is empty: uploading it would only empty the phone.
    if (bytes.empty()) {
        refuse(msg::ListEmpty, {{"{list}", listShown}});
        return std::nullopt;
    }

    const std::vector<std::string> lines = splitListLines(std::string(bytes.begin(), bytes.end()));
    const std::string indexName(generation::indexFileName(model));
    std::vector<SetFile> pages, others, indexes;
    std::vector<std::int32_t> pageNumbers;
    std::optional<std::vector<std::int32_t>> indexed;
    std::optional<std::size_t> indexLine;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &name = lines[i];
        const std::initializer_list<Fill> values = {
            {"{list}", listShown}, {"{line}", std::to_string(i + 1)}, {"{name}", name}};
        if (name.empty()) {
            refuse(msg::LineEmpty, values);
            return std::nullopt;
        }
        if (!isBareFileName(name)) {
            refuse(msg::LineBadName, values);
            return std::nullopt;
        }
        switch (readSmallFile(m_uploadDirectory / name, kMaxFileSize, bytes)) {
        case ReadResult::Ok: break;
        case ReadResult::Missing: refuse(msg::LineMissing, values); return std::nullopt;
        case ReadResult::Link: refuse(msg::LineIsLink, values); return std::nullopt;
        case ReadResult::NotPlainFile: refuse(msg::LineNotPlainFile, values); return std::nullopt;
        case ReadResult::Unreadable: refuse(msg::LineUnreadable, values); return std::nullopt;
        case ReadResult::TooLarge: refuse(msg::LineTooLarge, values); return std::nullopt;
        }
        const std::string_view content(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        const SetFile file{name, static_cast<std::int64_t>(bytes.size())};
        if (const auto number = pageNumber(name)) {
            if (!generation::isWholePage(content)) {
                refuse(msg::PageNotWhole, values);
                return std::nullopt;
            }
            pageNumbers.push_back(*number);
            pages.push_back(file);
        } else if (isIndexName(name)) {
            if (name == indexName) {
                indexed =
                    model == PhoneModel::C350 ? generation::lcdInEntries(content) : generation::lInEntries(content);
                if (!indexed) {
                    refuse(msg::IndexNotWhole, values);
                    return std::nullopt;
                }
                indexLine = i;
            }
            indexes.push_back(file);
        } else {
            others.push_back(file);
        }
    }

    // The index must name exactly the pages that go with it.
    if (!pageNumbers.empty() && !indexed) {
        refuse(msg::NoIndex, {{"{list}", listShown}, {"{name}", indexName}});
        return std::nullopt;
    }
    if (indexed) {
        std::vector<std::int32_t> listed = pageNumbers;
        std::vector<std::int32_t> named = *indexed;
        std::sort(listed.begin(), listed.end());
        std::sort(named.begin(), named.end());
        if (listed != named) {
            refuse(msg::IndexMismatch, {{"{list}", listShown},
                                        {"{line}", std::to_string(*indexLine + 1)},
                                        {"{name}", indexName},
                                        {"{indexed}", numberList(named)},
                                        {"{pages}", numberList(listed)}});
            return std::nullopt;
        }
    }

    // Pages first and the index last: a stopped upload never leaves an index
    // that names pages the phone lacks.
    std::vector<SetFile> set = std::move(pages);
    set.insert(set.end(), others.begin(), others.end());
    set.insert(set.end(), indexes.begin(), indexes.end());
    return set;
}

PhoneLink::Fit PhoneLink::setFits(const std::vector<SetFile> &set, MessageLanguage language, Reporter &reporter)
{
    const std::int64_t needed = setSize(set);
    // The library tells no file's size: what the removal frees is known only
    // for the files this program put there or found missing.
    std::int64_t freed = 0;
    bool allKnown = true;
    for (const char *name : kRemovalList) {
        const auto known = m_knownOnPhone.find(m_phonePathPrefix + name);
        if (known == m_knownOnPhone.end())
            allKnown = false;
        else
            freed += known->second;
    }
    m_freeSpace = m_library->volumeInfo(m_volumeInfo.data());
    const std::int64_t available = std::int64_t{m_freeSpace} + freed;
    if (needed <= available)
        return Fit::Yes;
    // Whether an old set is there, and how large, only the removal tells.
    if (!allKnown)
        return Fit::AfterRemoval;
    const std::string message = fill(localized(language, msg::SetTooLarge),
                                     {{"{needed}", std::to_string(needed)}, {"{free}", std::to_string(available)}}) +
                                localized(language, msg::NothingChanged);
    standardError(reporter, message, BoxOwner::MainWindow);
    if (!m_stopped)
        reporter.console(message);
    return Fit::No;
}

bool PhoneLink::fitsAfterRemoval(const std::vector<SetFile> &set, MessageLanguage language, Reporter &reporter)
{
    // A phone gone meanwhile is the first file's to report.
    if (status() != 1)
        return true;
    const std::int64_t needed = setSize(set);
    m_freeSpace = m_library->volumeInfo(m_volumeInfo.data());
    if (needed <= m_freeSpace)
        return true;
    const std::string message = fill(localized(language, msg::SetTooLargeAfterRemoval),
                                     {{"{needed}", std::to_string(needed)}, {"{free}", std::to_string(m_freeSpace)}});
    standardError(reporter, message, BoxOwner::MainWindow);
    if (!m_stopped)
        reporter.console(message);
    return false;
}

PhoneLink::UploadOutcome PhoneLink::uploadFile(const std::filesystem::path &directory, const std::string &fileName,
                                               MessageLanguage language, Reporter &reporter)
{
    if (status() != 1) {
        phoneError(reporter, language, msg::ConnectBox, msg::ConnectLine, m_stopped);
        return UploadOutcome::Failed;
    }
    const std::filesystem::path local = directory / fileName;
    if (!readUploadFile(local)) {
        standardError(reporter, fill(localized(language, msg::UploadReadError), {{"{path}", shown(local)}}),
                      BoxOwner::MainWindow);
        return UploadOutcome::ReadFailed;
    }

    m_freeSpace = m_library->volumeInfo(m_volumeInfo.data());
    reporter.console(freeMemoryLine(language, m_freeSpace));
    // The file must fit into the free space as reported, with nothing to spare
    // assumed beyond it.
    const auto size = static_cast<std::int32_t>(m_uploadBuffer.size());
    if (size > m_freeSpace) {
        phoneError(reporter, language, msg::NoSpace, msg::NoSpace, m_stopped);
        return UploadOutcome::Failed;
    }

    const std::string phonePath = m_phonePathPrefix + fileName;
    m_knownOnPhone.erase(phonePath);
    // Even a failed create may have left a file behind.
    m_writtenThisRun.push_back({phonePath, false});
    if (m_library->createFile(phonePath.c_str(), 0) == -1) {
        phoneError(reporter, language, msg::CreateError, msg::CreateError, m_stopped);
        // The library keeps the file of the last create current.
        m_library->closeFile();
        return UploadOutcome::Failed;
    }
    m_writtenThisRun.back().created = true;
    if (m_library->writeFile(m_uploadBuffer.data(), static_cast<std::uint32_t>(size)) != 0) {
        reporter.console(localized(language, msg::WriteErrorPrefix) + fileName);
        m_library->closeFile();
        return UploadOutcome::Failed;
    }
    // Whole only once the phone has taken the close.
    if (m_library->closeFile() != 0) {
        reporter.console(localized(language, msg::CloseErrorPrefix) + fileName);
        return UploadOutcome::Failed;
    }
    reporter.console(localized(language, msg::UploadedPrefix) + fileName + localized(language, msg::UploadedSuffix));
    m_knownOnPhone[phonePath] = size;
    return UploadOutcome::Uploaded;
}

bool PhoneLink::readUploadFile(const std::filesystem::path &path)
{
    const bool ok = readSmallFile(path, static_cast<std::size_t>(kMaxFileSize), m_uploadBuffer) == ReadResult::Ok;
    if (!ok)
        m_uploadBuffer.clear();
    return ok;
}

} // namespace quorvit::phone
