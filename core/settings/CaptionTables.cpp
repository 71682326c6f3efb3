#include "CaptionTables.h"

#include "InterfaceTexts.h"
#include "SettingsFile.h"
#include "text/Messages.h"

namespace quorvit::settings {

namespace {

struct Row {
    std::string_view key;
    std::string_view target;
    std::string_view builtInUtf8;
};

std::vector<Caption> build(std::initializer_list<Row> rows)
{
    std::vector<Caption> table;
    table.reserve(rows.size());
    for (const Row &row : rows)
        table.push_back({row.key, row.target, w1251(row.builtInUtf8)});
    return table;
}

std::vector<Caption> mainWindow()
{
    return build({
        {"MenuOptions", "Options", "&Настройки"},
        {"URL", "Label1", "URL:"},
        {"Caption", "Label2", "Описание:"},
        {"File", "Label3", "Файл:"},
        {"AddURL", "AddURL", "Добавить URL"},
        {"AddCaption", "AddCaption", "Добавить описание"},
        {"AddFile", "AddFile", "Добавить файл"},
        {"DelURL", "DelURL", "Удалить URL"},
        {"DelCaption", "DelCaption", "Удалить описание"},
        {"DelFile", "DelFile", "Удалить файл"},
        {"AutoURL", "AutoURL", "Автозаполнение"},
        {"AutoCaption", "AutoCaption", "Автозаполнение"},
        {"SplitFile", "SplitFile", "Разрезать файл"},
        {"Browse", "Browse", "Обзор..."},
        {"Reset", "ResetAll", "Сброс"},
        {"Generate", "MakeFiles", "Сгенерировать"},
        {"TextToHtml", "TextToHtml", "Вставлять HTML-тэги автоматически (если указанные файлы - текстовые)"},
        {"MenuFile", "A1", "&Файл"},
        {"MenuHelp", "N2", "&Помощь"},
        {"MenuSplit", "Split", "&Разрезать файл"},
        {"MenuExit", "Exit", "&Выход"},
        {"MenuManual", "Manual", "&Руководство"},
        {"MenuAbout", "About", "&О программе..."},
        {"Phone", "PhoneMenu", "Телефон"},
        {"PhoneUpload", "PhoneUpload", "Загрузить файлы в телефон"},
        {"PhoneDelete", "PhoneDelete", "Удалить файлы из телефона"},
        {"Upload", "Upload", "Загрузить"},
        {"Delete", "Delete", "Удалить"},
        {"Console", "Cons", "&Консоль"},
        {"MenuNextSet", "NextSet", "&Следующий набор"},
        {"MenuPreviousSet", "PreviousSet", "&Предыдущий набор"},
        {"Preview", "Preview", "Просмотр"},
        {"MenuNewSet", "NewSet", "Н&овый набор"},
    });
}

std::vector<Caption> settingsDialog()
{
    return build({
        {"Options", kWindowTitle, "Настройки"},
        {"Language", "GroupBox1", "Язык:"},
        {"Defaults", "GroupBox2", "Значения по-умолчанию"},
        {"ErrLang", "GroupBox3", "Язык сообщений об ошибках"},
        {"Russian", "Russian", "Русский"},
        {"English", "English", "Английский"},
        {"URL", "Label1", "URL:"},
        {"Caption", "Label2", "Описание:"},
        {"File", "Label3", "Имя файла:"},
        {"Encoding", "GroupBox4", "Кодировка текстов:"},
        {"Phone", "GroupBox5", "Телефон"},
        {"PhoneVirtual", "PhoneVirtual", "Виртуальный"},
        {"PhoneUsb", "PhoneUsb", "USB-кабель"},
        {"OK", "OKBtn", "OK"},
        {"Cancel", "CancelBtn", "Отмена"},
    });
}

std::vector<Caption> autofillDialog(bool urls)
{
    return build({
        urls ? Row{"AutofillURL", kWindowTitle, "Автозаполнение: URL"}
             : Row{"AutofillCaption", kWindowTitle, "Автозаполнение: Описание"},
        {"Mask", "Label1", "Маска автозаполнения:"},
        {"Num1", "Label3", "Начать нумерацию с номера:"},
        {"Num2", "Label2", "Количество записей:"},
        {"Fill", "Fill", "Заполнить"},
        {"Cancel", "CancelBtn", "Отмена"},
    });
}

std::vector<Caption> splitDialog()
{
    return build({
        {"SplitFileForm", kWindowTitle, "Разрезание файла"},
        {"File", "Label1", "Файл:"},
        {"Browse", "BrowseFiles", "Обзор..."},
        {"Split", "SplitFile", "Разрезать"},
        {"NextSet", "NextSet", "Следующий набор"},
        {"ByChapter", "ByChapter", "По главам"},
        {"Cancel", "CancelBtn", "Отмена"},
        {"PartSize1", kPartSizeStart, "Размер части:"},
        {"PartSize2", kPartSizeEnd, "Кб"},
    });
}

} // namespace

const std::vector<Caption> &captionTable(CaptionWindow window)
{
    static const std::vector<Caption> main = mainWindow();
    static const std::vector<Caption> settings = settingsDialog();
    static const std::vector<Caption> autofillUrl = autofillDialog(true);
    static const std::vector<Caption> autofillCaption = autofillDialog(false);
    static const std::vector<Caption> split = splitDialog();
    switch (window) {
    case CaptionWindow::Main: return main;
    case CaptionWindow::Settings: return settings;
    case CaptionWindow::AutofillUrl: return autofillUrl;
    case CaptionWindow::AutofillCaption: return autofillCaption;
    case CaptionWindow::Split: return split;
    }
    return main;
}

std::vector<CaptionText> readCaptions(const SettingsFile &settingsFile, std::string_view language, CaptionWindow window)
{
    const SettingsContent file = settingsFile.read();
    std::vector<CaptionText> texts;
    for (const Caption &caption : captionTable(window))
        texts.push_back({caption.target, readWithDefault(file, language, caption.key, caption.builtIn)});
    return texts;
}

std::vector<CaptionText> builtInCaptions(CaptionWindow window)
{
    std::vector<CaptionText> texts;
    for (const Caption &caption : captionTable(window))
        texts.push_back({caption.target, caption.builtIn});
    return texts;
}

std::string partSizeLabel(std::string_view start, int kilobytes, std::string_view end)
{
    return std::string(start) + ' ' + std::to_string(kilobytes) + ' ' + std::string(end);
}

} // namespace quorvit::settings
