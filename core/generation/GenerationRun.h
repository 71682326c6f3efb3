// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "Report.h"
#include "entries/EntryLists.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "text/SourceEncoding.h"

#include <cstdint>
#include <functional>
#include <string>

// The Generate command: the entry lists become the upload set in upload/.
//
// Paths are relative to the current working directory: upload/l_p<n>,
// upload/lcd_in or upload/l_in, upload/no_rec, upload/<model>.lst, and the
// scratch file temp/p2ktemp.tmp, which holds the run's page bodies and never
// outlives the run.
//
// Every entry is checked before anything is written into upload/: its default
// patterns, its source file (a readable regular file), its index record
// against the limits of the model's index file and its page body against
// MaxSize. With HTML conversion a source is read in its encoding (settings'
// sourceEncoding: detected, or as chosen) and decoded into Windows-1251; one
// that cannot be decoded is refused. A run that fails a check leaves upload/
// exactly as it was. Then every page body is made into the scratch file and
// measured again, still before upload/ is touched: a source that grew past
// MaxSize since its check stops the run there, and the pages are copied from
// these bodies.
namespace quorvit::generation {

struct GenerationRequest {
    const EntryLists &lists;
    PhoneModel model = PhoneModel::C350;
    bool textToHtml = false;
    const settings::Settings &settings;    // maxSize, defaultUrl, defaultCaption, the message language
    const settings::InterfaceTexts &texts; // toEndOfPage, filesGenerated, nothingToGenerate
    // With HTML conversion: told how each entry's source will be read, as the
    // checks find it, before anything is written.
    std::function<void(const std::string &fileRow, const text::Detection &reading)> encodingFound = {};
    // Asked now and then while the sources are read, before upload/ is
    // touched: false cancels the run, which then leaves upload/ as it was.
    std::function<bool()> keepGoing = {};
};

enum class GenerationOutcome {
    NothingToGenerate, // row 0 of the file list is empty: nothingToGenerate reported
    Done,              // every entry generated and the list file written
    Refused,           // an entry cannot be generated (a missing source, a page over MaxSize, ...):
                       // a message was shown, nothing written
    IoError,           // a folder or file could not be made, read or written: standard error box shown
    Cancelled,         // keepGoing said no: upload/ is as it was, nothing shown
};

// The run, for the file count's number of entries from entry 0. entryDone
// is called after each completed entry, once its filesGenerated text has
// been reported, with the number of entries done (the progress bar's
// position): the window locks its entry controls there.
GenerationOutcome generateSet(const GenerationRequest &request, Reporter &reporter,
                              const std::function<void(int entriesDone)> &entryDone = {});

// The page body that generateSet writes for the entry at index (0-based),
// checked and made by the same steps, without writing anything: what a
// preview draws. A refusal is shown as generateSet shows it.
struct EntryPage {
    GenerationOutcome outcome = GenerationOutcome::NothingToGenerate;
    std::string body; // Done: the page body, Windows-1251
};
EntryPage entryPage(const GenerationRequest &request, int index, Reporter &reporter);

} // namespace quorvit::generation
