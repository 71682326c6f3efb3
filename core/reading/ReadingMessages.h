// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// The messages of reading a split book set by set. %1 is always the book's
// base name; the other placeholders are named beside each message.
namespace quorvit::reading::msg {

// %2 the set, %3 the number of sets.
inline constexpr Bilingual Position{"%1: набор %2 из %3", "%1: set %2 of %3"};
// %2 the set, %3 sets, %4 the number of parts entered.
inline constexpr Bilingual SetEntered{"%1: набор %2 из %3, в список внесено частей: %4",
                                      "%1: set %2 of %3, %4 parts entered"};
inline constexpr Bilingual NoCurrentBook{"Разрезанной книги пока нет: сначала разрежьте файл.",
                                         "There is no split book yet: split a file first."};
inline constexpr Bilingual BadName{"«%1» не может быть именем книги: в нём есть «/» или «.».",
                                   "\"%1\" cannot name a book: it holds a \"/\" or a \".\"."};
inline constexpr Bilingual BlankName{"Пустое имя не может быть именем книги.", "An empty name cannot name a book."};
// %2 the progress file.
inline constexpr Bilingual Missing{"Книга %1 не найдена: нет файла %2. Разрежьте файл заново.",
                                   "The book %1 is not known: %2 is missing. Split the file again."};
// %2 the file, %3 the system's reason.
inline constexpr Bilingual Unreadable{"Не удалось прочитать положение книги %1 (%2: %3).",
                                      "The reading position of %1 cannot be read (%2: %3)."};
// %2 the file, %3 the system's reason.
inline constexpr Bilingual CurrentUnreadable{"Не удалось узнать текущую книгу (%2: %3).",
                                             "The current book cannot be told (%2: %3)."};
// The reason when the position's file is a FIFO, a device or the like.
inline constexpr Bilingual NotAFile{"это не обычный файл", "not a regular file"};
inline constexpr Bilingual Garbled{"Файл %2 не содержит положения книги %1. Разрежьте файл заново.",
                                   "%2 holds no reading position of %1. Split the file again."};
// %2 the number of sets.
inline constexpr Bilingual AtLastSet{"%1: набор %2 из %2 — последний, следующего нет.",
                                     "%1: set %2 of %2 is the last; there is no next set."};
inline constexpr Bilingual AtFirstSet{"%1: набор 1 — первый, предыдущего нет.",
                                      "%1: set 1 is the first; there is no previous set."};
// Each of the following goes on with StaysAt. %2 the folder or file.
inline constexpr Bilingual FolderMissing{"Папка %2 отсутствует.", "The folder %2 is missing."};
inline constexpr Bilingual PartMissing{"Файл части %2 отсутствует.", "The part file %2 is missing."};
// %2 the set turned to.
inline constexpr Bilingual NotGenerated{"Набор %2 книги %1 не создан.", "Set %2 of %1 was not generated."};
inline constexpr Bilingual NotUploaded{"Набор %2 книги %1 загружен в телефон не полностью; подключите телефон и "
                                       "повторите.",
                                       "Set %2 of %1 did not fully reach the phone; connect the phone and try again."};
// %2 the file that failed, %3 the system's reason.
inline constexpr Bilingual NotSaved{"Не удалось запомнить положение книги %1 (%2: %3).",
                                    "Cannot remember the position of %1 (%2: %3)."};
// %2 the set, %3 sets.
inline constexpr Bilingual StaysAt{" Книга %1 остаётся на наборе %2 из %3.", " The book %1 stays at set %2 of %3."};
// %2 the set.
inline constexpr Bilingual NoPhone{"Телефон не подключен: набор %2 книги %1 создан в папке upload, загрузите его "
                                   "позже.",
                                   "Phone not connected: set %2 of %1 is in the folder upload; upload it later."};

} // namespace quorvit::reading::msg
