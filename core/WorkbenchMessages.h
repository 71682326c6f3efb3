// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

// Why an action cannot start now: the status line says it.
namespace quorvit::msg {

inline constexpr Bilingual BusyUploading{"Идёт загрузка в телефон: дождитесь её окончания или нажмите «Отмена».",
                                         "An upload to the phone is running: wait for it to end or press Cancel."};
inline constexpr Bilingual BusyRemoving{"Идёт удаление набора из телефона: дождитесь его окончания.",
                                        "The set is being removed from the phone: wait for it to end."};
inline constexpr Bilingual BusySplitting{"Идёт разрезание файла: дождитесь его окончания или нажмите «Отмена».",
                                         "A file is being split: wait for it to end or press Cancel."};
inline constexpr Bilingual BusyTurning{"Идёт переход к другому набору книги: дождитесь его окончания.",
                                       "A set of the book is being entered: wait for it to end."};
inline constexpr Bilingual BusyGenerating{"Идёт генерация файлов: дождитесь её окончания.",
                                          "Files are being generated: wait for it to end."};
inline constexpr Bilingual GenerationCancelled{"Генерация отменена: папка upload не изменилась.",
                                               "Generate cancelled: upload/ is as it was."};
inline constexpr Bilingual SetLocked{"Набор уже сгенерирован: нажмите «Сброс», чтобы начать новый.",
                                     "The set has been generated: press Reset to start a new one."};

// Before a set step uploads to a connected phone. %1 the step, as its
// command shows it.
inline constexpr Bilingual ConfirmStepTitle{"Переход к набору", "Set step"};
inline constexpr Bilingual ConfirmStep{"%1\n\nСписки будут очищены, набор сгенерирован и загружен в подключенный "
                                       "телефон. Продолжить?",
                                       "%1\n\nThe lists are emptied, the set is generated and uploaded to the "
                                       "connected phone. Go on?"};
inline constexpr Bilingual DontAskAgain{"не спрашивать", "Don't ask again"};
inline constexpr Bilingual StepDeclined{"Переход к другому набору отменён.", "The set step was cancelled."};

// The status line after a Generate, once for the whole set; the Russian
// noun follows the number.
inline constexpr Bilingual GeneratedOne{"%1 файл сгенерирован", "%1 file generated"};
inline constexpr Bilingual GeneratedFew{"%1 файла сгенерировано", "%1 files generated"};
inline constexpr Bilingual GeneratedMany{"%1 файлов сгенерировано", "%1 files generated"};

} // namespace quorvit::msg
