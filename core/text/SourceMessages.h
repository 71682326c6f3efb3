// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// Messages about a source text's encoding. "%1" to "%5" stand for the
// arguments, given in Windows-1251.
namespace quorvit::text::msg {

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

// %1 file, %2 line, %3 column, %4 the character as U+XXXX, %5 the encoding.
inline constexpr Bilingual BoxDrawing{
    "Файл %1, строка %2, столбец %3: символ %4 — знак псевдографики; в тексте в кодировке %5 его почти не бывает, "
    "скорее всего файл в другой кодировке. Укажите кодировку файла.",
    "File %1, line %2, column %3: the character %4 is a box-drawing one, which a %5 text hardly holds; the file is "
    "likely in another encoding. Choose the file's encoding."};
// %1 file, %2 encoding, %3 characters replaced.
inline constexpr Bilingual TooManyReplaced{
    "Файл %1, прочитанный в кодировке %2: %3 символов (больше 5 % текста) нельзя записать в кодировке "
    "Windows-1251; скорее всего файл в другой кодировке. Укажите кодировку файла.",
    "The file %1, read as %2: %3 of its characters (more than 5 per cent) cannot be written in Windows-1251; the "
    "file is likely in another encoding. Choose the file's encoding."};
// %1 file, %2 how many, %3 what became of them (the kinds below, joined by
// ", "), %4 the characters as U+XXXX, %5 line and %6 column of the first.
inline constexpr Bilingual Replaced{
    "Файл %1: символы, которых нет в Windows-1251 (%2): %3: %4; первый в строке %5, столбец %6.",
    "File %1: characters that Windows-1251 lacks (%2): %3: %4; the first at line %5, column %6."};
// %1 how many, %2 the replacement.
inline constexpr Bilingual KindDropped{"пропущено %1", "left out %1"};
inline constexpr Bilingual KindNearest{"записано близкими буквами %1", "written in their nearest form %1"};
inline constexpr Bilingual KindReplaced{"заменено на \"%2\" %1", "replaced by \"%2\" %1"};
// %1 file, %2 line, %3 column.
inline constexpr Bilingual NulByte{
    "Файл %1, строка %2, столбец %3: нулевой байт; в тексте его не бывает. Укажите кодировку файла или выберите "
    "другой файл.",
    "File %1, line %2, column %3: a NUL byte, which no text holds. Choose the file's encoding or another file."};
// %1 file.
inline constexpr Bilingual EncodingNotForBook{"Файл %1 — книга, она сама указывает свою кодировку: --encoding не "
                                              "используется.",
                                              "File %1 is a book, which names its own encoding: --encoding is not "
                                              "used."};
inline constexpr Bilingual BasisMostlyUtf8{"текст в UTF-8, кроме отдельных байтов",
                                           "the text is UTF-8 but for a few bytes"};

// %1 file, %2 the encoding, %3 how it was found (one of the texts below).
inline constexpr Bilingual Notice{"Файл %1: кодировка %2 (%3).", "File %1: encoding %2 (%3)."};
inline constexpr Bilingual BasisChosen{"выбрана", "chosen"};
inline constexpr Bilingual BasisByteOrderMark{"по метке порядка байтов", "by its byte order mark"};
inline constexpr Bilingual BasisUtf16Pattern{"по старшим байтам UTF-16", "by the high bytes of UTF-16"};
inline constexpr Bilingual BasisValidUtf8{"текст в UTF-8", "the text is valid UTF-8"};
inline constexpr Bilingual BasisPlainAscii{"только символы ASCII", "plain ASCII"};
inline constexpr Bilingual BasisDetector{"определена по тексту", "guessed from the text"};
inline constexpr Bilingual BasisNoVerdict{"не распознана, читается как Windows-1251",
                                          "not recognised, read as Windows-1251"};

} // namespace quorvit::text::msg
