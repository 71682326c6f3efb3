#pragma once

#include "entries/EntryLists.h"

#include <string>
#include <vector>

// The rules of the main window's entry actions, on the lists alone. The
// window reads its fields, calls one of these, shows the rows again, sets its
// buttons from addEnabled()/delEnabled() and reports what the call returned.
namespace quorvit::entries {

using List = EntryLists::List;

// What an action asks the window to report. The values name the interface
// texts Message1..Message7 of the language section.
enum class Outcome {
    Nothing,  // nothing changed, nothing to report
    Added,    // Message1
    Empty,    // Message2: the entry field was empty
    NoSuchFile, // Message3: the name is no existing plain file
    Removed,  // Message6
    Reset,    // Message7
};

// The Add button of a list is usable exactly while the list has room, its Del
// button exactly while it is not empty.
bool addEnabled(const EntryLists &lists, List list);
bool delEnabled(const EntryLists &lists, List list);

// Add to the URL or caption list: the text goes, unchanged, into the first
// free row. A full list changes nothing.
Outcome addText(EntryLists &lists, List list, const std::string &text);

// Add to the file list: only a name of an existing file (a directory does not
// count; a relative name is taken from the working directory).
Outcome addFile(EntryLists &lists, const std::string &path);

// Removes the last filled row. A list whose count is 0 (or below, which the
// dialogs' count setters allow) changes nothing.
Outcome removeLast(EntryLists &lists, List list);

// Files chosen in the file dialog, in the dialog's order, into the rows from
// FileCount on; rows beyond the tenth are dropped and FileCount stops at 10.
// Nothing is reported.
void addChosenFiles(EntryLists &lists, const std::vector<std::string> &paths);

// Empties every row and sets the three counts to 0.
Outcome reset(EntryLists &lists);

// A plain existing file (following links), as Add File requires.
bool isExistingFile(const std::string &path);

} // namespace quorvit::entries
