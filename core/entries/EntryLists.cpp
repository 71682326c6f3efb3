// SPDX-License-Identifier: GPL-2.0-or-later
#include "EntryLists.h"

namespace quorvit {

namespace {
const std::string kEmpty;
std::size_t slot(EntryLists::List list)
{
    return static_cast<std::size_t>(list);
}
} // namespace

const std::string &EntryLists::row(List list, int index) const
{
    if (index < 0 || index >= kRows)
        return kEmpty;
    return m_rows[slot(list)][static_cast<std::size_t>(index)];
}

void EntryLists::setRow(List list, int index, std::string text)
{
    if (index < 0 || index >= kRows)
        return;
    m_rows[slot(list)][static_cast<std::size_t>(index)] = std::move(text);
}

std::int32_t EntryLists::count(List list) const
{
    return m_counts[slot(list)];
}

void EntryLists::setCount(List list, std::int32_t n)
{
    m_counts[slot(list)] = n > kRows ? kRows : n;
}

void EntryLists::clear()
{
    for (auto &list : m_rows)
        for (auto &r : list)
            r.clear();
    m_counts = {};
}

} // namespace quorvit
