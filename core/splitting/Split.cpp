// SPDX-License-Identifier: GPL-2.0-or-later
#include "splitting/Split.h"

#include "RunLock.h"

#include "Report.h"
#include "WorkFolders.h"
#include "books/Book.h"
#include "entries/EntryLists.h"
#include "entries/EntryRules.h"
#include "reading/BookReading.h"
#include "reading/PartCaptions.h"
#include "splitting/BookScratch.h"
#include "splitting/SplitIo.h"
#include "splitting/SplitMessages.h"
#include "text/Cp1251.h"
#include "text/HtmlConverter.h"
#include "text/SourceDecoder.h"
#include "text/SourceMessages.h"
#include "text/SourceText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace quorvit::splitting {

namespace {

// Source bytes read and converted at a time: few system calls, and the block
// and its conversion stay in the processor's cache.
constexpr std::size_t kBlock = 256 * 1024;
// The most a decoded block can hold: a character cut by the block before
// comes in front of it.
constexpr std::size_t kDecodedBlock = kBlock + 4;

constexpr std::string_view kTitleStart = "Part ";
constexpr Bilingual kContentsTitle{"Содержание", "Contents"};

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

// Creates a directory unless it is there; the error text on failure. Below
// temp/ a symbolic link in its place is removed first, so that no part goes
// through it to a folder elsewhere.
std::optional<std::string> makeDirectory(const std::string &path, bool replaceLink = true)
{
    struct stat st {};
    if (replaceLink && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0)
        return detail::lastReason();
    std::error_code ec;
    std::filesystem::create_directory(path, ec);
    if (ec)
        return ec.message();
    if (!std::filesystem::is_directory(path, ec))
        return std::make_error_code(std::errc::not_a_directory).message();
    return std::nullopt;
}

// A name that is there at all, whatever it is.
bool sourceExists(const std::string &fileName)
{
    if (fileName.empty())
        return false;
    std::error_code ec;
    return std::filesystem::status(fileName, ec).type() != std::filesystem::file_type::not_found;
}

// Why a source that is there cannot be split, UTF-8. Only a regular file is
// split: a FIFO would hang the split and a device such as /dev/zero would fill
// the disk.
std::optional<std::string> notPlainFile(const std::string &fileName, MessageLanguage language)
{
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    if (ec)
        return ec.message();
    if (std::filesystem::is_directory(status))
        return std::make_error_code(std::errc::is_a_directory).message();
    if (!std::filesystem::is_regular_file(status))
        return std::string(language == MessageLanguage::English ? msg::NotPlainFile.en : msg::NotPlainFile.ru);
    return std::nullopt;
}

// A file below the split's folder that is the source itself (the same device
// and inode): writing the parts would replace it.
std::optional<std::string> ownPartThatIsTheSource(const std::string &fileName, const std::string &folder)
{
    struct stat source {};
    if (::stat(fileName.c_str(), &source) != 0)
        return std::nullopt;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat file {};
        if (::lstat(it->path().c_str(), &file) == 0 && file.st_dev == source.st_dev && file.st_ino == source.st_ino)
            return it->path().generic_string();
    }
    return std::nullopt;
}

// The files below folder, which stays. A stop asked for through progress is
// heard after at most kAskEvery files. Links are removed, never followed.
class FolderEmptying {
  public:
    enum class Outcome { Done, Stopped, Failed };

    FolderEmptying(const std::function<bool(const SplitProgress &)> &progress) : m_progress(progress)
    {
        m_shown.removingOldParts = true;
    }

