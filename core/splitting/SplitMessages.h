// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// Input/output errors of the split. Each is the prefix of a message that goes
// on with the file's path and the system's reason: prefix + path + ": " + reason.
namespace quorvit::msg {

inline constexpr Bilingual SplitCannotCreateDirectory{"Не удалось создать каталог ", "Cannot create the directory "};
inline constexpr Bilingual SplitCannotCreateFile{"Не удалось создать файл ", "Cannot create the file "};
inline constexpr Bilingual SplitCannotRead{"Не удалось прочитать файл ", "Cannot read the file "};
inline constexpr Bilingual SplitCannotWrite{"Не удалось записать файл ", "Cannot write the file "};
inline constexpr Bilingual SplitCannotClear{"Не удалось очистить каталог ", "Cannot clear the directory "};

// The running split's progress: "<done> of <total> KB, parts: <parts>".
inline constexpr Bilingual SplitProgressOf{" из ", " of "};
inline constexpr Bilingual SplitProgressParts{" КБ, частей: ", " KB, parts: "};

// The command line's summary of a whole split, one then many of each (%1 a
// count): "25 parts in 3 directories", then for a split by chapter
// "5 chapters, contents in " and the contents' file.
inline constexpr Bilingual SplitSummaryPart{"Частей: %1", "%1 part"};
inline constexpr Bilingual SplitSummaryParts{"Частей: %1", "%1 parts"};
inline constexpr Bilingual SplitSummaryDirectory{", папок: %1", " in %1 directory"};
inline constexpr Bilingual SplitSummaryDirectories{", папок: %1", " in %1 directories"};
inline constexpr Bilingual SplitSummaryChapter{"Глав: %1, оглавление в ", "%1 chapter, contents in "};
inline constexpr Bilingual SplitSummaryChapters{"Глав: %1, оглавление в ", "%1 chapters, contents in "};

// The title of a chapter that has none, before its number in the book.
inline constexpr Bilingual SplitUntitledChapter{"Глава ", "Chapter "};
inline constexpr Bilingual SplitRemovingOldParts{"Удаление старых частей: ", "Removing the old parts: "};
// {folder} is filled in.
inline constexpr Bilingual SplitOldPartsGone{"Разрезание отменено; старые части в {folder} уже удалены.",
                                             "The split was cancelled; the old parts in {folder} are removed already."};

// A whole message; {source} and {part} are filled in.
inline constexpr Bilingual SplitSourceIsOwnPart{
    "Исходный файл {source} — это файл {part}, который разрезание перезаписывает. Выберите другой файл.",
    "The source file {source} is {part}, which the split writes itself. Choose another file."};

// %1 the base name. Told once when another run holds the book.
inline constexpr Bilingual BookBusy{"Книгу %1 сейчас разрезает или листает другой запуск; ожидание его конца.",
                                    "Another run is splitting or turning the book %1; waiting for it to end."};
// %1 the book file, %2 the limit.
inline constexpr Bilingual BookTooManyChapters{
    "В книге %1 больше %2 глав, больше, чем разрезание по главам держит раздельно. Разрежьте её без "
    "деления на главы.",
    "The book %1 has more than %2 chapters, more than a split by chapter keeps apart. Split it without dividing "
    "it by chapter."};

} // namespace quorvit::msg
