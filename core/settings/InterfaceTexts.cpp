#include "InterfaceTexts.h"

#include "Messages.h"
#include "SettingsFile.h"

namespace quorvit {

InterfaceTexts::InterfaceTexts()
    : ToEndOfPage(w1251("в конец >")),
      Message1(w1251("Успешно добавлено в список.")),
      Message2(w1251("Вы не ввели информацию!")),
      Message3(w1251("Указанный файл не существует!")),
      Message4(w1251("Файлы сгенерированы!")),
      Message5(w1251("Нет данных! Введите необходимые данные и повторите!")),
      Message6(w1251("Удалено из списка.")),
      Message7(w1251("Произведен сброс.")),
      Message8(w1251("Файл успешно разрезан на части."))
{
}

InterfaceTexts InterfaceTexts::load(const SettingsFile &file, std::string_view language)
{
    InterfaceTexts texts;
    const auto read = [&](std::string_view key, std::string &target) {
        target = readWithDefault(file, language, key, target);
    };
    read("ToEndOfPage", texts.ToEndOfPage);
    read("Message1", texts.Message1);
    read("Message2", texts.Message2);
    read("Message3", texts.Message3);
    read("Message4", texts.Message4);
    read("Message5", texts.Message5);
    read("Message6", texts.Message6);
    read("Message7", texts.Message7);
    read("Message8", texts.Message8);
    return texts;
}

std::string readWithDefault(const SettingsFile &file, std::string_view language, std::string_view key,
                            std::string_view builtIn)
{
    return file.ReadText(language, key, builtIn);
}

std::optional<std::string> readIfPresent(const SettingsFile &file, std::string_view language, std::string_view key)
{
    return file.ReadTextIfPresent(language, key);
}

} // namespace quorvit
