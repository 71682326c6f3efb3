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
// the working directory. Conversion and cut stream through small buffers, so
// memory stays bounded whatever the size of the source.
namespace splitting {

inline constexpr std::int32_t kMinPartKb = 5;
inline constexpr std::int32_t kMaxPartKb = 35;
inline constexpr std::int32_t kPartsPerDirectory = 10;
// Bytes past PartBytes that the cut looks at to stay out of a UTF-8 sequence
// or a "<br>".
inline constexpr std::size_t kCutLookahead = 3;

inline constexpr const char *kTextTemp = "temp/text.tmp";

// The base name of a file name: what follows the last '/', without everything
// from its first '.' on. "books/war.and.peace.txt" gives "war"; "x/.profile"
// gives "".
std::string baseName(std::string_view fileName);

enum class SplitStatus {
    Done,   // finished
    Halted, // the source is missing: the fatal box was shown and fatalStop() called
    Failed, // an input/output error: shown in the standard error box, the split stopped
};

// The conversion of the source into temp/text.tmp: CR dropped, LF written as
// "<br>" CR LF, the look-alike letters as Latin letters, a full stop more than
// 1000 source bytes after the last break as ".<br>", every other byte as the
// UTF-8 form of its Windows-1251 character; nothing escaped; the source ends
// before its first 0x1A.
// A missing source (an empty name or a directory included) shows the fatal
// box, owned by the dialog, and calls fatalStop(); nothing is written then.
// Any other input/output error goes to the standard error box; text.tmp may
// stay behind.
SplitStatus make_text_temp(const std::string &fileName, Reporter &reporter, MessageLanguage language);

// CutLength for the next part. rest is the rest of the converted text, or at
// least its first partBytes + kCutLookahead bytes. A rest of at most partBytes
// is taken whole. Otherwise the cut goes after the last line feed among the
// first partBytes bytes; with none, after the last blank there; with none
// either, at partBytes, moved back to the start of a UTF-8 sequence or of a
// "<br>" it would split. The result is between 1 and partBytes unless the
// rest is empty.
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
// temp/<base>, converts, cuts, writes the part files and deletes text.tmp.
// Errors are shown through the reporter (see make_text_temp; a part directory
// or file that cannot be created is an input/output error). Nothing is
// reported on success. The caller then:
//   - when firstDirectoryDone (Done, or Failed in a later directory): enterParts;
//   - when Done: unticks and disables TextToHtml, reports Message8, closes the dialog;
//   - when Failed: keeps the dialog open; when Halted: ends the program.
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
