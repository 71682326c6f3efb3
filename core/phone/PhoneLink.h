// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "Report.h"
#include "WorkFolders.h"
#include "phone/PhoneLibrary.h"
#include "text/Messages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvit::phone {

// What one connection-monitor tick shows.
struct PhoneTick {
    std::string statusLine;      // the phone status line, Windows-1251
    bool buttonsEnabled = false; // Upload and Delete follow the connection
};

// How far an upload has come.
struct UploadProgress {
    std::size_t filesDone = 0; // files of the set tried so far
    std::size_t files = 0;     // files of the set
    std::string next;          // the file about to go (a bare name); "" once every file was tried
};

// Told before each file of a set and once after the last; false before a
// file stops the upload there.
using UploadProgressCallback = std::function<bool(const UploadProgress &)>;

// The phone link: start step, connection monitor, upload and removal of a
// set. All texts are Windows-1251; every message goes through the reporter.
// One thread at a time may use it; only stop() may come from another.
class PhoneLink {
  public:
    // library: the phone access library, or null when none could be loaded;
    // libraryProblem then tells why (UTF-8), and the console says it once.
    explicit PhoneLink(PhoneLibrary *library, std::string libraryProblem = {});

    // The start step: flags the state for reporting and initialises the library.
    void start();

    // One tick of the connection monitor (once a second while the program runs).
    PhoneTick poll(MessageLanguage language, Reporter &reporter);

    // Uploads the model's set from the upload folder, after removing any
    // earlier set. When the removal could not delete an old index, the upload
    // stops there and writes nothing, so that the old set stays whole. The
    // set is checked whole before the phone is touched: the list, every file
    // it names, its pages and index, and its size against
    // the free space the phone will have after the removal (measured after
    // the removal when the old set's size is not known). Pages go first,
    // the index last. A file counts as uploaded once the phone has taken its
    // close; the first file that fails ends the upload before the index, and
    // the files this upload wrote are removed again where the phone still
    // answers, so that the phone holds the set whole or not at all. One line
    // ends the upload: the summary, or what failed and what is left on the
    // phone. Returns true when every file of the set reached the phone. Does
    // nothing (and returns false) inside a running upload or removal.
    // progress, when given, hears before each file; stopped there, the
    // upload says on the console what went and what did not (the index goes
    // last, so the phone never holds an index of pages it lacks) and returns
    // false.
    bool upload(PhoneModel model, MessageLanguage language, Reporter &reporter,
                const UploadProgressCallback &progress = {});
    // Removes a set of the model from the phone, the index first. Returns
    // true when the removal ran; removalFailures() then says how many names
    // the phone would not delete.
    bool removeSet(PhoneModel model, MessageLanguage language, Reporter &reporter);
    int removalFailures() const { return m_removalFailures; }

    // The program is ending: a running upload or removal stops before its
    // next file, without another word, and none starts again.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    // Says once, on the console, that the phone library could not be loaded.
    void noteLibraryProblem(MessageLanguage language, Reporter &reporter);

    bool busy() const { return m_busy; }
    // Whether the library reports a phone right now.
    bool connected() { return status() == 1; }
    // Where the sets are read from; "upload" in the working directory.
    void setUploadDirectory(std::filesystem::path directory) { m_uploadDirectory = std::move(directory); }

    // Free bytes as the phone last reported them (signed, as the library gives them).
    std::int32_t freeSpace() const { return m_freeSpace; }
    // The phone-side folder of the last upload or removal: "" or "/a/".
    const std::string &phonePathPrefix() const { return m_phonePathPrefix; }

    static constexpr std::int32_t kMaxFileSize = 65535; // the library's write count is 16 bits wide

  private:
    enum class UploadOutcome { Uploaded, Failed, ReadFailed };
    enum class Fit { Yes, No, AfterRemoval };
    struct SetFile {
        std::string name;
        std::int64_t size = 0;
    };

    std::int32_t status();
    // Removes the fixed list of 13 names below the path prefix; silent when
    // no phone is connected.
    struct RemovalCounts {
        int removed = 0, absent = 0, failed = 0;
        // The first index the phone would not delete: it may still name pages.
        std::string indexKept;
        // Names the phone refused to delete without saying whether it holds them.
        std::vector<std::string> notKnown;
    };
    // The removal command tries every other name but the pages once an index
    // stays; an upload's removal stops there, so that the old set stays whole.
    enum class Removal { AllButPagesOfAKeptIndex, UntilAnIndexStays };
    RemovalCounts removeFiles(MessageLanguage language, Reporter &reporter, Removal how);
    // Uploads directory/fileName to the path prefix + fileName.
    UploadOutcome uploadFile(const std::filesystem::path &directory, const std::string &fileName,
                             MessageLanguage language, Reporter &reporter);
    // Reads the whole file into the upload buffer. Refuses files the phone
    // cannot take in one write (65536 bytes or more).
    bool readUploadFile(const std::filesystem::path &path);
    // The set's files in upload order (pages, other files, the index) once
    // the list and every file it names have passed the checks; otherwise the
    // problem has been reported and nothing is returned.
    std::optional<std::vector<SetFile>> checkedSet(PhoneModel model, MessageLanguage language, Reporter &reporter);
    // Whether the set fits into the free space the phone will have once the
    // removal list is gone; a refusal has been reported when not. Whether it
    // fits is known only after the removal when the old set's size is not.
    Fit setFits(const std::vector<SetFile> &set, MessageLanguage language, Reporter &reporter);
    // The same against the free space once the removal has run.
    bool fitsAfterRemoval(const std::vector<SetFile> &set, MessageLanguage language, Reporter &reporter);
    // After a failed file: removes what this upload wrote and says what is
    // left on the phone.
    // oldIndex: an old index whose delete the phone refused without saying
    // whether it holds it; it may name pages this upload took away.
    void takeBackWrittenFiles(const std::string &failedFile, const std::optional<std::string> &oldIndex,
                              MessageLanguage language, Reporter &reporter);
    static std::int64_t setSize(const std::vector<SetFile> &set);

    PhoneLibrary *m_library;
    std::string m_libraryProblem;
    bool m_libraryProblemShown = false;
    bool m_busy = false;
    std::atomic<bool> m_stopped{false};
    // What this program knows is on the phone under a path: the bytes it
    // uploaded there, 0 where a removal found nothing. Forgotten when the
    // phone goes, since another phone may come.
    std::map<std::string, std::int64_t> m_knownOnPhone;
    int m_removalFailures = 0;
    // Phone paths the running upload has tried to create, in order.
    struct WrittenFile {
        std::string path;
        bool created = false;
    };
    std::vector<WrittenFile> m_writtenThisRun;
    std::filesystem::path m_uploadDirectory = kUploadFolder;
    std::string m_phonePathPrefix;
    std::int32_t m_freeSpace = 0;
    std::array<unsigned char, 4> m_volumeInfo{}; // the library writes here; nobody reads it
    std::int32_t m_lastStatus = 0;
    bool m_statusChanged = false;
    std::vector<unsigned char> m_uploadBuffer;
};

// Kilobytes as the phone link prints them: signed, rounded toward zero.
std::string kilobytes(std::int32_t bytes);

// The list file's lines: each ends with CR LF or LF, and a last line without
// a line end counts as well.
std::vector<std::string> splitListLines(const std::string &content);

// A name that can only mean a file directly inside the upload folder.
bool isBareFileName(const std::string &name);

} // namespace quorvit::phone
