// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "Report.h"
#include "entries/EntryLists.h"
#include "entries/EntryRules.h"
#include "generation/GenerationRun.h"
#include "phone/PhoneLink.h"
#include "reading/BookReading.h"
#include "reading/ReadingPosition.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "splitting/Split.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvit {

// What a user asks for; the workbench says whether it may start now.
enum class Action {
    EditEntries, // add, remove, autofill, browse, drop
    Generate,
    Preview,
    Upload,
    Delete,
    Split,
    NextSet,
    PreviousSet,
    ApplySettings,
    Reset,
};

// The long work that may be running; one at a time, since each of them
// writes the set, the lists or the phone.
enum class Activity { None, Upload, Removal, Split, SetStep, Generation };

// The status line after a Generate of files entries.
std::string generatedSummary(MessageLanguage language, int files);

// The program's state in one working folder, and what a user does with it.
// The window and its dialogs show this state and call these operations;
// every rule of when what may happen is here. Every text is Windows-1251;
// every report goes through the reporter given at construction.
//
// State changes come from one thread (the window's). The long parts of an
// upload and a split run elsewhere between their begin and end calls;
// runUpload and the split itself touch nothing of the state but the phone
// link, which is then the worker's alone.
class Workbench {
  public:
    Workbench(phone::PhoneLibrary *library, std::string libraryProblem, Reporter &reporter);

    // ------------------------------------------------------------ state
    const EntryLists &lists() const { return m_lists; }
    const settings::Settings &settings() const { return m_settings; }
    const settings::InterfaceTexts &texts() const { return m_texts; }
    MessageLanguage messageLanguage() const { return m_settings.messageLanguage(); }
    Reporter &reporter() { return m_reporter; }
    // The working folder, as the set-up found it; a file dialog may move the
    // process elsewhere, and the work returns here.
    const std::filesystem::path &folder() const { return m_folder; }
    phone::PhoneLink &phone() { return m_phone; }

    PhoneModel model() const { return m_model; }
    void setModel(PhoneModel model);
    // The HTML conversion asked for; always off while it is not available.
    bool textToHtml() const { return m_textToHtml && htmlAvailable(); }
    void setTextToHtml(bool on);
    // Split parts hold HTML already: the option is not offered for them
    // until the file list is emptied or the set reset. Like every entry
    // control, it cannot be changed while the set is locked either.
    bool htmlAvailable() const { return m_htmlAvailable; }
    bool htmlChangeable() const { return m_htmlAvailable && may(Action::EditEntries); }

    // From the first entry of a generation until Reset: the entries are kept
    // as they were generated.
    bool locked() const { return m_locked; }
    // Reset (the button and the menu's new set): only a locked set has
    // something to go back from, and never under running work.
    bool resettable() const { return m_locked && may(Action::Reset); }
    Activity activity() const { return m_activity; }
    bool busy() const { return m_activity != Activity::None; }
    entries::ListButtons listButtons(EntryLists::List list) const;
    // Upload and Delete as the connection monitor last saw the phone.
    bool phoneButtons() const { return m_phoneButtons && !busy(); }
    // The book split or read last, as its position file said when last read;
    // nothing when there is none or it cannot be read.
    const std::optional<reading::ReadingPosition> &book() const { return m_book; }

    // Why action may not start now (Windows-1251), or nothing when it may.
    std::optional<std::string> refusal(Action action) const;
    bool may(Action action) const { return !refusal(action); }
    // True when action may start; otherwise why not goes to the status line
    // and the console.
    bool allowed(Action action);

    // Told after every change of the state above, on the window's thread.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // ------------------------------------------------------------ operations
    // The set-up: the phone library's start, the lists emptied, the work
    // folders made, the settings and interface texts read. Run at start and
    // when the settings were saved; a saved set-up ends the generated lock
    // too, since locked controls over empty lists would leave nothing to do.
    // False when a work folder could not be made (shown).
    bool setUp();
    // Settings OK: the set-up again, unless something runs.
    bool applySettings();

    entries::Outcome addText(EntryLists::List list, const std::string &text);
    entries::Outcome addFile(const std::string &path);
    // Files picked in the file dialog or dropped: into the file list from
    // its count on; each one's reading is told.
    void addFiles(const std::vector<std::string> &paths);
    entries::Outcome removeLast(EntryLists::List list);
    // Nothing, or the error box's text: nothing was written.
    std::optional<std::string> autofill(EntryLists::List list, const std::string &mask, std::int64_t start, int count);
    void reset();

