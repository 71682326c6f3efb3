// SPDX-License-Identifier: GPL-2.0-or-later
#include "Workbench.h"

#include "WorkFolders.h"
#include "WorkbenchMessages.h"
#include "books/Book.h"
#include "generation/GenerationMessages.h"
#include "reading/ReadingMessages.h"
#include "settings/SettingsFile.h"
#include "text/Cp1251.h"
#include "text/SourceEncoding.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace quorvit {

Workbench::Workbench(phone::PhoneLibrary *library, std::string libraryProblem, Reporter &reporter)
    : m_phone(library, std::move(libraryProblem)), m_reporter(reporter)
{
}

// ---------------------------------------------------------------- state

void Workbench::setModel(PhoneModel model)
{
    if (std::exchange(m_model, model) != model)
        changed();
}

void Workbench::setTextToHtml(bool on)
{
    if (std::exchange(m_textToHtml, on) != on)
        changed();
}

entries::ListButtons Workbench::listButtons(EntryLists::List list) const
{
    return entries::listButtons(m_lists, list, m_locked || m_activity == Activity::Generation);
}

std::optional<std::string> Workbench::refusal(Action action) const
{
    const MessageLanguage language = messageLanguage();
    const auto busyText = [&]() -> std::optional<std::string> {
        switch (m_activity) {
        case Activity::None: return std::nullopt;
        case Activity::Upload: return localized(language, msg::BusyUploading);
        case Activity::Removal: return localized(language, msg::BusyRemoving);
        case Activity::Split: return localized(language, msg::BusySplitting);
        case Activity::SetStep: return localized(language, msg::BusyTurning);
        case Activity::Generation: return localized(language, msg::BusyGenerating);
        }
        return std::nullopt;
    };
    const std::optional<std::string> lockedText =
        m_locked ? std::optional(localized(language, msg::SetLocked)) : std::nullopt;

    // A running Generate reads the lists and writes upload/.
    const bool generating = m_activity == Activity::Generation;
    switch (action) {
    case Action::Preview: return generating ? busyText() : std::nullopt;
    case Action::EditEntries:
        if (generating)
            return busyText();
        return lockedText;
    case Action::Generate:
    case Action::Split:
        if (auto busy = busyText())
            return busy;
        return lockedText;
    case Action::Upload:
    case Action::Delete:
    case Action::ApplySettings:
    case Action::Reset: return busyText();
    case Action::NextSet:
    case Action::PreviousSet: {
        if (auto busy = busyText())
            return busy;
        if (!m_book)
            return localized(language, reading::msg::NoCurrentBook);
        const std::string book = w1251(m_book->base);
        if (action == Action::NextSet && !m_book->hasNext())
            return generation::msg::fill(language, reading::msg::AtLastSet, {book, std::to_string(m_book->sets)});
        if (action == Action::PreviousSet && !m_book->hasPrevious())
            return generation::msg::fill(language, reading::msg::AtFirstSet, {book});
        return std::nullopt;
    }
    }
    return std::nullopt;
}

bool Workbench::allowed(Action action)
{
    const auto why = refusal(action);
    if (why)
        report(m_reporter, *why);
    return !why;
}

int Workbench::addListener(std::function<void()> listener)
{
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void Workbench::removeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto &listener) { return listener.first == id; });
}

void Workbench::changed()
{
    // A listener may add or remove listeners: call a copy.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        listener();
}

void Workbench::refreshBook()
{
    const reading::LoadResult loaded = reading::loadPosition(std::nullopt);
    if (loaded.status == reading::LoadStatus::Ok)
        m_book = loaded.position;
    else
        m_book.reset();
    changed();
}

// ---------------------------------------------------------------- set-up

bool Workbench::setUp()
{
    m_phone.start();
    std::error_code ec;
    m_folder = std::filesystem::current_path(ec);
    // The rows go with the counts: rows left on screen would be generated
    // into a list naming files never written, and could not be removed.
    entries::reset(m_lists);
    unlock();
    changed();
    const settings::SettingsFile file;
    // The settings are not applied before the folders are made, but their
    // message language already words a failure.
    if (!makeWorkFolders(m_reporter, settings::Settings::load(file).messageLanguage()))
        return false;

    m_settings = settings::Settings::load(file);
    // A file too large to be read gives the built-in settings, and the user is told.
    if (const auto problem = file.readProblem(m_settings.messageLanguage()))
        standardError(m_reporter, *problem);
    m_textToHtml = m_settings.textToHtml;
    // A PhoneType that names no model leaves the model as it is.
    if (auto model = m_settings.storedModel())
        m_model = *model;
    m_texts = settings::InterfaceTexts::load(file, m_settings.language);
    report(m_reporter, m_texts.startMessage);
    refreshBook();
    return true;
}

