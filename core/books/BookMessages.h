// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// Texts that reading a book adds to the book's own text (UTF-8 literals).
namespace quorvit::msg {

inline constexpr Bilingual BookImage{"[рисунок]", "[image]"};
inline constexpr Bilingual BookNotes{"Примечания", "Notes"};

} // namespace quorvit::msg

namespace quorvit::books::detail {

inline std::string_view pick(MessageLanguage language, const Bilingual &message)
{
    return language == MessageLanguage::English ? message.en : message.ru;
}

} // namespace quorvit::books::detail
