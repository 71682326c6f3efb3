// SPDX-License-Identifier: GPL-2.0-or-later
#include "reading/PartCaptions.h"

#include "entries/EntryLists.h"
#include "generation/IndexRecords.h"
#include "text/Cp1251.h"

#include <algorithm>
#include <fstream>

namespace quorvit::reading {

namespace {

// The part header is short; a title is never longer than this.
constexpr std::size_t kHeaderBytes = 4096;

std::string unescaped(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kEscapes[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[escape, c] : kEscapes)
            if (text.substr(i, escape.size()) == escape) {
                out += c;
                i += escape.size();
                replaced = true;
                break;
            }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

bool isPlainPartTitle(std::string_view title)
{
    constexpr std::string_view kPlain = "Part ";
    if (!title.starts_with(kPlain) || title.size() == kPlain.size())
        return false;
    title.remove_prefix(kPlain.size());
    return std::all_of(title.begin(), title.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool fits(const std::string &caption, const CaptionRoom &room)
{
    const bool c350 = !room.model || *room.model == PhoneModel::C350;
    const bool others = !room.model || *room.model != PhoneModel::C350;
    if (c350 && generation::lcdInRecord(9, std::string(room.urlBytes, 'u'), generation::captionUtf16(caption)).size() >
                    generation::kLcdSlot)
        return false;
    return !others || text::toUtf8(caption).size() <= generation::kMaxCounted;
}

} // namespace

std::string partTitle(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string header(kHeaderBytes, '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    header.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t start = header.find("<title>");
    if (start == std::string::npos)
        return {};
    const std::size_t end = header.find("</title>", start);
    if (end == std::string::npos)
        return {};
    const std::string title = unescaped(std::string_view(header).substr(start + 7, end - start - 7));
    if (isPlainPartTitle(title))
        return {};
    return text::fromUtf8Lossy(title);
}

std::string fittedCaption(const std::string &caption, const CaptionRoom &room)
{
    if (fits(caption, room))
        return caption;
    std::string title = caption;
    std::string suffix;
    // " (2/4)": where the part is in its chapter.
    if (const std::size_t open = caption.rfind(" (");
        open != std::string::npos && caption.ends_with(')') && caption.find('/', open) != std::string::npos) {
        title = caption.substr(0, open);
        suffix = caption.substr(open);
    }
    const std::string ellipsis = "\x85";
    while (!title.empty() && !fits(title + ellipsis + suffix, room))
        title.pop_back();
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    std::string fitted = title + ellipsis + suffix;
    while (!fitted.empty() && !fits(fitted, room))
        fitted.pop_back();
    return fitted;
}

void enterPartCaptions(EntryLists &lists, std::int32_t firstRow, const std::vector<std::string> &parts,
                       const CaptionRoom &room)
{
    std::int32_t filledTo = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const auto row = static_cast<std::int32_t>(firstRow + static_cast<std::int32_t>(k));
        if (row < 0 || row >= EntryLists::kRows)
            break;
        if (!lists.row(EntryLists::List::Caption, row).empty())
            continue;
        const std::string title = partTitle(parts[k]);
        if (title.empty())
            continue;
        lists.setRow(EntryLists::List::Caption, row, fittedCaption(title, room));
        filledTo = row + 1;
    }
    if (filledTo > lists.count(EntryLists::List::Caption))
        lists.setCount(EntryLists::List::Caption, filledTo);
}

} // namespace quorvit::reading
