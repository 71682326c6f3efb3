// SPDX-License-Identifier: GPL-2.0-or-later
#include "reading/BookReading.h"

#include "RunLock.h"
#include "entries/EntryRules.h"
#include "generation/GenerationMessages.h"
#include "generation/GenerationRun.h"
#include "phone/PhoneLink.h"
#include "reading/PartCaptions.h"
#include "reading/ReadingMessages.h"

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvit::reading {

namespace {

constexpr std::chrono::seconds kStepLockWait{2};

// Names are UTF-8 on disk, messages Windows-1251.
std::string shown(std::string_view utf8)
{
    return w1251(utf8);
}

std::string fill(MessageLanguage language, const Bilingual &message, std::initializer_list<std::string_view> args)
{
    return generation::msg::fill(language, message, args);
}

void problem(Reporter &reporter, const std::string &message, BoxOwner owner = BoxOwner::MainWindow)
{
    standardError(reporter, message, owner);
    reporter.console(message);
}

std::string staysAt(MessageLanguage language, const ReadingPosition &position)
{
    return fill(language, msg::StaysAt,
                {shown(position.base), std::to_string(position.set), std::to_string(position.sets)});
}

// Why the set's folder cannot be entered, or nothing when all its parts are there.
std::optional<std::string> missingFiles(MessageLanguage language, const ReadingPosition &position, std::int64_t folder,
                                        std::vector<std::string> &parts)
{
    const std::string base = shown(position.base);
    const std::string folderName = folderPath(position.base, folder);
    std::error_code ec;
    if (!std::filesystem::is_directory(folderName, ec))
        return fill(language, msg::FolderMissing, {base, shown(folderName)});
    for (std::int64_t k = 1; k <= position.partsIn(folder); ++k) {
        std::string part = partPath(position.base, folder, k);
        if (!entries::isExistingFile(part))
            return fill(language, msg::PartMissing, {base, shown(part)});
        parts.push_back(std::move(part));
    }
    return std::nullopt;
}

} // namespace

std::string positionText(MessageLanguage language, const ReadingPosition &position)
{
    return fill(language, msg::Position,
                {shown(position.base), std::to_string(position.set), std::to_string(position.sets)});
}

std::optional<ReadingPosition> knownPosition(const std::optional<std::string> &base, MessageLanguage language,
                                             Reporter &reporter)
{
    LoadResult loaded = loadPosition(base);
    const std::string book = shown(loaded.base);
    const std::string file =
        shown(loaded.base.empty() && !base ? std::string(kCurrentBookFile) : progressPath(loaded.base));
    switch (loaded.status) {
    case LoadStatus::Ok: return std::move(loaded.position);
    case LoadStatus::NoCurrentBook: problem(reporter, localized(language, msg::NoCurrentBook)); break;
    case LoadStatus::BadName:
        problem(reporter, loaded.base.find_first_not_of(" \t") == std::string::npos
                              ? localized(language, msg::BlankName)
                              : fill(language, msg::BadName, {book}));
        break;
    case LoadStatus::Missing: problem(reporter, fill(language, msg::Missing, {book, file})); break;
    case LoadStatus::Unreadable:
        problem(reporter,
                fill(language, loaded.base.empty() && !base ? msg::CurrentUnreadable : msg::Unreadable,
                     {book, file, loaded.notAFile ? localized(language, msg::NotAFile) : shown(loaded.reason)}));
        break;
    case LoadStatus::Garbled: problem(reporter, fill(language, msg::Garbled, {book, file})); break;
    }
    return std::nullopt;
}

std::optional<PendingTurn> beginTurn(const TurnRequest &request, Direction direction, Reporter &reporter,
                                     const TurnHooks &hooks, TurnOutcome &outcome)
{
    outcome = TurnOutcome::Refused;
    const MessageLanguage language = request.settings.messageLanguage();
    auto position = knownPosition(request.base, language, reporter);
    if (!position)
        return std::nullopt;
    const std::string book = shown(position->base);
    // A split or another step of this book is not waited for long: the
    // step is refused, and the position read again once the book is ours.
    std::string lockReason;
    auto lock = RunLock::forBook(position->base, kStepLockWait, {}, lockReason);
    if (!lock) {
        problem(reporter, localized(language, quorvit::msg::BookLockFailed,
                                    {book, shown(bookLockPath(position->base)),
                                     lockReason.empty() ? localized(language, quorvit::msg::BookLockTimeout)
                                                        : shown(lockReason)}));
        return std::nullopt;
    }
    position = knownPosition(position->base, language, reporter);
    if (!position)
        return std::nullopt;

    if (direction == Direction::Next && !position->hasNext()) {
        problem(reporter, fill(language, msg::AtLastSet, {book, std::to_string(position->sets)}));
        return std::nullopt;
    }
    if (direction == Direction::Previous && !position->hasPrevious()) {
        problem(reporter, fill(language, msg::AtFirstSet, {book}));
        return std::nullopt;
    }
    ReadingPosition turned = *position;
    turned.set += direction == Direction::Next ? 1 : -1;
    const std::string set = std::to_string(turned.set);

    // Everything the set needs is looked at before the lists change.
    std::vector<std::string> parts;
    if (auto missing = missingFiles(language, *position, turned.set, parts)) {
        problem(reporter, *missing + staysAt(language, *position));
        return std::nullopt;
    }

    entries::reset(request.lists);
    report(reporter, request.texts.resetDone);
    entries::addChosenFiles(request.lists, parts);
    enterPartCaptions(request.lists, 0, parts, CaptionRoom{request.model, request.settings.defaultUrl.size() + 2});
    report(reporter,
           fill(language, msg::SetEntered, {book, set, std::to_string(turned.sets), std::to_string(parts.size())}));
    if (hooks.listsFilled)
        hooks.listsFilled();

    // The parts hold HTML already.
    const generation::GenerationRequest generation{request.lists, request.model, false, request.settings,
                                                   request.texts};
    if (generation::generateSet(generation, reporter, hooks.entryDone) != generation::GenerationOutcome::Done) {
        problem(reporter, fill(language, msg::NotGenerated, {book, set}) + staysAt(language, *position));
        outcome = TurnOutcome::Failed;
        return std::nullopt;
    }
    outcome = TurnOutcome::Done;
    return PendingTurn{*position, std::move(turned), std::move(lock)};
}

TurnOutcome finishTurn(const PendingTurn &turn, SetUpload upload, MessageLanguage language, Reporter &reporter)
{
    const std::string book = shown(turn.to.base);
    const std::string set = std::to_string(turn.to.set);
    switch (upload) {
    case SetUpload::Uploaded: break;
    case SetUpload::NoPhone: reporter.console(fill(language, msg::NoPhone, {book, set})); break;
    case SetUpload::Failed:
        problem(reporter, fill(language, msg::NotUploaded, {book, set}) + staysAt(language, turn.from));
        return TurnOutcome::Failed;
    }
    if (auto failure = savePosition(turn.to)) {
        problem(reporter, fill(language, msg::NotSaved, {book, shown(failure->file), shown(failure->reason)}) +
                              staysAt(language, turn.from));
        return TurnOutcome::Failed;
    }
    report(reporter, positionText(language, turn.to));
    return TurnOutcome::Done;
}

TurnOutcome turnSet(const TurnRequest &request, Direction direction, Reporter &reporter, const TurnHooks &hooks)
{
    TurnOutcome outcome = TurnOutcome::Refused;
    const auto turn = beginTurn(request, direction, reporter, hooks, outcome);
    if (!turn)
        return outcome;
    const MessageLanguage language = request.settings.messageLanguage();
    SetUpload upload = SetUpload::NoPhone;
    if (request.phone && request.phone->connected())
        upload = request.phone->upload(request.model, language, reporter) ? SetUpload::Uploaded : SetUpload::Failed;
    return finishTurn(*turn, upload, language, reporter);
}

bool recordSplit(const std::string &base, std::int64_t parts, std::int64_t sets, MessageLanguage language,
                 Reporter &reporter, BoxOwner owner)
{
    const ReadingPosition position{base, sets, parts, 1};
    if (auto failure = savePosition(position)) {
        standardError(reporter,
                      fill(language, msg::NotSaved, {shown(base), shown(failure->file), shown(failure->reason)}),
                      owner);
        return false;
    }
    return true;
}

} // namespace quorvit::reading