bool Workbench::applySettings()
{
    if (!allowed(Action::ApplySettings))
        return false;
    return setUp();
}

void Workbench::unlock()
{
    m_locked = false;
    m_htmlAvailable = true;
}

// ---------------------------------------------------------------- entries

void Workbench::reportOutcome(entries::Outcome outcome)
{
    switch (outcome) {
    case entries::Outcome::Nothing: return;
    case entries::Outcome::Added: report(m_reporter, m_texts.entryAdded); return;
    case entries::Outcome::Empty: report(m_reporter, m_texts.nothingEntered); return;
    case entries::Outcome::NoSuchFile: report(m_reporter, m_texts.noSuchFile); return;
    case entries::Outcome::Removed: report(m_reporter, m_texts.entryRemoved); return;
    case entries::Outcome::Reset: report(m_reporter, m_texts.resetDone); return;
    }
}

void Workbench::tellEncoding(const std::string &fileName)
{
    const auto reading = text::resolveFileEncoding(m_settings.sourceEncoding, fileName);
    if (reading && text::worthTelling(*reading))
        report(m_reporter, text::encodingNotice(messageLanguage(), fileName, *reading));
}

entries::Outcome Workbench::addText(EntryLists::List list, const std::string &text)
{
    if (!allowed(Action::EditEntries))
        return entries::Outcome::Nothing;
    const entries::Outcome outcome = entries::addText(m_lists, list, text);
    changed();
    reportOutcome(outcome);
    return outcome;
}

entries::Outcome Workbench::addFile(const std::string &path)
{
    if (!allowed(Action::EditEntries))
        return entries::Outcome::Nothing;
    const entries::Outcome outcome = entries::addFile(m_lists, path);
    changed();
    if (outcome == entries::Outcome::NoSuchFile) {
        // Which file: the text alone leaves the user guessing what was typed.
        report(m_reporter, m_texts.noSuchFile + " " + text::fromUtf8Lossy(path));
        return outcome;
    }
    reportOutcome(outcome);
    if (outcome == entries::Outcome::Added)
        tellEncoding(path);
    return outcome;
}

void Workbench::addFiles(const std::vector<std::string> &paths)
{
    if (paths.empty() || !allowed(Action::EditEntries))
        return;
    entries::addChosenFiles(m_lists, paths);
    changed();
    for (const std::string &path : paths)
        tellEncoding(path);
}

entries::Outcome Workbench::removeLast(EntryLists::List list)
{
    if (!allowed(Action::EditEntries))
        return entries::Outcome::Nothing;
    const entries::Outcome outcome = entries::removeLast(m_lists, list);
    if (outcome == entries::Outcome::Nothing)
        return outcome; // an empty list: not even the buttons change
    // The split takes the HTML conversion away from its parts; an empty file
    // list gives the choice back.
    if (list == EntryLists::List::File && m_lists.count(EntryLists::List::File) == 0)
        m_htmlAvailable = true;
    changed();
    reportOutcome(outcome);
    return outcome;
}

std::optional<std::string> Workbench::autofill(EntryLists::List list, const std::string &mask, std::int64_t start,
                                               int count)
{
    if (auto why = refusal(Action::EditEntries))
        return why;
    auto error = entries::autofill(m_lists, list, mask, start, count, messageLanguage());
    changed();
    return error;
}

void Workbench::reset()
{
    if (!allowed(Action::Reset) || !returnToFolder(m_folder, m_reporter))
        return;
    entries::reset(m_lists);
    unlock();
    m_textToHtml = false;
    m_model = PhoneModel::C350;
    changed();
    report(m_reporter, m_texts.resetDone);
}

// ---------------------------------------------------------------- generation

generation::GenerationRequest Workbench::generationRequest() const
{
    return {m_lists, m_model, textToHtml(), m_settings, m_texts};
}

