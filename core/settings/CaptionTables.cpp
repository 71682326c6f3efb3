#include "CaptionTables.h"

#include "Messages.h"

namespace quorvit::captions {

namespace {

struct Row {
    std::string_view key;
    std::string_view objectName;
    std::string_view builtInUtf8;
};

std::vector<CaptionEntry> build(std::initializer_list<Row> rows)
{
    std::vector<CaptionEntry> table;
    table.reserve(rows.size());
    for (const Row &row : rows)
        table.push_back({row.key, row.objectName, w1251(row.builtInUtf8)});
    return table;
}

} // namespace

const std::vector<CaptionEntry> &mainWindow()
{
    static const std::vector<CaptionEntry> table = build({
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
        {"MenuAbout", "About", "&About..."},
        {"Phone", "PhoneMenu", "Телефон"},
        {"PhoneUpload", "PhoneUpload", "Загрузить файлы в телефон"},
        {"PhoneDelete", "PhoneDelete", "Удалить файлы из телефона"},
        {"Upload", "Upload", "Загрузить"},
        {"Delete", "Delete", "Удалить"},
        {"Console", "Cons", "&Консоль"},
    });
    return table;
}

const std::vector<CaptionEntry> &settingsDialog()
{
    static const std::vector<CaptionEntry> table = build({
        {"Options", kWindowTitle, "Настройки"},
        {"Language", "GroupBox1", "Язык:"},
        {"Defaults", "GroupBox2", "Значения по-умолчанию"},
        {"ErrLang", "GroupBox3", "Язык сообщений об ошибках"},
        {"Russian", "Russian", "Русский"},
        {"English", "English", "Английский"},
        {"URL", "Label1", "URL:"},
        {"Caption", "Label2", "Описание:"},
        {"File", "Label3", "Имя файла:"},
        {"OK", "OKBtn", "OK"},
        {"Cancel", "CancelBtn", "Отмена"},
    });
    return table;
}

const std::vector<CaptionEntry> &autofillDialogs()
{
    static const std::vector<CaptionEntry> table = build({
        {"AutofillURL", kWindowTitle, "Автозаполнение: URL"},
        {"AutofillCaption", kWindowTitle, "Автозаполнение: Описание"},
        {"Mask", "Label1", "Маска автозаполнения:"},
        {"Num1", "Label3", "Начать нумерацию с номера:"},
        {"Num2", "Label2", "Количество записей:"},
        {"Fill", "Fill", "Заполнить"},
    });
    return table;
}

std::vector<CaptionEntry> autofillDialog(bool urlDialog)
{
    const auto &all = autofillDialogs();
    std::vector<CaptionEntry> table{all[urlDialog ? 0 : 1]};
    table.insert(table.end(), all.begin() + 2, all.end());
    return table;
}

const std::vector<CaptionEntry> &splitDialog()
{
    static const std::vector<CaptionEntry> table = build({
        {"SplitFileForm", kWindowTitle, "Разрезание файла"},
        {"File", "Label1", "Файл:"},
        {"Browse", "BrowseFiles", "Обзор..."},
        {"Split", "SplitFile", "Разрезать"},
    });
    return table;
}

const CaptionEntry &partSizeStart()
{
    static const CaptionEntry entry{"PartSize1", "FilePartSizeLabel", w1251("Размер части:")};
    return entry;
}

const CaptionEntry &partSizeEnd()
{
    static const CaptionEntry entry{"PartSize2", "FilePartSizeLabel", w1251("Кб")};
    return entry;
}

const std::string &startMessage()
{
    static const std::string text = w1251("Укажите необходимые данные и нажмите \"Сгенерировать\"");
    return text;
}

} // namespace quorvit::captions
