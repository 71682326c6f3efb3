#pragma once

#include "settings/Messages.h"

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

inline constexpr Bilingual SplitRemovingOldParts{"Удаление старых частей: ", "Removing the old parts: "};
// {folder} is filled in.
inline constexpr Bilingual SplitOldPartsGone{"Разрезание отменено; старые части в {folder} уже удалены.",
                                             "The split was cancelled; the old parts in {folder} are removed already."};

// A whole message; {source} and {part} are filled in.
inline constexpr Bilingual SplitSourceIsOwnPart{
    "Исходный файл {source} — это файл {part}, который разрезание перезаписывает. Выберите другой файл.",
    "The source file {source} is {part}, which the split writes itself. Choose another file."};

} // namespace quorvit::msg