std::string generatedSummary(MessageLanguage language, int files)
{
    const int lastTwo = files % 100;
    const int last = files % 10;
    const Bilingual &form = lastTwo >= 11 && lastTwo <= 14 ? msg::GeneratedMany
                            : last == 1                    ? msg::GeneratedOne
                            : last >= 2 && last <= 4       ? msg::GeneratedFew
                                                           : msg::GeneratedMany;
    return localized(language, form, {std::to_string(files)});
}

generation::GenerationOutcome Workbench::generate(const std::function<void(int entriesDone)> &entryDone)
{
    if (!beginGenerate())
        return generation::GenerationOutcome::Refused;
    const GenerationEnd end = runGenerate(m_reporter, entryDone, {});
    endGenerate(end);
    return end.outcome;
}

bool Workbench::beginGenerate()
{
    if (!allowed(Action::Generate))
        return false;
    m_activity = Activity::Generation;
    changed();
    return true;
}

Workbench::GenerationEnd Workbench::runGenerate(Reporter &reporter,
                                                const std::function<void(int entriesDone)> &entryDone,
                                                const std::function<bool()> &keepGoing)
{
    GenerationEnd end;
    generation::GenerationRequest request = generationRequest();
    request.keepGoing = keepGoing;
    end.outcome = generation::generateSet(request, reporter, [&end, &entryDone](int entriesDone) {
        end.generated = entriesDone;
        if (entryDone)
            entryDone(entriesDone);
    });
    return end;
}

void Workbench::endGenerate(const GenerationEnd &end)
{
    if (m_activity != Activity::Generation)
        return;
    m_activity = Activity::None;
    // Once an entry is written, upload/ holds what the lists say.
    if (end.generated > 0)
        m_locked = true;
    changed();
    // Each entry has its console line; the status line ends with the whole.
    if (end.outcome == generation::GenerationOutcome::Done)
        report(m_reporter, generatedSummary(messageLanguage(), end.generated));
    else if (end.outcome == generation::GenerationOutcome::Cancelled)
        report(m_reporter, localized(messageLanguage(), msg::GenerationCancelled));
}

bool Workbench::generationIsLong() const
{
    std::uintmax_t total = 0;
    for (int row = 0; row < m_lists.count(EntryLists::List::File); ++row) {
        const std::string &file = m_lists.row(EntryLists::List::File, row);
        if (books::readsAsBook(file, textToHtml()))
            return true;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!error)
            total += size;
    }
    return total > kLongGeneration;
}

std::optional<Workbench::Preview> Workbench::previewPage(int clickedRow)
{
    if (!allowed(Action::Preview))
        return std::nullopt;
    const int count = m_lists.count(EntryLists::List::File);
    if (count <= 0) {
        report(m_reporter, m_texts.nothingToGenerate);
        return std::nullopt;
    }
    // The row clicked last, else the last file entry.
    const int row = clickedRow >= 0 && clickedRow < count ? clickedRow : count - 1;
    generation::EntryPage page = generation::entryPage(generationRequest(), row, m_reporter);
    if (page.outcome != generation::GenerationOutcome::Done)
        return std::nullopt;
    return Preview{row, std::move(page.body)};
}

// ---------------------------------------------------------------- phone

bool Workbench::beginUpload()
{
    // The library keeps one current file: nothing else reaches it meanwhile.
    if (!allowed(Action::Upload) || !phoneFree())
        return false;
    m_activity = Activity::Upload;
    m_uploadModel = m_model;
    m_uploadLanguage = messageLanguage();
    changed();
    return true;
}

bool Workbench::runUpload(Reporter &reporter, const phone::UploadProgressCallback &progress)
{
    return m_phone.upload(m_uploadModel, m_uploadLanguage, reporter, progress);
}

void Workbench::endUpload()
{
    if (m_activity == Activity::Upload) {
        m_activity = Activity::None;
        changed();
    }
}

bool Workbench::removeSet()
{
    if (!allowed(Action::Delete))
        return false;
    m_activity = Activity::Removal;
    changed();
    const bool ran = m_phone.removeSet(m_model, messageLanguage(), m_reporter);
    m_activity = Activity::None;
    changed();
    return ran;
}

