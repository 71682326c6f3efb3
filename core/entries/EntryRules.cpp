// SPDX-License-Identifier: GPL-2.0-or-later
#include "entries/EntryRules.h"

#include "Report.h"
#include "text/Format.h"
#include "text/Messages.h"

#include <filesystem>
#include <system_error>

namespace quorvit::entries {

ListButtons listButtons(const EntryLists &lists, List list, bool locked)
{
    if (locked)
        return {};
    return {lists.count(list) < EntryLists::kRows, lists.count(list) > 0};
}

Outcome addText(EntryLists &lists, List list, const std::string &text)
{
    if (text.empty())
        return Outcome::Empty;
    const std::int32_t count = lists.count(list);
    // A count below 0 (set so by a dialog) must not write outside the list.
    if (count >= EntryLists::kRows || count < 0)
        return Outcome::Nothing;
    lists.setRow(list, count, text);
    lists.setCount(list, count + 1);
    return Outcome::Added;
}

bool isExistingFile(const std::string &path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

Outcome addFile(EntryLists &lists, const std::string &path)
{
    if (path.empty())
        return Outcome::Empty;
    if (!isExistingFile(path))
        return Outcome::NoSuchFile;
    return addText(lists, List::File, path);
}

Outcome removeLast(EntryLists &lists, List list)
{
    const std::int32_t count = lists.count(list);
    if (count <= 0)
        return Outcome::Nothing;
    lists.setCount(list, count - 1);
    lists.setRow(list, count - 1, std::string());
    return Outcome::Removed;
}

void addChosenFiles(EntryLists &lists, const std::vector<std::string> &paths)
{
    std::int32_t count = lists.count(List::File);
    if (count < 0)
        count = 0;
    std::int32_t row = count;
    for (const std::string &path : paths)
        lists.setRow(List::File, row++, path); // rows of 10 and more are ignored
    const auto chosen = static_cast<std::int64_t>(paths.size());
    lists.setCount(List::File,
                   chosen + count > EntryLists::kRows ? EntryLists::kRows : static_cast<std::int32_t>(chosen + count));
}

std::optional<std::string> autofill(EntryLists &lists, List list, const std::string &mask, std::int64_t start,
                                    int count, MessageLanguage language)
{
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        text::FormatResult result = text::formatPattern(mask, std::to_string(start + i));
        if (!result)
            return standardErrorText(formatErrorText(language, result.error, mask));
        rows.push_back(std::move(*result.text));
    }
    const std::int32_t first = lists.count(list);
    for (int i = 0; i < count; ++i)
        lists.setRow(list, first + i, std::move(rows[static_cast<std::size_t>(i)]));
    for (std::int32_t row = first + count; row < EntryLists::kRows; ++row)
        lists.setRow(list, row, std::string());
    lists.setCount(list, first + count);
    return std::nullopt;
}

Outcome reset(EntryLists &lists)
{
    lists.clear();
    return Outcome::Reset;
}

std::string fileRowName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace quorvit::entries
