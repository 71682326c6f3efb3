// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "entries/EntryLists.h"
#include "text/Messages.h"
#include "text/SourceEncoding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit {

class Reporter;

// The split: a long Windows-1251 text becomes numbered HTML part files,
// temp/<base>/<n>/part<k>.htm, ten to a directory. Every path is relative to
// the working directory. The source is converted straight into the part
// files through a window of bounded size, whatever the size of the source.
namespace splitting {

inline constexpr std::int32_t kMinPartKb = 5;
inline constexpr std::int32_t kMaxPartKb = 35;
// A folder holds one set: as many parts as the lists have rows.
inline constexpr std::int32_t kPartsPerDirectory = EntryLists::kRows;
// Bytes past PartBytes that the cut looks at to stay out of a UTF-8 sequence
// or a "<br>".
inline constexpr std::size_t kCutLookahead = 3;

// The base name of a file name: what follows the last '/', without everything
// from its first '.' on. "books/war.and.peace.txt" gives "war"; "x/.profile"
// gives "".
std::string baseName(std::string_view fileName);

enum class SplitStatus {
    Done,      // finished
    Missing,   // no file of that name: the error box was shown, nothing was written
    Failed,    // an input/output error: shown in the standard error box, the split stopped
    Cancelled, // the progress callback asked to stop: as Failed after the last part, without a box
};

// How far a split has come, told after every part file. While the files of
// an earlier split are removed (removingOldParts), the first two count those
// files instead: removed so far and all of them.
struct SplitProgress {
    std::int64_t sourceBytesRead = 0; // of the text being cut, read and converted so far
    std::int64_t sourceBytes = 0;     // its size: the source's, or a book's decoded text's
    std::int64_t parts = 0;           // part files written
    bool removingOldParts = false;
};

// The progress line of a running split, Windows-1251: "1200 of 102400 KB,
// parts: 34" in the message language; while old parts are removed,
// "Removing the old parts: 1200 of 30000".
std::string progressText(const SplitProgress &progress, MessageLanguage language);

// The length of the next part's body. rest is the rest of the converted text
// (text::HtmlConverter with LineEnd::BreakCrLf, so a line feed is "<br>"
// CR LF), or at least its first partBytes + kCutLookahead bytes. A rest of at
// most partBytes is taken whole. Otherwise the cut goes after the last line
// feed among the first partBytes bytes; with none, after the last blank there;
// with none either, at partBytes, moved back to the start of a UTF-8 sequence
// or of a "<br>" it would split. The result is between 1 and partBytes unless
// the rest is empty.
std::size_t cutLength(std::string_view rest, std::size_t partBytes);

struct SplitRequest {
    std::string fileName;             // the source, a native path
    std::int32_t partKb = kMinPartKb; // part size in KB; kept within 5..35
    // For a book (FB2, EPUB): parts never run across a chapter boundary, are
    // titled with the chapter's title ("Глава 3 (2/4)"), link to the previous
    // and next part of their directory, and part0.htm of directory 1 lists
    // the chapters. A plain text has no chapters and is split as without.
    bool byChapter = false;
    std::string toEndOfPage;                             // InterfaceTexts.ToEndOfPage, Windows-1251
    MessageLanguage language = MessageLanguage::Russian; // of the error messages
    // How the source is read: Auto detects its encoding; anything but
    // Windows-1251 is decoded into it before the conversion. The program
    // passes Settings::sourceEncoding; the default reads the bytes as they are.
    text::SourceEncoding encoding = text::SourceEncoding::Windows1251;
    std::optional<char> replacement; // for a character Windows-1251 cannot hold; none: the source is refused
    // Told how the source will be read, before any part is written.
    std::function<void(const text::Detection &reading)> encodingFound;
    // Called after each part file, from the thread the split runs on; false
    // stops the split there (Cancelled) unless that part was the last. May be
    // empty.
    std::function<bool(const SplitProgress &)> progress;
};

struct SplitResult {
    SplitStatus status = SplitStatus::Done;
    // Directory 1 was written completely: its part files are to be entered
    // into the file list (enterParts), even when a later directory failed.
    bool firstDirectoryDone = false;
    std::vector<std::string> firstDirectory; // "temp/<base>/1/part<k>.htm", k = 1...
    std::int64_t parts = 0;                  // part files written
    std::int64_t directories = 0;            // part directories written into
    std::int64_t chapters = 0;               // by chapter: the chapters cut
    std::string contents;                    // by chapter: "temp/<base>/1/part0.htm", once written
};

// The whole split short of the window's own work: creates upload, temp and
// temp/<base>, converts the source and writes the part files as it goes.
// Once the source proved splittable (it exists, decodes, is no part of its
// own), temp/<base> is emptied of an earlier split of the same base name,
// its reading position included, so that temp/ does not keep old parts: the
// folder is renamed to temp/old.<base> and its files removed one by one,
// with progress (removingOldParts). A stop asked for then is heard within a
// file's removal: before the first file went, the old folder is put back as
// it was; after, the rest stays in temp/old.<base>, the console says that the
// old parts are gone, and the next split of the name removes it first.
// A book (books::bookFormat) is first decoded whole into the scratch file
// temp/book.tmp, which is removed at the end; a book that cannot be read goes
// to the standard error box before temp/<base> is made (Failed), and
// characters it holds that Windows-1251 lacks are told on the console. When
// every part is written, the book's reading position (set 1, see
// reading::ReadingPosition) is stored beside them; no other file is written.
// Errors are shown through the reporter:
//   - a missing source (an empty name included) shows an error box naming it,
//     owned by the dialog, before anything is written: Missing;
//   - a source that is no regular file (a directory, a FIFO, a device) or
//     cannot be read, and a directory or file that cannot be created or
//     written, go to the standard error box with the path and the system's
//     reason: Failed;
//   - a source that cannot be decoded (a character Windows-1251 cannot hold,
//     bytes that are not its encoding) goes to the standard error box with
//     the line and column, before any part is written: Failed.
//   - a position that cannot be stored is shown the same way: Failed, with
//     every part written;
//   - a folder that cannot be emptied is shown the same way: Failed, before
//     any part is written.
// A split the progress callback stops is Cancelled: no box, the parts so far
// stay, firstDirectoryDone as after a failure at the next part, and no
// position is stored. While a book is decoded, before its first part, the
// callback is asked too (no bytes read, the book file's size, no parts).
// Nothing is reported on success. The caller then:
//   - when firstDirectoryDone (Done, or Failed in a later directory): enterParts;
//   - when Done: unticks and disables the HTML option, reports that the file
//     was split, closes the dialog;
//   - when Missing, Failed or Cancelled: keeps the dialog open.
SplitResult split(const SplitRequest &request, Reporter &reporter);

// What the main window's buttons must do after enterParts.
struct EntryButtons {
    bool enableDelFile = true;
    bool disableAddFile = false;
};

// Enters the part files of directory 1 into the file list: row FileCount + k - 1
// gets part k (rows from 10 on are dropped), FileCount becomes
// FileCount + parts (at most 10). An empty caption row of a book's part gets
// the part's title (enterPartCaptions).
EntryButtons enterParts(EntryLists &lists, const std::vector<std::string> &parts);

} // namespace splitting
} // namespace quorvit
