#pragma once

#include "settings/Messages.h"

// Input/output errors of the split. Each is the prefix of a message that goes
// on with the file's path and the system's reason: prefix + path + ": " + reason.
namespace quorvit::msg {

inline constexpr Bilingual SplitCannotCreateDirectory{"Не удалось создать каталог ",
                                                      "Cannot create the directory "};
inline constexpr Bilingual SplitCannotCreateFile{"Не удалось создать файл ", "Cannot create the file "};
inline constexpr Bilingual SplitCannotRead{"Не удалось прочитать файл ", "Cannot read the file "};
inline constexpr Bilingual SplitCannotWrite{"Не удалось записать файл ", "Cannot write the file "};
// The running split's progress: "<done> of <total> KB, <parts> parts".
inline constexpr Bilingual SplitProgressOf{" из ", " of "};
inline constexpr Bilingual SplitProgressParts{" КБ, частей: ", " KB, parts: "};

} // namespace quorvit::msg
