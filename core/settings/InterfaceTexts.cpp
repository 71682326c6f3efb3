// SPDX-License-Identifier: GPL-2.0-or-later
#include "InterfaceTexts.h"

#include "SettingsFile.h"
#include "StartLanguage.h"
#include "text/Cp1251.h"
#include "text/Messages.h"

namespace quorvit::settings {

InterfaceTexts::InterfaceTexts()
    : toEndOfPage(w1251("в конец >")), startMessage(w1251("Укажите необходимые данные и нажмите \"Сгенерировать\"")),
      entryAdded(w1251("Успешно добавлено в список.")), nothingEntered(w1251("Вы не ввели информацию!")),
      noSuchFile(w1251("Указанный файл не существует!")), filesGenerated(w1251("Файлы сгенерированы!")),
      nothingToGenerate(w1251("Нет данных! Введите необходимые данные и повторите!")),
      entryRemoved(w1251("Удалено из списка.")), resetDone(w1251("Произведен сброс.")),
      fileSplit(w1251("Файл успешно разрезан на части."))
{
}

InterfaceTexts InterfaceTexts::english()
{
    InterfaceTexts texts;
    texts.toEndOfPage = "to the end >";
    texts.startMessage = "Enter the data and press \"Generate\"";
    texts.entryAdded = "Added to the list.";
    texts.nothingEntered = "You have not entered anything!";
    texts.noSuchFile = "The file does not exist!";
    texts.filesGenerated = "Files generated!";
    texts.nothingToGenerate = "No data! Enter the data and try again!";
    texts.entryRemoved = "Removed from the list.";
    texts.resetDone = "Reset done.";
    texts.fileSplit = "The file has been split into parts.";
    return texts;
}

InterfaceTexts InterfaceTexts::load(const SettingsFile &settingsFile, std::string_view language)
{
    const SettingsContent file = settingsFile.read();
    InterfaceTexts texts = speaksBuiltInEnglish(language) ? english() : InterfaceTexts();
    const auto read = [&](std::string_view key, std::string &target) {
        target = readWithDefault(file, language, key, target);
    };
    read("ToEndOfPage", texts.toEndOfPage);
    read("StartMessage", texts.startMessage);
    read("Message1", texts.entryAdded);
    read("Message2", texts.nothingEntered);
    read("Message3", texts.noSuchFile);
    read("Message4", texts.filesGenerated);
    read("Message5", texts.nothingToGenerate);
    read("Message6", texts.entryRemoved);
    read("Message7", texts.resetDone);
    read("Message8", texts.fileSplit);
    return texts;
}

MessageLanguage InterfaceTexts::language() const
{
    for (const char byte : startMessage) {
        const char32_t codePoint = text::toUnicode(static_cast<unsigned char>(byte));
        if (codePoint >= 0x400 && codePoint <= 0x4FF)
            return MessageLanguage::Russian;
    }
    return MessageLanguage::English;
}

std::string readWithDefault(const SettingsContent &file, std::string_view language, std::string_view key,
                            std::string_view builtIn)
{
    return file.readText(language, key, builtIn);
}

std::optional<std::string> readIfPresent(const SettingsContent &file, std::string_view language, std::string_view key)
{
    return file.readTextIfPresent(language, key);
}

std::string readWithDefault(const SettingsFile &file, std::string_view language, std::string_view key,
                            std::string_view builtIn)
{
    return readWithDefault(file.read(), language, key, builtIn);
}

std::optional<std::string> readIfPresent(const SettingsFile &file, std::string_view language, std::string_view key)
{
    return readIfPresent(file.read(), language, key);
}

} // namespace quorvit::settings
