#pragma once

#include "settings/Messages.h"

// The phone link's messages. The placeholders {list}, {line}, {name} and
// {path} are filled in before a text is shown.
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
inline constexpr Bilingual LibraryMissing{"Библиотека доступа к телефону не найдена: ",
                                          "Phone access library not found: "};

// Checks of the list file, made before anything on the phone is touched.
inline constexpr Bilingual ListUnreadable{"Не удалось прочитать файл списка {list}.",
                                          "The list file {list} cannot be read."};
inline constexpr Bilingual LineEmpty{"Строка {line} файла списка {list} пуста.",
                                     "Line {line} of the list file {list} is empty."};
inline constexpr Bilingual LineBadName{
    "Строка {line} файла списка {list} («{name}») не является именем файла в папке upload.",
    "Line {line} of the list file {list} (\"{name}\") is not the name of a file in the folder upload."};
inline constexpr Bilingual LineMissing{"Файл «{name}» из строки {line} файла списка {list} отсутствует в папке upload.",
                                       "The file \"{name}\" of line {line} of the list file {list} is missing from "
                                       "the folder upload."};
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
