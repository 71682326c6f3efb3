// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvit {

class EntryLists;

// The captions of a book's parts: the phone's list of saved pages shows the
// caption, so a part entered from a split by chapter is captioned with its
// title ("Глава 3 (2/4)") rather than the default pattern.
namespace reading {

// Room in the index records for a caption: of the model, or of every model
// when none is known, beside a URL of urlBytes bytes.
struct CaptionRoom {
    std::optional<PhoneModel> model;
    std::size_t urlBytes = 64;
};

// The title in a part file's header, Windows-1251, or "" when it has none,
// cannot be read, or is a plain part's "Part <n>".
std::string partTitle(const std::string &path);

// The caption cut to what the index record holds; a trailing " (k/n)" is kept
// and the cut marked with an ellipsis.
std::string fittedCaption(const std::string &caption, const CaptionRoom &room);

// Fills each empty caption row from firstRow on with the title of the part
// entered in that row; a caption already there wins. The caption count grows
// to cover the rows filled.
void enterPartCaptions(EntryLists &lists, std::int32_t firstRow, const std::vector<std::string> &parts,
                       const CaptionRoom &room = {});

} // namespace reading
} // namespace quorvit
