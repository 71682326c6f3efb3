// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// The phone link's messages. The placeholders in braces ({list}, {line},
// {name}, {path}, ...) are filled in before a text is shown.
namespace quorvit::phone::msg {

// Title of the phone link's boxes: English in both languages.
inline constexpr std::string_view PhoneErrorTitle = "Error!";

// Boxes and console lines of the connection monitor, the upload and the removal.
inline constexpr Bilingual PhoneInitError{"Ошибка инициализации телефона!", "Phone initialization error!"};
inline constexpr Bilingual ConnectBox{
    "Невозможно присоединиться к телефону! Пожалуйста подключите телефон и повторите попытку!",
    "Can not connect to phone! Plese connect phone and try again!"};
inline constexpr Bilingual ConnectLine{"Невозможно присоединиться к телефону!", "Can not connect to phone!"};
inline constexpr Bilingual NoSpace{"Недостаточно свободного места в памяти телефона!",
                                   "Not enough space in phone memory!"};
inline constexpr Bilingual CreateError{"Ошибка создания файла!", "File create error!"};
inline constexpr Bilingual WriteErrorPrefix{"Ошибка записи файла ", "Error write file "};
// The phone did not take the close of a written file.
inline constexpr Bilingual CloseErrorPrefix{"Телефон не подтвердил запись файла ",
                                            "The phone did not confirm the write of the file "};
// "Free phone memory: " + kilobytes + " Kb"
inline constexpr Bilingual FreeMemoryPrefix{"В памяти телефона свободно: ", "Free phone memory: "};
inline constexpr Bilingual KbSuffix{" Кб", " Kb"};
// "File " + name + " uploaded"
inline constexpr Bilingual UploadedPrefix{"Файл ", "File "};
inline constexpr Bilingual UploadedSuffix{" успешно загружен", " uploaded"};
// "File " + path + " deleted from phone." / "File delete error: " + path
inline constexpr Bilingual DeletedPrefix{"Файл ", "File "};
inline constexpr Bilingual DeletedSuffix{" успешно удален.", " deleted from phone."};
inline constexpr Bilingual DeleteErrorPrefix{"Ошибка удаления файла ", "File delete error: "};
inline constexpr Bilingual DeleteErrorSuffix{"!", ""};
// Connection monitor.
inline constexpr Bilingual ConnectedStatusPrefix{"Телефон подключен. В памяти телефона свободно: ",
                                                 "Phone connected. Free phone memory: "};
inline constexpr Bilingual ConnectOk{"Подключение к телефону: OK", "Connect to phone: OK"};
inline constexpr Bilingual NotConnected{"Телефон не подключен.", "Phone not connected."};
// One line for every name of the removal list the phone does not hold.
// %1 the index that could not be deleted.
inline constexpr Bilingual PagesKept{
    "Индекс %1 не удалён, поэтому страницы оставлены в телефоне: удалите набор ещё раз.",
    "The index %1 was not deleted, so the pages stay on the phone: delete the set again."};
inline constexpr Bilingual NotOnPhone{"Нет в телефоне (удалять нечего): ", "Not on the phone (nothing to delete): "};
// One line for every name the phone refused to delete without saying whether
// it holds it: a phone refuses a missing name as well.
inline constexpr Bilingual NotKnownOnPhone{
    "Неизвестно, есть ли в телефоне (телефон отказался удалить и не ответил, есть ли такой файл): ",
    "Not known whether on the phone (it refused the delete and did not say whether it holds the file): "};
// The last line of an upload that ran.
inline constexpr Bilingual UploadSummary{"Загружено файлов: {files}, {bytes} байт; ошибок: {failures}.",
                                         "Files uploaded: {files}, {bytes} bytes; failures: {failures}."};
// The last line of a removal.
inline constexpr Bilingual RemovalSummary{
    "Удаление из телефона: удалено файлов: {removed}; не было в телефоне: {absent}; "
    "ошибок: {failures}.",
    "Removal from the phone: files deleted: {removed}; not on the phone: {absent}; "
    "failures: {failures}."};
// The same when some names were neither deleted nor known to be missing.
inline constexpr Bilingual RemovalSummaryNotKnown{
    "Удаление из телефона: удалено файлов: {removed}; не было в телефоне: {absent}; неизвестно: {unknown}; "
    "ошибок: {failures}.",
    "Removal from the phone: files deleted: {removed}; not on the phone: {absent}; not known: {unknown}; "
    "failures: {failures}."};
// The last line of an upload whose removal could not delete an old index:
// the pages it may name are not touched.
inline constexpr Bilingual UploadStoppedIndexKept{
    "Загрузка остановлена до первого файла: старый индекс {index} не удалён и может называть страницы в телефоне. "
    "Набор в телефоне оставлен как был; ни один файл нового набора не записан.",
    "Upload stopped before its first file: the old index {index} was not deleted, and it may name the pages on the "
    "phone. The set on the phone is left as it was; no file of the new set was written."};
// The last line of an upload a file of which failed: the failure, then
// what became of the files it wrote.
inline constexpr Bilingual UploadFailed{
    "Загрузка не удалась: файл {name} не попал в телефон целиком, поэтому индекс набора не записан.",
    "Upload failed: {name} did not reach the phone whole, so the set's index was not written."};
inline constexpr Bilingual WrittenRemoved{" Записанное этой загрузкой снова удалено: {paths}.",
                                          " Removed again what this upload wrote: {paths}."};
inline constexpr Bilingual NothingWrittenLeft{" Из записанного этой загрузкой в телефоне ничего не осталось.",
                                              " Nothing this upload wrote is left on the phone."};
inline constexpr Bilingual WrittenLeft{
    " В телефоне остались файлы, которые не называет ни один индекс: {paths}; удалите их кнопкой «Удалить».",
    " Left on the phone, named by no index: {paths}; remove them with Delete."};
inline constexpr Bilingual WrittenLeftNoPhone{
    " Телефон не отвечает; в нём остались файлы, которые не называет ни один индекс: {paths}. Удалите их кнопкой "
    "«Удалить», когда телефон снова будет подключён.",
    " The phone does not answer; left on it, named by no index: {paths}. Remove them with Delete once the phone is "
    "connected again."};
// The same two when the old index may still be on the phone (its delete was
// refused and the phone did not say whether it holds it): followed by OldIndexMayStay.
inline constexpr Bilingual WrittenLeftMaybeNamed{" В телефоне остались файлы: {paths}.",
                                                 " Left on the phone: {paths}."};
inline constexpr Bilingual WrittenLeftMaybeNamedNoPhone{" Телефон не отвечает; в нём остались файлы: {paths}.",
                                                        " The phone does not answer; left on it: {paths}."};
inline constexpr Bilingual OldIndexMayStay{
    " В телефоне, возможно, остался старый индекс {index}, который телефон отказался удалить: удалите набор кнопкой "
    "«Удалить» перед следующей загрузкой.",
    " The phone may still hold the old index {index}, which it refused to delete: delete the set with Delete before "
    "the next upload."};
inline constexpr Bilingual UploadCancelled{
    "Загрузка отменена: загружено файлов: {files}, {bytes} байт; не загружено: {left}.",
    "Upload cancelled: files uploaded: {files}, {bytes} bytes; not uploaded: {left}."};
inline constexpr Bilingual LibraryMissing{"Библиотека доступа к телефону не найдена: ",
                                          "Phone access library not found: "};

// Checks of the list file, made before anything on the phone is touched.
inline constexpr Bilingual ListUnreadable{"Не удалось прочитать файл списка {list}.",
                                          "The list file {list} cannot be read."};
inline constexpr Bilingual ListEmpty{"Файл списка {list} пуст.", "The list file {list} is empty."};
inline constexpr Bilingual LineEmpty{"Строка {line} файла списка {list} пуста.",
                                     "Line {line} of the list file {list} is empty."};
inline constexpr Bilingual LineBadName{
    "Строка {line} файла списка {list} («{name}») не является именем файла в папке upload.",
    "Line {line} of the list file {list} (\"{name}\") is not the name of a file in the folder upload."};
inline constexpr Bilingual LineMissing{"Файл «{name}» из строки {line} файла списка {list} отсутствует в папке upload.",
                                       "The file \"{name}\" of line {line} of the list file {list} is missing from "
                                       "the folder upload."};
inline constexpr Bilingual LineIsLink{
    "«{name}» из строки {line} файла списка {list} является ссылкой; загружаются только файлы самой папки upload.",
    "\"{name}\" of line {line} of the list file {list} is a link; only files of the folder upload itself are "
    "uploaded."};
inline constexpr Bilingual PageNotWhole{
    "Файл страницы «{name}» из строки {line} файла списка {list} неполон: его длина не совпадает с размером в его "
    "заголовке.",
    "The page file \"{name}\" of line {line} of the list file {list} is not whole: its length does not match the "
    "size in its header."};
inline constexpr Bilingual IndexNotWhole{
    "Файл индекса «{name}» из строки {line} файла списка {list} неполон или не подходит для этой модели.",
    "The index file \"{name}\" of line {line} of the list file {list} is not whole or not one of this model."};
inline constexpr Bilingual NoIndex{"Файл списка {list} называет страницы, но не файл индекса «{name}».",
                                   "The list file {list} names pages but not the index file \"{name}\"."};
inline constexpr Bilingual IndexMismatch{
    "Файл индекса «{name}» из строки {line} файла списка {list} называет страницы {indexed}, а в списке есть "
    "страницы {pages}.",
    "The index file \"{name}\" of line {line} of the list file {list} names the pages {indexed}, but the list holds "
    "the pages {pages}."};
// The whole set against the free space after the removal.
inline constexpr Bilingual SetTooLarge{
    "Набору нужно {needed} байт, а после удаления старого набора в телефоне будет свободно {free} байт.",
    "The set needs {needed} bytes, but the phone will have {free} bytes free once the old set is removed."};
// When the old set's size was not known, the set is measured again once the
// removal has run.
inline constexpr Bilingual SetTooLargeAfterRemoval{
    "Набору нужно {needed} байт, а в телефоне без старого набора свободно {free} байт. Ни один файл набора не "
    "записан.",
    "The set needs {needed} bytes, but the phone has {free} bytes free without the old set. No file of the set was "
    "written."};
inline constexpr Bilingual LineNotPlainFile{"«{name}» из строки {line} файла списка {list} не является обычным файлом.",
                                            "\"{name}\" of line {line} of the list file {list} is not a plain file."};
inline constexpr Bilingual LineUnreadable{"Не удалось прочитать файл «{name}» из строки {line} файла списка {list}.",
                                          "The file \"{name}\" of line {line} of the list file {list} cannot be read."};
inline constexpr Bilingual LineTooLarge{
    "Файл «{name}» из строки {line} файла списка {list} содержит 65536 байт или больше, а телефон принимает не "
    "более 65535 байт в одном файле.",
    "The file \"{name}\" of line {line} of the list file {list} holds 65536 bytes or more; the phone takes at most "
    "65535 bytes per file."};
// Follows each of the texts above.
inline constexpr Bilingual NothingChanged{" Загрузка не начата, в телефоне ничего не изменено.",
                                          " The upload did not start; nothing on the phone was changed."};

// A file that could be read at the check but not when its turn came.
inline constexpr Bilingual UploadReadError{"Не удалось прочитать файл {path}. Загрузка прервана.",
                                           "The file {path} cannot be read. The upload stopped."};

} // namespace quorvit::phone::msg
