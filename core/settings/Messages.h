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
// Fatal data errors (their boxes are titled FatalTitle).
inline constexpr Bilingual FileAccessDenied{"Ошибка доступа к файлу! Выполнение программы прервано.",
                                            "File access denied. Program halted."};
inline constexpr Bilingual SizeExceeded{"Размер файла превысил пределы! Выполнение программы прервано.",
                                        "The size of a file exceeds limits! Program halted."};

} // namespace msg

} // namespace quorvit