    // entryDone follows each entry (the progress bar's count).
    generation::GenerationOutcome generate(const std::function<void(int entriesDone)> &entryDone = {});
    // Generate in three steps, for a caller that runs it on a thread of its
    // own: beginGenerate (may it start? then busy: the lists and settings it
    // reads stay as they are), runGenerate on the thread, endGenerate back on
    // the window's thread with what runGenerate returned. keepGoing is asked
    // while the sources are read; a cancelled run leaves upload/ as it was.
    struct GenerationEnd {
        generation::GenerationOutcome outcome = generation::GenerationOutcome::Refused;
        int generated = 0; // entries written
    };
    bool beginGenerate();
    GenerationEnd runGenerate(Reporter &reporter, const std::function<void(int entriesDone)> &entryDone,
                              const std::function<bool()> &keepGoing);
    void endGenerate(const GenerationEnd &end);
    // Whether Generate is long enough for a thread of its own: a book, or
    // sources of more than kLongGeneration bytes.
    static constexpr std::uintmax_t kLongGeneration = 1024 * 1024;
    bool generationIsLong() const;
    // The page Generate would write for the file row clicked last (0-based;
    // any other number: the last file entry), or nothing when it cannot be
    // made (shown as Generate shows it).
    struct Preview {
        int row = 0;
        std::string body; // the page body, Windows-1251
    };
    std::optional<Preview> previewPage(int clickedRow);

    // The upload in three steps, for a caller that runs it on a thread of its
    // own: beginUpload (may it start? then busy), runUpload on the thread,
    // endUpload back on the window's thread.
    bool beginUpload();
    bool runUpload(Reporter &reporter, const phone::UploadProgressCallback &progress);
    // The library keeps one current file: an upload starts only while no
    // other call holds it and the link is not shutting down.
    bool phoneFree() const { return !m_phone.busy() && !m_phone.stopped(); }
    void endUpload();
    bool removeSet();
    // One tick of the connection monitor; nothing while the phone is busy.
    std::optional<phone::PhoneTick> poll();

    // The split in the same three steps; the split runs on the caller's thread.
    std::optional<splitting::SplitRequest> beginSplit(const std::string &fileName, std::int32_t partKb, bool byChapter);
    struct SplitEnd {
        bool partsEntered = false; // the first folder went into the file list
        bool done = false;         // the whole file was split
    };
    SplitEnd endSplit(const splitting::SplitResult &result);

    // A set step: beginTurn enters and generates the set (false when refused
    // or failed, shown); the caller then uploads it (runUpload) when a phone
    // is connected and calls endTurn, which remembers the position only after
    // a good upload.
    bool beginTurn(reading::Direction direction, const reading::TurnHooks &windowHooks = {});
    bool turnWantsUpload();
    void endTurn(reading::SetUpload upload);

    // Rereads the current book's position (after another program's split).
    void refreshBook();

    // Where a step would take the book ("war: набор 3 из 5"), from the
    // position read last; nothing when the book has no set that way. The
    // window adds the arrow, which Windows-1251 lacks.
    std::optional<std::string> stepText(reading::Direction direction) const;
    // A step uploads to a connected phone: it asks first, unless the user
    // chose not to be asked.
    bool stepNeedsConfirmation();
    // The question's check box: stores ConfirmSetStep=0; a failed write is
    // shown, and the question stays off for this run all the same.
    void stopConfirmingSteps();

  private:
    void changed();
    void tellEncoding(const std::string &fileName);
    void reportOutcome(entries::Outcome outcome);
    void unlock();
    generation::GenerationRequest generationRequest() const;

    phone::PhoneLink m_phone;
    Reporter &m_reporter;
    EntryLists m_lists;
    settings::Settings m_settings;
    settings::InterfaceTexts m_texts;
    PhoneModel m_model = PhoneModel::C350;
    bool m_textToHtml = false;
    bool m_htmlAvailable = true;
    bool m_locked = false;
    bool m_phoneButtons = false;
    Activity m_activity = Activity::None;
    std::filesystem::path m_folder;
    // What the running upload works with: the window may change them meanwhile.
    PhoneModel m_uploadModel = PhoneModel::C350;
    MessageLanguage m_uploadLanguage = MessageLanguage::Russian;
    std::optional<reading::ReadingPosition> m_book;
    std::optional<reading::PendingTurn> m_turn;
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListener = 0;
};

} // namespace quorvit
