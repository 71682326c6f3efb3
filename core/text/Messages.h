// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Format.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The messages the program composes itself. Each exists in Russian and in
// English; the message language picks one at the moment it is shown.
// Texts here are UTF-8 literals; localized() gives the Windows-1251 form the
// core works with.
namespace quorvit {

enum class MessageLanguage { Russian, English };

struct Bilingual {
    std::string_view ru;
    std::string_view en;
};

// The Windows-1251 text of a message in the given language.
std::string localized(MessageLanguage language, const Bilingual &message);

// The same with its placeholders "%1" to "%9" replaced by the arguments,
// which are Windows-1251 already. A placeholder without argument stays.
std::string localized(MessageLanguage language, const Bilingual &message, std::initializer_list<std::string_view> args);

// A Windows-1251 text from a UTF-8 literal of the program's own.
std::string w1251(std::string_view utf8);

// Why a Windows-1251 pattern (a default pattern, an autofill mask) cannot be
// filled, in words of the message language.
std::string formatErrorText(MessageLanguage language, text::FormatError error, std::string_view pattern);

namespace msg {

// The pattern helper's errors. %1 the pattern.
inline constexpr Bilingual FormatInvalid{"Формат '%1' неверен или несовместим с аргументом",
                                         "Format '%1' invalid or incompatible with argument"};
inline constexpr Bilingual FormatNoArgument{"Нет аргумента для формата '%1'", "No argument for format '%1'"};

// The kinds of file in the file dialogs' filters; these follow the
// interface's language (InterfaceTexts::language()).
inline constexpr Bilingual TextFiles{"Текстовые файлы", "Text files"};
inline constexpr Bilingual HtmlFiles{"Файлы HTML", "HTML files"};
inline constexpr Bilingual BookFiles{"Книги", "Books"};
inline constexpr Bilingual TextsAndBooks{"Тексты и книги", "Texts and books"};
inline constexpr Bilingual AllFiles{"Все файлы", "All files"};

// Title of the boxes of the data errors below.
inline constexpr Bilingual ErrorTitle{"Ошибка!", "Error!"};
// Mistakes in the user's data that stop one action. The program goes on with
// every entry in place; the action has written nothing.
// %1 entry number (1-based), %2 the source file.
inline constexpr Bilingual SourceMissing{"Элемент %1: файл «%2» не найден. Файлы не созданы.",
                                         "Entry %1: the file \"%2\" does not exist. No files were generated."};
// %1 entry number, %2 the source file, %3 the page body's size, %4 MaxSize.
inline constexpr Bilingual PageTooLarge{
    "Элемент %1: страница из файла «%2» занимает %3 байт, а предел (MaxSize) - %4 байт. "
    "Разрежьте файл на части и повторите. Файлы не созданы.",
    "Entry %1: the page made from \"%2\" takes %3 bytes, over the limit (MaxSize) of %4 bytes. "
    "Split the file into parts and try again. No files were generated."};
// %1 the source file.
inline constexpr Bilingual SplitSourceMissing{"Файл «%1» не найден. Ничего не разрезано.",
                                              "The file \"%1\" does not exist. Nothing was split."};
// %1 the list file.
inline constexpr Bilingual ListMissing{
    "Файл списка %1 не найден: сначала сгенерируйте набор для этой модели. В телефоне ничего не изменено.",
    "The list file %1 does not exist: generate the set for this model first. Nothing on the phone was changed."};
// The reason told for a source that is there but is no regular file (a FIFO,
// a device): reading it would hang or never end.
inline constexpr Bilingual NotPlainFile{"это не обычный файл", "not a regular file"};

} // namespace msg

} // namespace quorvit