    Outcome empty(const std::string &folder)
    {
        std::error_code ec;
        // Counted first, for the progress bar, asking between as well; readdir
        // alone, no file is opened.
        std::int64_t entries = 0;
        for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_directory(ec) || it->is_symlink(ec))
                ++m_shown.sourceBytes;
            if (++entries % kCountBetweenAsking == 0 && !goOn())
                return Outcome::Stopped;
        }
        if (!goOn())
            return Outcome::Stopped;
        return removeBelow(folder);
    }

    bool removedAny() const { return m_shown.sourceBytesRead > 0; }
    const std::string &reason() const { return m_reason; }

  private:
    static constexpr int kAskEvery = 8;
    static constexpr std::int64_t kCountBetweenAsking = 256;

    bool goOn()
    {
        m_sinceAsked = 0;
        return !m_progress || m_progress(m_shown);
    }

    Outcome removeBelow(const std::string &folder)
    {
        std::error_code ec;
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        if (ec)
            return failed(ec);
        for (const std::filesystem::path &entry : entries) {
            const auto type = std::filesystem::symlink_status(entry, ec).type();
            if (type == std::filesystem::file_type::directory) {
                if (const Outcome below = removeBelow(entry.string()); below != Outcome::Done)
                    return below;
                std::filesystem::remove(entry, ec);
            } else {
                std::filesystem::remove(entry, ec);
                ++m_shown.sourceBytesRead;
                if (++m_sinceAsked >= kAskEvery && !goOn())
                    return Outcome::Stopped;
            }
            if (ec)
                return failed(ec);
        }
        return Outcome::Done;
    }

    Outcome failed(const std::error_code &ec)
    {
        m_reason = ec.message();
        return Outcome::Failed;
    }

    const std::function<bool(const SplitProgress &)> &m_progress;
    SplitProgress m_shown;
    int m_sinceAsked = 0;
    std::string m_reason;
};

bool hasEntries(const std::string &folder)
{
    std::error_code ec;
    return std::filesystem::directory_iterator(folder, ec) != std::filesystem::directory_iterator();
}

enum class Clearing { Done, Stopped, Failed };

// Empties temp/<base> of an earlier split of the same base name, so that
// temp/ does not keep its parts; its reading position goes with them. The
// folder goes aside in one rename and is removed from there; no base name
// can be "old.<base>", as a base has no dot unless it starts with one. On
// failure, the system's reason in reason.
Clearing clearEarlierParts(const std::string &base, const std::function<bool(const SplitProgress &)> &progress,
                           Reporter &reporter, MessageLanguage language, std::string &reason)
{
    const std::string folder = bookFolder(base);
    const std::string aside = bookAsideFolder(base);
    FolderEmptying emptying(progress);
    const auto outcome = [&](FolderEmptying::Outcome done) {
        if (done == FolderEmptying::Outcome::Failed)
            reason = emptying.reason();
        return done == FolderEmptying::Outcome::Done      ? Clearing::Done
               : done == FolderEmptying::Outcome::Stopped ? Clearing::Stopped
                                                          : Clearing::Failed;
    };
    const auto tellGone = [&] {
        std::string text = localized(language, msg::SplitOldPartsGone);
        text.replace(text.find("{folder}"), 8, text::fromUtf8Lossy(folder));
        report(reporter, text);
    };
    std::error_code ec;
    // What a removal stopped before left: the current parts are not touched yet.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(aside, ec))) {
        if (const Clearing left = outcome(emptying.empty(aside)); left != Clearing::Done)
            return left;
        if (!std::filesystem::remove(aside, ec) && ec)
            return reason = ec.message(), Clearing::Failed;
    }
    if (!hasEntries(folder))
        return Clearing::Done;
    if (::rename(folder.c_str(), aside.c_str()) != 0) {
        // No way aside: emptied where it is.
        const Clearing inPlace = outcome(emptying.empty(folder));
        if (inPlace == Clearing::Stopped && emptying.removedAny())
            tellGone();
        return inPlace;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        reason = detail::lastReason();
        ::rename(aside.c_str(), folder.c_str());
        return Clearing::Failed;
    }
    const Clearing cleared = outcome(emptying.empty(aside));
    if (cleared == Clearing::Failed) {
        // What could not be removed stays where it was.
        std::filesystem::remove(folder, ec);
        ::rename(aside.c_str(), folder.c_str());
    } else if (cleared == Clearing::Stopped) {
        if (!emptying.removedAny()) {
            // Nothing went: the old parts are put back, still usable.
            std::filesystem::remove(folder, ec);
            ::rename(aside.c_str(), folder.c_str());
        } else {
            tellGone();
        }
        return cleared;
    }
    if (cleared == Clearing::Done)
        std::filesystem::remove(aside, ec);
    return cleared;
}

