// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "entries/EntryLists.h"
#include "text/Messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rules of the entry actions, on the lists alone. The window reads its
// fields, calls one of these, shows the rows again, sets its buttons from
// listButtons() and reports what the call returned.
namespace quorvit::entries {

using List = EntryLists::List;

// What an action asks the window to report: the interface text of the same
// meaning (settings::InterfaceTexts).
enum class Outcome {
    Nothing,    // nothing changed, nothing to report
    Added,      // entryAdded
    Empty,      // nothingEntered: the entry field was empty
    NoSuchFile, // noSuchFile: the name is no existing plain file
    Removed,    // entryRemoved
    Reset,      // resetDone
};

// Whether the Add and Del buttons of a list are usable.
struct ListButtons {
    bool add = false;
    bool del = false;
    bool operator==(const ListButtons &) const = default;
};

// Add is usable exactly while the list has room, Del exactly while it is not
// empty; both are off while the entries are locked (after a generation,
// until Reset).
ListButtons listButtons(const EntryLists &lists, List list, bool locked = false);

// Add to the URL or caption list: the text goes, unchanged, into the first
// free row. A full list changes nothing.
Outcome addText(EntryLists &lists, List list, const std::string &text);

// Add to the file list: only a name of an existing file (a directory does not
// count; a relative name is taken from the working directory).
Outcome addFile(EntryLists &lists, const std::string &path);

// Removes the last filled row. A list whose count is 0 (or below, which the
// dialogs' count setters allow) changes nothing.
Outcome removeLast(EntryLists &lists, List list);

// Files chosen in the file dialog (or the parts of a split), in their order,
// into the rows from the file count on; rows beyond the tenth are dropped and
// the count stops at 10. Nothing is reported.
void addChosenFiles(EntryLists &lists, const std::vector<std::string> &paths);

// Autofill of the URL or caption list: the Windows-1251 mask is formatted
// with the numbers start, start + 1, ... for count rows, every row before
// any is written. Then the rows go into the list from its count on (rows past
// the tenth are dropped), the rows after them are emptied, and the count
// becomes count + the old count (at most 10). When a row cannot be
// formatted nothing is written, and the text of the error box comes back,
// in the message language.
std::optional<std::string> autofill(EntryLists &lists, List list, const std::string &mask, std::int64_t start,
                                    int count, MessageLanguage language);

// Empties every row and sets the three counts to 0.
Outcome reset(EntryLists &lists);

// A plain existing file (following links), as Add File requires.
bool isExistingFile(const std::string &path);

// What a file row shows: the file's name, what follows the last '/' of its
// path (the whole path goes to the row's tooltip).
std::string fileRowName(const std::string &path);

} // namespace quorvit::entries
