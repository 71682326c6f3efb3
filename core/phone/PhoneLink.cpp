#include "phone/PhoneLink.h"

#include "phone/PhoneMessages.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

namespace quorvit::phone {

namespace {

// The removal list: every file a set of any model can hold.
constexpr std::array<const char *, 13> kRemovalList = {"l_p0", "l_p1", "l_p2", "l_p3",   "l_p4", "l_p5",  "l_p6",
                                                       "l_p7", "l_p8", "l_p9", "lcd_in", "l_in", "no_rec"};

using Fill = std::pair<std::string_view, std::string>;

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
enum class ReadResult { Ok, Missing, NotPlainFile, Unreadable, TooLarge };

ReadResult readSmallFile(const std::filesystem::path &path, std::size_t limit, std::vector<unsigned char> &bytes)
{
    bytes.clear();
    std::error_code ec;
    const auto state = std::filesystem::status(path, ec);
    if (state.type() == std::filesystem::file_type::not_found)
        return ReadResult::Missing;
    if (ec)
        return ReadResult::Unreadable;
    if (state.type() != std::filesystem::file_type::regular)
        return ReadResult::NotPlainFile;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Unreadable;
    bytes.resize(limit + 1);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        return ReadResult::Unreadable;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit)
        return ReadResult::TooLarge;
    return ReadResult::Ok;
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

void phoneError(Reporter &reporter, MessageLanguage language, const Bilingual &box, const Bilingual &line)
{
    reporter.errorBox(std::string(msg::PhoneErrorTitle), text(language, box), BoxOwner::None);
    reporter.console(text(language, line));
}

std::string freeMemoryLine(MessageLanguage language, std::int32_t freeSpace)
{
    return text(language, msg::FreeMemoryPrefix) + kilobytes(freeSpace) + text(language, msg::KbSuffix);
}

} // namespace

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
    reporter.console(text(language, msg::LibraryMissing) + w1251(why));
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
        tick.statusLine = text(language, msg::ConnectedStatusPrefix) + kb + text(language, msg::KbSuffix);
        if (m_statusChanged) {
            reporter.console(text(language, msg::ConnectOk));
            reporter.console(freeMemoryLine(language, m_freeSpace));
            m_statusChanged = false;
        }
        tick.buttonsEnabled = true;
    } else {
        if (m_statusChanged)
            reporter.console(text(language, msg::NotConnected));
        m_statusChanged = false;
        tick.buttonsEnabled = false;
        tick.statusLine = text(language, msg::NotConnected);
    }
    m_lastStatus = status();
    return tick;
}

bool PhoneLink::removeSet(PhoneModel model, MessageLanguage language, Reporter &reporter)
{
    // A message box lets the event loop run; the library keeps one current
    // file, so a second action must not start inside this one.
    if (m_busy)
        return false;
    BusyGuard guard(m_busy);
    noteLibraryProblem(language, reporter);
    m_phonePathPrefix = std::string(quorvit::phonePathPrefix(model));
    if (status() != 1) {
        phoneError(reporter, language, msg::PhoneInitError, msg::PhoneInitError);
        return false;
    }
    removeFiles(language, reporter);
    return true;
}

void PhoneLink::removeFiles(MessageLanguage language, Reporter &reporter)
{
    if (status() != 1)
        return;
    for (const char *name : kRemovalList) {
        const std::string path = m_phonePathPrefix + name;
        if (m_library->deleteFile(path.c_str()) == 0)
            reporter.console(text(language, msg::DeletedPrefix) + path + text(language, msg::DeletedSuffix));
        else
            reporter.console(text(language, msg::DeleteErrorPrefix) + path + text(language, msg::DeleteErrorSuffix));
    }
}

bool PhoneLink::upload(PhoneModel model, MessageLanguage language, Reporter &reporter)
{
    if (m_busy)
        return false;
    BusyGuard guard(m_busy);
    noteLibraryProblem(language, reporter);
    if (status() != 1) {
        phoneError(reporter, language, msg::PhoneInitError, msg::PhoneInitError);
        return false;
    }
    m_phonePathPrefix = std::string(quorvit::phonePathPrefix(model));

    // Every line is checked before the old set is removed, so that a bad set
    // never leaves the phone empty.
    const auto lines = checkedList(m_uploadDirectory / listFileName(model), language, reporter);
    if (!lines)
        return false;

    removeFiles(language, reporter);
    bool allUploaded = true;
    for (const std::string &line : *lines) {
        const UploadOutcome outcome = uploadFile(m_uploadDirectory, line, language, reporter);
        if (outcome != UploadOutcome::Uploaded)
            allUploaded = false;
        if (outcome == UploadOutcome::ReadFailed)
            break;
    }
    return allUploaded;
}

