// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The generation run's own messages beyond those of Messages.h.
// "%1", "%2", "%3" stand for the arguments of fill(), given in Windows-1251.
namespace quorvit::generation::msg {

// %1 entry number (1-based), %2 record length, %3 slot size.
inline constexpr Bilingual RecordTooLong{
    "Элемент %1: его запись в файле lcd_in заняла бы %2 байт, а ячейка записи вмещает только %3 байт. "
    "Сократите URL или описание. Файлы не созданы.",
    "Entry %1: its record in lcd_in would take %2 bytes, but a record slot holds only %3 bytes. "
    "Shorten its URL or caption. No files were generated."};
// %1 entry number, %2 length in bytes, %3 limit.
inline constexpr Bilingual UrlTooLong{
    "Элемент %1: URL занимает %2 байт, а файл l_in вмещает не более %3 байт. Файлы не созданы.",
    "Entry %1: its URL takes %2 bytes, but l_in holds at most %3 bytes. No files were generated."};
inline constexpr Bilingual CaptionTooLong{
    "Элемент %1: описание занимает в UTF-8 %2 байт, а файл l_in вмещает не более %3 байт. Файлы не созданы.",
    "Entry %1: its caption takes %2 bytes in UTF-8, but l_in holds at most %3 bytes. No files were generated."};
// %1 entry number, %2 the pattern, %3 the formatter's error.
inline constexpr Bilingual BadDefaultUrl{
    "Элемент %1: шаблон URL по умолчанию \"%2\" не подходит (%3). Файлы не созданы.",
    "Entry %1: the default URL pattern \"%2\" cannot be used (%3). No files were generated."};
inline constexpr Bilingual BadDefaultCaption{
    "Элемент %1: шаблон описания по умолчанию \"%2\" не подходит (%3). Файлы не созданы.",
    "Entry %1: the default caption pattern \"%2\" cannot be used (%3). No files were generated."};
// %1 entry number, %2 what is wrong with the book (books::errorText).
inline constexpr Bilingual BookUnreadable{"Элемент %1: %2. Файлы не созданы.",
                                          "Entry %1: %2. No files were generated."};
// %1 entry number, %2 bytes of the book's text on the page, %3 bytes of the whole text.
inline constexpr Bilingual BookCut{
    "Элемент %1: книга длиннее одной страницы, на страницу вошло только её начало (%2 из %3 байт текста). "
    "Чтобы прочитать её целиком, разрежьте её на части по главам.",
    "Entry %1: the book is longer than one page; only its beginning is on the page (%2 of %3 bytes of text). "
    "To read all of it, split it into parts by chapter."};
// The same when the book was read only as far as %3 bytes of text.
inline constexpr Bilingual BookCutLonger{
    "Элемент %1: книга длиннее одной страницы, на страницу вошло только её начало (%2 байт из более чем %3 байт "
    "текста). Чтобы прочитать её целиком, разрежьте её на части по главам.",
    "Entry %1: the book is longer than one page; only its beginning is on the page (%2 of more than %3 bytes of "
    "text). To read all of it, split it into parts by chapter."};
// %1 entry number, %2 the source file, %3 the file of the run that it is.
inline constexpr Bilingual SourceIsOutput{
    "Элемент %1: исходный файл %2 — это файл %3, который генерация перезаписывает. Выберите другой файл. "
    "Файлы не созданы.",
    "Entry %1: its source file %2 is %3, which the generation writes itself. Choose another file. "
    "No files were generated."};
// %1 folder or file name, %2 the system's reason.
inline constexpr Bilingual CannotCreateFolder{"Не удалось создать папку %1: %2. Генерация остановлена",
                                              "Cannot create the folder %1: %2. Generation stopped"};
inline constexpr Bilingual CannotWriteFile{"Не удалось записать файл %1: %2. Генерация остановлена",
                                           "Cannot write the file %1: %2. Generation stopped"};
inline constexpr Bilingual CannotReadFile{"Не удалось прочитать файл %1: %2. Генерация остановлена",
                                          "Cannot read the file %1: %2. Generation stopped"};
inline constexpr Bilingual CannotRemoveFile{"Не удалось удалить файл %1: %2. Генерация остановлена",
                                            "Cannot remove the file %1: %2. Generation stopped"};

// The Windows-1251 text of a message with its placeholders filled.
inline std::string fill(MessageLanguage language, const Bilingual &message,
                        std::initializer_list<std::string_view> args)
{
    return localized(language, message, args);
}

} // namespace quorvit::generation::msg
