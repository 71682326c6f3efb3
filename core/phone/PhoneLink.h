#pragma once

#include "PhoneModel.h"
#include "Report.h"
#include "phone/PhoneLibrary.h"
#include "settings/Messages.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvit {

// What one connection-monitor tick shows.
struct PhoneTick {
    std::string statusLine;      // the phone status line (StatusBar2), Windows-1251
    bool buttonsEnabled = false; // Upload and Delete follow the connection
};

// The phone link: start step, connection monitor, upload and removal of a
// set. All texts are Windows-1251; every message goes through the reporter.
class PhoneLink {
  public:
    // library: the phone access library, or null when none could be loaded;
    // libraryProblem then tells why (UTF-8), and the console says it once.
    explicit PhoneLink(PhoneLibrary *library, std::string libraryProblem = {});

    // The start step: flags the state for reporting and initialises the library.
    void start();

    // One tick of the connection monitor.
    PhoneTick Timer1Timer(MessageLanguage language, Reporter &reporter);

    // The Upload action. Returns true when every file of the set reached the
    // phone. Does nothing (and returns false) inside a running upload or removal.
    bool UploadClick(PhoneModel model, MessageLanguage language, Reporter &reporter);
    // The Delete action. Returns true when the removal ran.
    bool DeleteClick(PhoneModel model, MessageLanguage language, Reporter &reporter);

    // Removes the fixed list of 13 names below PhonePathPrefix; silent when no
    // phone is connected.
    void Files_Delete(MessageLanguage language, Reporter &reporter);

    enum class UploadOutcome { Uploaded, Failed, ReadFailed };
    // Uploads directory/fileName to PhonePathPrefix + fileName.
    UploadOutcome Files_Upload(const std::filesystem::path &directory, const std::string &fileName,
                               MessageLanguage language, Reporter &reporter);
    // Reads the whole file into UploadBuffer and sets UploadSize. Refuses files
    // the phone cannot take in one write (65536 bytes or more).
    bool FileToByteArray(const std::filesystem::path &path);

    // Says once, on the console, that the phone library could not be loaded.
    void noteLibraryProblem(MessageLanguage language, Reporter &reporter);

    bool busy() const { return m_busy; }
    // Where the sets are read from; "upload" in the working directory.
    void setUploadDirectory(std::filesystem::path directory) { m_uploadDirectory = std::move(directory); }

    static constexpr std::int32_t kMaxFileSize = 65535; // File_Write's count is 16 bits wide

    std::string PhonePathPrefix;
    std::int32_t FreeSpace = 0;
    std::array<unsigned char, 4> VolumeInfoBuffer{};
    std::int32_t LastPhoneStatus = 0;
    bool PhoneStatusChanged = false;
    std::vector<unsigned char> UploadBuffer;
    std::int32_t UploadSize = 0;

  private:
    std::int32_t status();
    // The list file's lines once every one of them has passed the checks;
    // otherwise the problem has been reported and nothing is returned.
    std::optional<std::vector<std::string>> checkedList(const std::filesystem::path &listFile, MessageLanguage language,
                                                        Reporter &reporter);

    PhoneLibrary *m_library;
    std::string m_libraryProblem;
    bool m_libraryProblemShown = false;
    bool m_busy = false;
    std::filesystem::path m_uploadDirectory = "upload";
};

// Kilobytes as the phone link prints them: signed, rounded toward zero.
std::string kilobytes(std::int32_t bytes);

// The list file's lines: each ends with CR LF or LF, and a last line without
// a line end counts as well.
std::vector<std::string> splitListLines(const std::string &content);

// A name that can only mean a file directly inside the upload folder.
bool isBareFileName(const std::string &name);

} // namespace quorvit