// The converted text, made from the source as the split takes it: a window
// that holds at least the next PartBytes + kCutLookahead bytes, or all that
// is left.
class ConvertedText {
  public:
    // reading is the source's encoding: anything but Windows-1251 goes through
    // a decoder first. Takes at most limit bytes of the source, from where it
    // stands.
    ConvertedText(detail::File &source, std::size_t partBytes, text::SourceEncoding reading,
                  std::optional<char> replacement, std::uint64_t limit = UINT64_MAX)
        : m_source(source), m_left(limit), m_want(partBytes + kCutLookahead),
          m_block(std::make_unique_for_overwrite<char[]>(kBlock)),
          m_text(std::make_unique_for_overwrite<char[]>(m_want + text::HtmlConverter::outputRoom(kDecodedBlock)))
    {
        if (reading != text::SourceEncoding::Windows1251) {
            m_decoder.emplace(reading, replacement);
            m_decoded.reserve(kDecodedBlock);
        }
    }

    // Tops the window up from the source; false on a read error or a text
    // that cannot be decoded (problem()).
    bool fill()
    {
        while (m_end - m_begin < m_want && !m_atEnd) {
            std::memmove(m_text.get(), m_text.get() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
            // A character's nearest form can be longer than the character:
            // decoded text goes to the window a block at a time.
            if (m_decodedAt < m_decoded.size()) {
                const std::size_t take = std::min(kDecodedBlock, m_decoded.size() - m_decodedAt);
                m_end += m_converter.convert(m_decoded.data() + m_decodedAt, take, m_text.get() + m_end);
                m_decodedAt += take;
                m_atEnd = (m_decodedAt == m_decoded.size() && m_decodedLast) || m_converter.ended();
                continue;
            }
            const auto asked = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, m_left));
            const std::size_t count = asked > 0 ? m_source.read(m_block.get(), asked) : 0;
            if (m_source.readFailed())
                return false;
            m_left -= count;
            m_sourceRead += count;
            const bool sourceEnded = count < asked || m_left == 0;
            std::string_view text(m_block.get(), count);
            bool textEnded = false;
            if (m_decoder) {
                m_decoded.clear();
                m_decodedAt = 0;
                textEnded = !m_decoder->feed(text, m_decoded);
                if (!textEnded && sourceEnded)
                    m_decoder->finish(m_decoded);
                if (m_decoder->problem())
                    return false;
                m_decodedLast = sourceEnded || textEnded;
                m_atEnd = m_decoded.empty() && m_decodedLast;
                continue;
            }
            m_end += m_converter.convert(text.data(), text.size(), m_text.get() + m_end);
            m_atEnd = sourceEnded || textEnded || m_converter.ended();
        }
        return true;
    }
    void drop(std::size_t count) { m_begin += count; }
    std::string_view view() const { return {m_text.get() + m_begin, m_end - m_begin}; }
    bool empty() const { return m_begin == m_end; }
    // Source bytes taken so far: a block ahead of the parts written.
    std::uint64_t sourceRead() const { return m_sourceRead; }
    const text::DecodeProblem *problem() const
    {
        return m_decoder && m_decoder->problem() ? &*m_decoder->problem() : nullptr;
    }

  private:
    detail::File &m_source;
    text::HtmlConverter m_converter{text::LineEnd::BreakCrLf};
    std::optional<text::SourceDecoder> m_decoder;
    std::string m_decoded;
    std::size_t m_decodedAt = 0; // what of m_decoded went to the window
    bool m_decodedLast = false;  // m_decoded is the end of the text
    std::uint64_t m_left;
    std::size_t m_want;
    std::unique_ptr<char[]> m_block;
    std::unique_ptr<char[]> m_text;
    std::size_t m_begin = 0; // the window is m_text[m_begin, m_end)
    std::size_t m_end = 0;
    bool m_atEnd = false;
    std::uint64_t m_sourceRead = 0;
};

