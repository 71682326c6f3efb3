#pragma once

#include <string>
#include <string_view>

// The messages the program composes itself. Each exists in Russian and in
// English; the message language picks one at the moment it is shown.
// Texts here are UTF-8 literals; text() gives the Windows-1251 form the core
// works with.
namespace quorvit {

enum class MessageLanguage { Russian, English };

struct Bilingual {
    std::string_view ru;
    std::string_view en;
};

// The Windows-1251 text of a message in the given language.
std::string text(MessageLanguage language, const Bilingual &message);

// A Windows-1251 text from a UTF-8 literal of the program's own.
std::string w1251(std::string_view utf8);

namespace msg {

// Title of the fatal boxes (owned by the main window or a dialog).
inline constexpr Bilingual FatalTitle{"Ошибка!", "Error!"};
// Title of the phone link's boxes: English in both languages.
inline constexpr std::string_view PhoneErrorTitle = "Error!";

// Fatal data errors.
inline constexpr Bilingual FileAccessDenied{"Ошибка доступа к файлу! Выполнение программы прервано.",
                                            "File access denied. Program halted."};
inline constexpr Bilingual SizeExceeded{"Размер файла превысил пределы! Выполнение программы прервано.",
                                        "The size of a file exceeds limits! Program halted."};

// Phone link.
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

} // namespace msg

} // namespace quorvit
