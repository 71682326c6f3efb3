// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "Report.h"
#include "entries/EntryLists.h"
#include "reading/ReadingPosition.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvit::phone {
class PhoneLink;
}
namespace quorvit {
class RunLock;
}

// Reading a split book set by set: the next (or previous) part folder goes
// into the entry lists, becomes the upload set and, with a phone connected,
// goes into the phone, in one step.
namespace quorvit::reading {

enum class Direction { Next, Previous };

struct TurnRequest {
    std::optional<std::string> base; // the book; nothing: the current book
    EntryLists &lists;
    PhoneModel model = PhoneModel::C350;
    const settings::Settings &settings;    // message language, MaxSize, default patterns
    const settings::InterfaceTexts &texts; // the reports of reset and generation
    phone::PhoneLink *phone = nullptr;     // null: the set is only generated
};

struct TurnHooks {
    // The lists were reset and hold the set's parts: the window shows them.
    std::function<void()> listsFilled;
    // As generation::generateSet calls it, after each entry.
    std::function<void(int entriesDone)> entryDone;
};

enum class TurnOutcome {
    Done,    // the set was entered, generated, uploaded when a phone is connected, and remembered
    Refused, // nothing to turn to, or the set's files are missing: shown, nothing changed
    Failed,  // generation or upload failed, or the position could not be stored: shown,
             // the remembered position is the old one
};

// Turns the book one set on or back. Every step is reported as the entry
// actions, the generation and the upload report theirs; the last report is
// where the reader now is ("war: set 3 of 5"). A failure is shown in the
// standard error box and on the console. Whatever fails, the remembered
// position stays where it was; the part files are only read.
TurnOutcome turnSet(const TurnRequest &request, Direction direction, Reporter &reporter, const TurnHooks &hooks = {});

// A turn in two halves, for a caller that uploads on a thread of its own:
// beginTurn checks, enters and generates the set; the caller uploads it when
// a phone is connected, then finishTurn remembers the position (only after a
// good upload). turnSet is the two with the upload between them.
struct PendingTurn {
    ReadingPosition from; // where the reader was: kept on any failure
    ReadingPosition to;
    // Held from the check to the stored position: no split or other step
    // of the book runs in between.
    std::shared_ptr<RunLock> lock;
};

enum class SetUpload {
    NoPhone, // nothing was connected: the set is only generated
    Uploaded,
    Failed, // failed or cancelled
};

// Refused or Failed (shown) when the set cannot be entered or generated.
std::optional<PendingTurn> beginTurn(const TurnRequest &request, Direction direction, Reporter &reporter,
                                     const TurnHooks &hooks, TurnOutcome &outcome);
TurnOutcome finishTurn(const PendingTurn &turn, SetUpload upload, MessageLanguage language, Reporter &reporter);

// "war: set 3 of 5", Windows-1251.
std::string positionText(MessageLanguage language, const ReadingPosition &position);

// The position of the named or current book; when there is none, or it
// cannot be read, why is shown (standard error box and console).
std::optional<ReadingPosition> knownPosition(const std::optional<std::string> &base, MessageLanguage language,
                                             Reporter &reporter);

// Remembers a finished split: its first folder is entered (set 1), and the
// book becomes the current one. A failure is shown in the standard error box.
bool recordSplit(const std::string &base, std::int64_t parts, std::int64_t sets, MessageLanguage language,
                 Reporter &reporter, BoxOwner owner);

} // namespace quorvit::reading