std::optional<std::vector<std::string>> PhoneLink::checkedList(const std::filesystem::path &listFile,
                                                               MessageLanguage language, Reporter &reporter)
{
    const std::string listShown = shown(listFile);
    auto refuse = [&](const Bilingual &message, std::initializer_list<Fill> values) {
        const std::string whole = fill(text(language, message), values) + text(language, msg::NothingChanged);
        standardError(reporter, whole, BoxOwner::MainWindow);
        reporter.console(whole);
    };

    std::error_code ec;
    const auto listState = std::filesystem::status(listFile, ec);
    if (listState.type() == std::filesystem::file_type::not_found) {
        reporter.errorBox(text(language, quorvit::msg::ErrorTitle),
                          text(language, quorvit::msg::ListMissing, {listShown}), BoxOwner::MainWindow);
        return std::nullopt;
    }
    std::string content;
    bool readable = !ec && listState.type() == std::filesystem::file_type::regular;
    if (readable) {
        std::ifstream in(listFile, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        readable = in.is_open() && !in.bad();
    }
    if (!readable) {
        refuse(msg::ListUnreadable, {{"{list}", listShown}});
        return std::nullopt;
    }

    std::vector<std::string> lines = splitListLines(content);
    std::vector<unsigned char> bytes;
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
        case ReadResult::NotPlainFile: refuse(msg::LineNotPlainFile, values); return std::nullopt;
        case ReadResult::Unreadable: refuse(msg::LineUnreadable, values); return std::nullopt;
        case ReadResult::TooLarge: refuse(msg::LineTooLarge, values); return std::nullopt;
        }
    }
    return lines;
}

PhoneLink::UploadOutcome PhoneLink::uploadFile(const std::filesystem::path &directory, const std::string &fileName,
                                                 MessageLanguage language, Reporter &reporter)
{
    if (status() != 1) {
        phoneError(reporter, language, msg::ConnectBox, msg::ConnectLine);
        return UploadOutcome::Failed;
    }
    const std::filesystem::path local = directory / fileName;
    if (!readUploadFile(local)) {
        standardError(reporter, fill(text(language, msg::UploadReadError), {{"{path}", shown(local)}}),
                      BoxOwner::MainWindow);
        return UploadOutcome::ReadFailed;
    }

    m_freeSpace = m_library->volumeInfo(m_volumeInfo.data());
    reporter.console(freeMemoryLine(language, m_freeSpace));
    // The file must fit into the free space as reported, with nothing to spare
    // assumed beyond it.
    const auto size = static_cast<std::int32_t>(m_uploadBuffer.size());
    if (size > m_freeSpace) {
        phoneError(reporter, language, msg::NoSpace, msg::NoSpace);
        return UploadOutcome::Failed;
    }

    bool uploaded = false;
    const std::string phonePath = m_phonePathPrefix + fileName;
    if (m_library->createFile(phonePath.c_str(), 0) == -1) {
        phoneError(reporter, language, msg::CreateError, msg::CreateError);
    } else if (m_library->writeFile(m_uploadBuffer.data(), static_cast<std::uint32_t>(size)) == 0) {
        reporter.console(text(language, msg::UploadedPrefix) + fileName + text(language, msg::UploadedSuffix));
        uploaded = true;
    } else {
        reporter.console(text(language, msg::WriteErrorPrefix) + fileName);
    }
    // Closed in both cases: the library keeps the file of the last create current.
    m_library->closeFile();
    return uploaded ? UploadOutcome::Uploaded : UploadOutcome::Failed;
}

bool PhoneLink::readUploadFile(const std::filesystem::path &path)
{
    const bool ok = readSmallFile(path, static_cast<std::size_t>(kMaxFileSize), m_uploadBuffer) == ReadResult::Ok;
    if (!ok)
        m_uploadBuffer.clear();
    return ok;
}

} // namespace quorvit::phone