class Splitter {
  public:
    // source: the file to read, the request's or a book's decoded text;
    // reading: its encoding.
    Splitter(const SplitRequest &request, Reporter &reporter, std::string base, std::string source,
             text::SourceEncoding reading)
        : m_reporter(reporter), m_language(request.language), m_fileName(std::move(source)), m_base(std::move(base)),
          m_reading(reading), m_replacement(request.replacement),
          m_headEnd(std::string(text::kHeadEnd) + text::toUtf8(request.toEndOfPage) + std::string(text::kLinkEnd)),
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
        const std::int64_t total = fileSize(m_fileName);
        ConvertedText converted(source, static_cast<std::size_t>(m_partBytes), m_reading, m_replacement);
        if (!converted.fill())
            return readFailed(result, converted);

        m_directoryNumber = 1;
        do {
            const std::string directory = bookFolder(m_base) + "/" + std::to_string(m_directoryNumber);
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
                    return readFailed(result, converted);
                ++m_partNumber;
                if (!converted.empty() && !goOn(result, static_cast<std::int64_t>(converted.sourceRead()), total)) {
                    // A failure at the next part would find directory 1 complete.
                    result.firstDirectoryDone = m_directoryNumber > 1 || m_partNumber > kPartsPerDirectory;
                    return cancelled(result);
                }
            } while (m_partNumber <= kPartsPerDirectory && !converted.empty());
            if (m_directoryNumber == 1)
                result.firstDirectoryDone = true;
            ++m_directoryNumber;
        } while (!converted.empty());
        return result;
    }

    // A book's decoded text, chapter by chapter: each chapter is cut on its
    // own, once to count its parts for the titles and once to write them.
    SplitResult runByChapter(const detail::DecodedBook &book)
    {
        SplitResult result;
        errno = 0;
        detail::File source(m_fileName, detail::File::Mode::Read);
        if (!source.isOpen())
            return failed(result, msg::SplitCannotRead, m_fileName);
        const auto partBytes = static_cast<std::size_t>(m_partBytes);
        std::string contents;
        m_bookTitle = book.info.title;
        m_directoryNumber = 1;
        m_partNumber = 0;
        const std::size_t chapters = book.chapters.size();
        for (std::size_t i = 0; i < chapters; ++i) {
            const detail::ChapterMark &chapter = book.chapters[i];
            const std::uint64_t length = (i + 1 < chapters ? book.chapters[i + 1].offset : book.bytes) - chapter.offset;
            std::int64_t count = 0;
            {
                errno = 0;
                if (!source.seek(chapter.offset))
                    return failed(result, msg::SplitCannotRead, m_fileName);
                ConvertedText converted(source, partBytes, m_reading, m_replacement, length);
                do {
                    if (!converted.fill())
                        return failed(result, msg::SplitCannotRead, m_fileName);
                    converted.drop(cutLength(converted.view(), partBytes));
                    ++count;
                } while (!converted.empty());
            }
            errno = 0;
            if (!source.seek(chapter.offset))
                return failed(result, msg::SplitCannotRead, m_fileName);
            ConvertedText converted(source, partBytes, m_reading, m_replacement, length);
            for (std::int64_t k = 1; k <= count; ++k) {
                if (m_partNumber == kPartsPerDirectory) {
                    result.firstDirectoryDone = true;
                    ++m_directoryNumber;
                    m_partNumber = 0;
                }
                const std::string directory = bookFolder(m_base) + "/" + std::to_string(m_directoryNumber);
                if (m_partNumber == 0) {
                    if (auto reason = makeDirectory(directory))
                        return failed(result, msg::SplitCannotCreateDirectory, directory, *reason);
                    result.directories = m_directoryNumber;
                }
                ++m_partNumber;
                if (k == 1)
                    contents += contentsLines(chapter);
                std::string title = chapterTitle(chapter);
                if (count > 1)
                    title += " (" + std::to_string(k) + "/" + std::to_string(count) + ")";
                const bool last = i + 1 == chapters && k == count;
                errno = 0;
                if (!converted.fill())
                    return failed(result, msg::SplitCannotRead, m_fileName);
                m_cutLength = cutLength(converted.view(), partBytes);
                const std::string part = directory + "/part" + std::to_string(m_partNumber) + ".htm";
                if (!writeChapterPart(part, title, converted.view().substr(0, m_cutLength), m_partNumber > 1,
                                      !last && m_partNumber < kPartsPerDirectory))
                    return failed(result, *m_failure, part);
                converted.drop(m_cutLength);
                if (m_directoryNumber == 1)
                    result.firstDirectory.push_back(part);
                ++result.parts;
                const auto done = static_cast<std::int64_t>(chapter.offset + converted.sourceRead());
                if (!last && !goOn(result, done, static_cast<std::int64_t>(book.bytes))) {
                    // A failure at the next part would find directory 1 complete.
                    result.firstDirectoryDone = m_directoryNumber > 1 || m_partNumber == kPartsPerDirectory;
                    return cancelled(result);
                }
            }
        }
        result.firstDirectoryDone = true;
        result.chapters = static_cast<std::int64_t>(chapters);
        const std::string part = bookFolder(m_base) + "/1/part0.htm";
        if (!writeContents(part, book, contents)) {
            // Folder 1 lacks its contents: it is not whole.
            result.firstDirectoryDone = false;
            return failed(result, *m_failure, part);
        }
        result.contents = part;
        return result;
    }

  private:
    static std::int64_t fileSize(const std::string &path)
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? 0 : static_cast<std::int64_t>(size);
    }

    // Tells the progress after a part; false when the split is to stop.
    bool goOn(const SplitResult &result, std::int64_t done, std::int64_t total) const
    {
        return !m_progress || m_progress(SplitProgress{std::min(done, total), total, result.parts});
    }

    static SplitResult &cancelled(SplitResult &result)
    {
        result.status = SplitStatus::Cancelled;
        return result;
    }

    // decodeBook named the untitled chapters.
    std::string chapterTitle(const detail::ChapterMark &chapter) const { return escaped(chapter.title); }

    // Plain Windows-1251 text as UTF-8 with the characters that HTML reserves escaped.
    static std::string escaped(const std::string &text)
    {
        std::string out;
        for (const char c : text::toUtf8(text)) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
            }
        }
        return out;
    }

    // The contents' lines of a chapter that starts at the current part: one
    // per heading, indented by its level, a link where the part shares the
    // contents' directory, then directory/part.
    std::string contentsLines(const detail::ChapterMark &chapter) const
    {
        std::vector<books::Heading> headings;
        for (const books::Heading &heading : chapter.headings)
            if (heading.level > 0 || heading.text != m_bookTitle) // the book's title heads the contents already
                headings.push_back(heading);
        if (headings.empty())
            headings.push_back(books::Heading{{}, 1});
        const std::string where = std::to_string(m_directoryNumber) + "/" + std::to_string(m_partNumber);
        std::string lines;
        for (const books::Heading &heading : headings) {
            for (int level = 1; level < heading.level; ++level)
                lines += "&nbsp;&nbsp;";
            const std::string title = heading.text.empty() ? chapterTitle(chapter) : escaped(heading.text);
            if (m_directoryNumber == 1)
                lines += "<a href=\"part" + std::to_string(m_partNumber) + ".htm\">" + title + "</a>";
            else
                lines += title;
            lines += " " + where + "<br>\r\n";
        }
        return lines;
    }

    bool writeChapterPart(const std::string &path, const std::string &title, std::string_view body, bool previous,
                          bool next)
    {
        std::string links;
        if (previous)
            links += "<a href=\"part" + std::to_string(m_partNumber - 1) + ".htm\">&lt;&lt;</a>";
        if (previous && next)
            links += " ";
        if (next)
            links += "<a href=\"part" + std::to_string(m_partNumber + 1) + ".htm\">&gt;&gt;</a>";
        if (!links.empty())
            links = "<br>" + links + "<br>";
        errno = 0;
        detail::File file(path, detail::File::Mode::Write);
        if (!file.isOpen()) {
            m_failure = &msg::SplitCannotCreateFile;
            return false;
        }
        m_failure = &msg::SplitCannotWrite;
        return file.write({text::kHeadStart, title, m_headEnd, body, links, text::kEndAnchor}) && closePart(file);
    }

    bool writeContents(const std::string &path, const detail::DecodedBook &book, const std::string &lines)
    {
        std::string body;
        if (!book.info.author.empty())
            body += "<b>" + escaped(book.info.author) + "</b><br>\r\n";
        if (!book.info.title.empty())
            body += "<b>" + escaped(book.info.title) + "</b><br>\r\n";
        if (!body.empty())
            body += "<br>\r\n";
        body += lines;
        const std::string title(m_language == MessageLanguage::English ? kContentsTitle.en : kContentsTitle.ru);
        errno = 0;
        detail::File file(path, detail::File::Mode::Write);
        if (!file.isOpen()) {
            m_failure = &msg::SplitCannotCreateFile;
            return false;
        }
        m_failure = &msg::SplitCannotWrite;
        return file.write({text::kHeadStart, title, m_headEnd, body, text::kEndAnchor}) && closePart(file);
    }

    // A part that is whole but cannot take its name was not created.
    bool closePart(detail::File &file)
    {
        if (file.close())
            return true;
        if (file.placeFailed())
            m_failure = &msg::SplitCannotCreateFile;
        return false;
    }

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
        return file.write({text::kHeadStart, kTitleStart, number, m_headEnd, body, text::kEndAnchor}) &&
               closePart(file);
    }

    // The source changed since it was checked and cannot be decoded now, or a
    // read failed.
    SplitResult &readFailed(SplitResult &result, const ConvertedText &converted)
    {
        if (const text::DecodeProblem *problem = converted.problem()) {
            standardError(m_reporter, text::problemMessage(m_language, *problem, m_reading, m_fileName),
                          BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return result;
        }
        return failed(result, msg::SplitCannotRead, m_fileName);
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
    text::SourceEncoding m_reading;
    std::optional<char> m_replacement;
    std::string m_headEnd; // what follows the part number in the header
    std::string m_bookTitle;
    const Bilingual *m_failure = &msg::SplitCannotWrite;

    // The split state; 64-bit where a long source would overflow 32 bits.
    std::int32_t m_partBytes;
    std::int32_t m_partNumber = 0;
    std::int64_t m_directoryNumber = 0;
    std::size_t m_cutLength = 0;
    std::function<bool(const SplitProgress &)> m_progress;
};

// Why the source cannot be decoded from reading, if it cannot: the whole text
// is decoded once before any part is written, so that a refused source
// leaves nothing behind. replacements is given the console line about the
// characters Windows-1251 lacks.
std::optional<std::string> decodingRefusal(const SplitRequest &request, text::SourceEncoding reading,
                                           std::string &replacements)
{
    text::SourceText text(request.fileName, reading, request.replacement);
    text::TextWatch watch;
    std::string piece;
    while (text.next(piece))
        if (watch.nulIn(piece))
            return localized(
                request.language, text::msg::NulByte,
                {text::fromUtf8Lossy(request.fileName), std::to_string(watch.line()), std::to_string(watch.column())});
    if (text.problem())
        return text::problemMessage(request.language, *text.problem(), reading, request.fileName);
    if (text.readFailed() || !text.isOpen())
        return detail::ioMessage(request.language, msg::SplitCannotRead, request.fileName, detail::lastReason());
    if (request.replacement)
        replacements =
            text::replacementsMessage(request.language, text.replacements(), *request.replacement, request.fileName);
    return text::replacedShareRefusal(request.language, text.replaced(), watch.length(), reading, request.fileName);
}

} // namespace

