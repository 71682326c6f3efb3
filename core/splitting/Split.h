#pragma once

#include "settings/Messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit {

class EntryLists;
class Reporter;

// The split: a long Windows-1251 text becomes numbered HTML part files,
// temp/<base>/<n>/part<k>.htm, ten to a directory. Every path is relative to
// the working directory. The source is converted straight into the part
// files through a window of bounded size, whatever the size of the source.
namespace splitting {

inline constexpr std::int32_t kMinPartKb = 5;
inline constexpr std::int32_t kMaxPartKb = 35;
inline constexpr std::int32_t kPartsPerDirectory = 10;
// Bytes past PartBytes that the cut looks at to stay out of a UTF-8 sequence
// or a "<br>".
inline constexpr std::size_t kCutLookahead = 3;

// The base name of a file name: what follows the last '/', without everything
// from its first '.' on. "books/war.and.peace.txt" gives "war"; "x/.profile"
// gives "".
std::string baseName(std::string_view fileName);

enum class SplitStatus {
    Done,   // finished
    Missing, // no file of that name: the error box was shown, nothing was written
    Failed, // an input/output error: shown in the standard error box, the split stopped
};

// The length of the next part's body. rest is the rest of the converted text
// (cp1251::HtmlConverter with LineEnd::BreakCrLf, so a line feed is "<br>"
// CR LF), or at least its first partBytes + kCutLookahead bytes. A rest of at
// most partBytes is taken whole. Otherwise the cut goes after the last line
// feed among the first partBytes bytes; with none, after the last blank there;
// with none either, at partBytes, moved back to the start of a UTF-8 sequence
// or of a "<br>" it would split. The result is between 1 and partBytes unless
// the rest is empty.
std::size_t cutLength(std::string_view rest, std::size_t partBytes);

struct SplitRequest {
    std::string fileName;                              // the source, a native path
    std::int32_t partKb = kMinPartKb;                  // part size in KB; kept within 5..35
    std::string toEndOfPage;                           // InterfaceTexts.ToEndOfPage, Windows-1251
    MessageLanguage language = MessageLanguage::Russian; // of the error messages
};

struct SplitResult {
    SplitStatus status = SplitStatus::Done;
    // Directory 1 was written completely: its part files are to be entered
    // into the file list (enterParts), even when a later directory failed.
    bool firstDirectoryDone = false;
    std::vector<std::string> firstDirectory; // "temp/<base>/1/part<k>.htm", k = 1...
    std::int64_t parts = 0;                  // part files written
    std::int64_t directories = 0;            // part directories written into
};

// The whole split short of the window's own work: creates upload, temp and
// temp/<base>, converts the source and writes the part files as it goes; no
// other file is written. Errors are shown through the reporter:
//   - a missing source (an empty name included) shows an error box naming it,
//     owned by the dialog, before anything is written: Missing;
//   - a source that cannot be read (a directory, no permission) and a
//     directory or file that cannot be created or written go to the standard
//     error box with the path and the system's reason: Failed.
// Nothing is reported on success. The caller then:
//   - when firstDirectoryDone (Done, or Failed in a later directory): enterParts;
//   - when Done: unticks and disables TextToHtml, reports Message8, closes the dialog;
//   - when Missing or Failed: keeps the dialog open.
SplitResult split(const SplitRequest &request, Reporter &reporter);

// What the main window's buttons must do after enterParts.
struct EntryButtons {
    bool enableDelFile = true;
    bool disableAddFile = false;
};

// Enters the part files of directory 1 into the file list: row FileCount + k - 1
// gets part k (rows from 10 on are dropped), FileCount becomes
// FileCount + parts (at most 10).
EntryButtons enterParts(EntryLists &lists, const std::vector<std::string> &parts);

} // namespace splitting
} // namespace quorvit
