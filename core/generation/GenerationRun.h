#pragma once

#include "PhoneModel.h"
#include "Report.h"
#include "entries/EntryLists.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"

#include <cstdint>
#include <functional>
#include <string>

// The Generate command: the entry lists become the upload set in upload/.
//
// Paths are relative to the current working directory: upload/l_p<n>,
// upload/lcd_in or upload/l_in, upload/no_rec, upload/<model>.lst, and the
// scratch file temp/p2ktemp.tmp, which holds one page body at a time and never
// outlives its entry.
//
// Every entry is checked before anything is written into upload/: its default
// patterns, its source file (a readable regular file), its index record
// against the limits of the model's index file and its page body against
// MaxSize. A run that fails a check leaves upload/ exactly as it was.
namespace quorvit::generation {

// The record the generation run keeps for the program's lifetime. Texts are
// Windows-1251 unless stated; SourceFileName is a native path.
struct GenerationState {
    // Entry being generated; after a run, the number of entries generated.
    std::int32_t EntryIndex = 0;
    std::string SourceFileName;
    std::string Url;
    std::string Caption;
    std::int32_t UrlLength = 0;
    std::string CaptionUtf16; // C350 caption form, empty between entries
    std::int32_t CaptionLength = 0;
    std::string CaptionUtf8; // l_in caption form (C550, C650)
    std::int32_t CaptionUtf8Length = 0;
    std::int32_t DataSize = 0;
    std::int32_t SizeHigh = 0; // DataSize div 256, set only above 255
    std::int32_t SizeLow = 0;  // DataSize mod 256, set only above 255
    std::int32_t ByteCount = 0;
    std::uint8_t LastByte = 0;
    std::int32_t BreakCount = 0;

    // What Reset clears: everything except CaptionUtf8 and CaptionUtf8Length.
    void reset();
};

struct GenerationRequest {
    const EntryLists &lists;
    PhoneModel model = PhoneModel::C350;
    bool textToHtml = false;
    const Settings &settings;    // MaxSize, DefaultURL, DefaultCaption, EnError
    const InterfaceTexts &texts; // ToEndOfPage, Message4, Message5
};

enum class GenerationOutcome {
    NothingToGenerate, // row 0 of the file list is empty: Message5 reported
    Done,              // every entry generated and the list file written
    Halted,            // a fatal data error was shown and reporter.fatalStop() called
    Refused,           // an entry cannot be generated: a message was shown, nothing written
    IoError,           // a folder or file could not be made or written: standard error box shown
};

// The run. entryDone is called after each completed entry, once its Message4
// has been reported, with EntryIndex after the entry (the number of entries
// done, the progress bar's position): the GUI locks its entry controls there.
// Runs from state.EntryIndex (0 for every run the GUI allows) for FileCount
// entries.
GenerationOutcome MakeFiles(const GenerationRequest &request, GenerationState &state, Reporter &reporter,
                            const std::function<void(int entriesDone)> &entryDone = {});

} // namespace quorvit::generation
