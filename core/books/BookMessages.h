// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// Texts that reading a book adds to the book's own text (UTF-8 literals).
namespace quorvit::msg {

inline constexpr Bilingual BookImage{"[рисунок]", "[image]"};
inline constexpr Bilingual BookNotes{"Примечания", "Notes"};
// Of a book that cannot be read, after "The book <file>: ".
inline constexpr Bilingual BookDrm{"книга защищена от копирования (DRM) и не может быть прочитана; "
                                   "читаются только книги без DRM",
                                   "the book is locked by DRM (copy protection) and cannot be read; "
                                   "only books without DRM are read"};
// After "Cannot read the book <file>: "; the loader's words follow in brackets.
inline constexpr Bilingual BookNoReader{"не загружается модуль чтения книг libquorvit-formats.so",
                                        "the module that reads books, libquorvit-formats.so, cannot be loaded"};
inline constexpr Bilingual BookDamaged{"файл повреждён или обрезан", "the file is damaged or cut short"};

} // namespace quorvit::msg

namespace quorvit::books::detail {

inline std::string_view pick(MessageLanguage language, const Bilingual &message)
{
    return language == MessageLanguage::English ? message.en : message.ru;
}

} // namespace quorvit::books::detail