std::string baseName(std::string_view fileName)
{
    if (const auto slash = fileName.rfind('/'); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    const std::string_view base = fileName.substr(0, fileName.find('.'));
    // ".hidden" would leave nothing and put the parts straight into temp/.
    return std::string(base.empty() ? fileName : base);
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
    for (std::size_t back = 1; back < text::kLineBreak.size() && back <= cut; ++back) {
        if (rest.substr(cut - back, text::kLineBreak.size()) == text::kLineBreak) {
            cut -= back;
            break;
        }
    }
    return cut > 0 ? cut : partBytes;
}

std::string progressText(const SplitProgress &progress, MessageLanguage language)
{
    if (progress.removingOldParts)
        return localized(language, msg::SplitRemovingOldParts) + std::to_string(progress.sourceBytesRead) +
               localized(language, msg::SplitProgressOf) + std::to_string(progress.sourceBytes);
    return std::to_string(progress.sourceBytesRead / 1024) + localized(language, msg::SplitProgressOf) +
           std::to_string(progress.sourceBytes / 1024) + localized(language, msg::SplitProgressParts) +
           std::to_string(progress.parts);
}

SplitResult split(const SplitRequest &request, Reporter &reporter)
{
    const std::string base = baseName(request.fileName);
    const bool book = books::readsAsBook(request.fileName, true);
    SplitResult result;
    // Checked first, so that a mistyped name writes nothing at all.
    if (!sourceExists(request.fileName)) {
        reporter.errorBox(
            localized(request.language, quorvit::msg::ErrorTitle),
            localized(request.language, quorvit::msg::SplitSourceMissing, {text::fromUtf8Lossy(request.fileName)}),
            BoxOwner::Dialog);
        result.status = SplitStatus::Missing;
        return result;
    }
    const auto makeDirectories = [&](std::initializer_list<std::string> directories) {
        for (const std::string &directory : directories) {
            if (auto reason = makeDirectory(directory, directory.starts_with(std::string(kTempFolder) + "/"))) {
                standardError(reporter,
                              detail::ioMessage(request.language, msg::SplitCannotCreateDirectory, directory, *reason),
                              BoxOwner::Dialog);
                result.status = SplitStatus::Failed;
                return false;
            }
        }
        return true;
    };
    const auto clearFolder = [&] {
        const std::string folder = bookFolder(base);
        std::string reason;
        switch (clearEarlierParts(base, request.progress, reporter, request.language, reason)) {
        case Clearing::Done: return true;
        case Clearing::Stopped: result.status = SplitStatus::Cancelled; return false;
        case Clearing::Failed:
            standardError(reporter, detail::ioMessage(request.language, msg::SplitCannotClear, folder, reason),
                          BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return false;
        }
        return false;
    };
    if (!makeDirectories({kUploadFolder, kTempFolder}))
        return result;
    // Another split or set step of the same base name would write the same
    // parts: this one waits for it.
    // Cancel is heard while it waits, at the start of the progress.
    std::error_code sizeError;
    const auto sourceSize = std::filesystem::file_size(request.fileName, sizeError);
    const SplitProgress waiting{0, sizeError || sourceSize == 0 ? 1 : static_cast<std::int64_t>(sourceSize), 0};
    std::string lockReason;
    bool stopped = false;
    const auto lock = RunLock::forBook(
        base, kBookLockWait,
        [&] { reporter.console(localized(request.language, msg::BookBusy, {text::fromUtf8Lossy(base)})); }, lockReason,
        [&] { return !(stopped = request.progress && !request.progress(waiting)); });
    if (!lock && stopped) {
        result.status = SplitStatus::Cancelled;
        return result;
    }
    if (!lock) {
        standardError(reporter,
                      localized(request.language, msg::BookLockFailed,
                                {text::fromUtf8Lossy(base), text::fromUtf8Lossy(bookLockPath(base)),
                                 lockReason.empty() ? localized(request.language, msg::BookLockTimeout)
                                                    : text::fromUtf8Lossy(lockReason)}),
                      BoxOwner::Dialog);
        result.status = SplitStatus::Failed;
        return result;
    }
    // A book's own folder waits until the book proved readable.
    if (!book && !makeDirectories({bookFolder(base)}))
        return result;
    if (const auto reason = notPlainFile(request.fileName, request.language)) {
        standardError(reporter, detail::ioMessage(request.language, msg::SplitCannotRead, request.fileName, *reason),
                      BoxOwner::Dialog);
        result.status = SplitStatus::Failed;
        return result;
    }
    // A source among the old parts that a stopped removal left aside would go with them.
    auto part = ownPartThatIsTheSource(request.fileName, bookFolder(base));
    if (!part)
        part = ownPartThatIsTheSource(request.fileName, bookAsideFolder(base));
    if (part) {
        std::string message = localized(request.language, msg::SplitSourceIsOwnPart);
        message.replace(message.find("{source}"), 8, text::fromUtf8Lossy(request.fileName));
        message.replace(message.find("{part}"), 6, text::fromUtf8Lossy(*part));
        standardError(reporter, message, BoxOwner::Dialog);
        result.status = SplitStatus::Failed;
        return result;
    }
    if (!book) {
        const auto reading = text::resolveFileEncoding(request.encoding, request.fileName);
        if (!reading) {
            standardError(
                reporter,
                detail::ioMessage(request.language, msg::SplitCannotRead, request.fileName, detail::lastReason()),
                BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return result;
        }
        if (request.encodingFound)
            request.encodingFound(*reading);
        std::string replacements;
        if (auto refusal = decodingRefusal(request, reading->encoding, replacements)) {
            standardError(reporter, *refusal, BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return result;
        }
        if (!replacements.empty())
            reporter.console(replacements);
        if (!clearFolder())
            return result;
        result = Splitter(request, reporter, base, request.fileName, reading->encoding).run();
    } else {
        detail::DecodedBook decoded;
        // No part is written while the book is decoded: the progress stays at
        // the start, measured against the book file.
        std::error_code ec;
        const auto bookBytes = std::filesystem::file_size(request.fileName, ec);
        const SplitProgress decoding{0, ec ? 0 : static_cast<std::int64_t>(bookBytes), 0};
        const std::function<bool()> goOn = [&] { return !request.progress || request.progress(decoding); };
        const std::string scratch = bookScratchPath(base);
        if (auto failure =
                detail::decodeBook(request.fileName, scratch, request.byChapter, request.language, decoded, goOn)) {
            standardError(reporter, *failure, BoxOwner::Dialog);
            result.status = SplitStatus::Failed;
            return result;
        }
        if (decoded.cancelled) {
            result.status = SplitStatus::Cancelled;
            return result;
        }
        for (const std::string &warning : decoded.warnings)
            reporter.console(warning);
        if (!decoded.unmappable.empty())
            reporter.console(decoded.unmappable);
        if (makeDirectories({bookFolder(base)}) && clearFolder()) {
            // The scratch file holds the book's text in Windows-1251.
            Splitter splitter(request, reporter, base, scratch, text::SourceEncoding::Windows1251);
            result = request.byChapter ? splitter.runByChapter(decoded) : splitter.run();
        }
        detail::removeBookScratch(scratch);
    }
    // The reader starts at the first folder, which the caller enters.
    if (result.status == SplitStatus::Done &&
        !reading::recordSplit(base, result.parts, result.directories, request.language, reporter, BoxOwner::Dialog))
        result.status = SplitStatus::Failed;
    return result;
}

EntryButtons enterParts(EntryLists &lists, const std::vector<std::string> &parts)
{
    const std::int32_t firstRow = std::max(lists.count(EntryLists::List::File), 0);
    entries::addChosenFiles(lists, parts);
    reading::enterPartCaptions(lists, firstRow, parts);
    const entries::ListButtons buttons = entries::listButtons(lists, EntryLists::List::File);
    return EntryButtons{buttons.del, !buttons.add};
}

} // namespace quorvit::splitting
