#pragma once

#include "settings/Messages.h"

// Messages about a source text's encoding. "%1" to "%5" stand for the
// arguments, given in Windows-1251.
namespace quorvit::encoding::msg {

// %1 file, %2 line, %3 column, %4 the character as U+XXXX.
inline constexpr Bilingual Unwritable{
    "Файл %1, строка %2, столбец %3: символ %4 нельзя записать в кодировке Windows-1251, "
    "через которую проходит текст страницы. Замените его в файле.",
    "File %1, line %2, column %3: the character %4 cannot be written in Windows-1251, "
    "which every page text passes through. Replace it in the file."};
// %1 file, %2 line, %3 column, %4 the bytes in hexadecimal, %5 the encoding.
inline constexpr Bilingual Unreadable{
    "Файл %1, строка %2, столбец %3: байты %4 не являются текстом в кодировке %5. Укажите кодировку файла.",
    "File %1, line %2, column %3: the bytes %4 are not %5 text. Choose the file's encoding."};

} // namespace quorvit::encoding::msg