std::optional<phone::PhoneTick> Workbench::poll()
{
    // The upload has the library; the next tick after it looks again.
    if (busy() && m_activity != Activity::Split && m_activity != Activity::Generation)
        return std::nullopt;
    const phone::PhoneTick tick = m_phone.poll(messageLanguage(), m_reporter);
    if (std::exchange(m_phoneButtons, tick.buttonsEnabled) != tick.buttonsEnabled)
        changed();
    return tick;
}

// ---------------------------------------------------------------- split

std::optional<splitting::SplitRequest> Workbench::beginSplit(const std::string &fileName, std::int32_t partKb,
                                                             bool byChapter)
{
    if (!allowed(Action::Split))
        return std::nullopt;
    splitting::SplitRequest request;
    request.fileName = fileName;
    request.partKb = partKb;
    request.byChapter = byChapter;
    request.encoding = m_settings.sourceEncoding;
    request.replacement = m_settings.replacement();
    request.toEndOfPage = m_texts.toEndOfPage;
    request.language = messageLanguage();
    m_activity = Activity::Split;
    changed();
    return request;
}

Workbench::SplitEnd Workbench::endSplit(const splitting::SplitResult &result)
{
    m_activity = Activity::None;
    SplitEnd end;
    if (result.firstDirectoryDone) {
        splitting::enterParts(m_lists, result.firstDirectory);
        end.partsEntered = true;
        changed();
    }
    if (result.status == splitting::SplitStatus::Done) {
        // The parts hold HTML already.
        m_textToHtml = false;
        m_htmlAvailable = false;
        report(m_reporter, m_texts.fileSplit);
        end.done = true;
    }
    refreshBook(); // a split stores the position of its book
    return end;
}

// ---------------------------------------------------------------- set steps

bool Workbench::beginTurn(reading::Direction direction, const reading::TurnHooks &windowHooks)
{
    if (!allowed(direction == reading::Direction::Next ? Action::NextSet : Action::PreviousSet))
        return false;
    if (!returnToFolder(m_folder, m_reporter))
        return false;
    m_activity = Activity::SetStep;
    changed();
    reading::TurnHooks hooks;
    hooks.listsFilled = [this, &windowHooks] {
        // As after Reset, but the model stays and the parts hold HTML already.
        unlock();
        m_textToHtml = false;
        m_htmlAvailable = false;
        changed();
        if (windowHooks.listsFilled)
            windowHooks.listsFilled();
    };
    hooks.entryDone = [this, &windowHooks](int entriesDone) {
        if (!std::exchange(m_locked, true))
            changed();
        if (windowHooks.entryDone)
            windowHooks.entryDone(entriesDone);
    };
    const reading::TurnRequest request{std::nullopt, m_lists, m_model, m_settings, m_texts, &m_phone};
    reading::TurnOutcome outcome = reading::TurnOutcome::Refused;
    m_turn = reading::beginTurn(request, direction, m_reporter, hooks, outcome);
    if (!m_turn) {
        m_activity = Activity::None;
        refreshBook();
        return false;
    }
    m_uploadModel = m_model;
    m_uploadLanguage = messageLanguage();
    return true;
}

bool Workbench::turnWantsUpload()
{
    return m_turn && m_phone.connected();
}

void Workbench::endTurn(reading::SetUpload upload)
{
    if (m_turn)
        reading::finishTurn(*m_turn, upload, messageLanguage(), m_reporter);
    m_turn.reset();
    m_activity = Activity::None;
    refreshBook();
}

std::optional<std::string> Workbench::stepText(reading::Direction direction) const
{
    const bool next = direction == reading::Direction::Next;
    if (!m_book || !(next ? m_book->hasNext() : m_book->hasPrevious()))
        return std::nullopt;
    reading::ReadingPosition target = *m_book;
    target.set += next ? 1 : -1;
    return reading::positionText(m_texts.language(), target);
}

bool Workbench::stepNeedsConfirmation()
{
    return m_settings.confirmSetStep && !busy() && m_phone.connected();
}

void Workbench::stopConfirmingSteps()
{
    m_settings.confirmSetStep = false;
    if (const auto failed = settings::SettingsFile().writeFlag("Options", "ConfirmSetStep", false))
        standardError(m_reporter, *failed);
}

} // namespace quorvit
