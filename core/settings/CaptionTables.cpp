// SPDX-License-Identifier: GPL-2.0-or-later
#include "CaptionTables.h"

#include "InterfaceTexts.h"
#include "SettingsFile.h"
#include "StartLanguage.h"
#include "text/Messages.h"

namespace quorvit::settings {

namespace {

struct Row {
    std::string_view key;
    std::string_view target;
    std::string_view builtInUtf8;
    std::string_view builtInEnglish;
    std::string_view formerKey = {};
};

std::vector<Caption> build(std::initializer_list<Row> rows)
{
    std::vector<Caption> table;
    table.reserve(rows.size());
    for (const Row &row : rows)
        table.push_back({row.key, row.target, w1251(row.builtInUtf8), std::string(row.builtInEnglish), row.formerKey});
    return table;
}

std::vector<Caption> mainWindow()
{
    return build({
        {"MenuOptions", "Options", "&Настройки", "&Settings"},
        {"URL", "Label1", "URL:", "URL:"},
        {"Caption", "Label2", "Описание:", "Caption:"},
        {"File", "Label3", "Файл:", "File:"},
        {"AddURL", "AddURL", "&Добавить URL", "Add UR&L"},
        {"AddCaption", "AddCaption", "Добавить описа&ние", "Add capt&ion"},
        {"AddFile", "AddFile", "Добавить фай&л", "Add fil&e"},
        {"DelURL", "DelURL", "Удалить &URL", "Re&move URL"},
        {"DelCaption", "DelCaption", "Удалить описан&ие", "Rem&ove caption"},
        {"DelFile", "DelFile", "Удалить фа&йл", "Remo&ve file"},
        {"AutoURL", "AutoURL", "&Автозаполнение", "&Autofill"},
        {"AutoCaption", "AutoCaption", "А&втозаполнение", "Au&tofill"},
        {"SplitFile", "SplitFile", "&Разрезать файл", "&Split file"},
        {"Browse", "Browse", "&Обзор...", "&Browse..."},
        {"Reset", "ResetAll", "С&брос", "&Reset"},
        {"Generate", "MakeFiles", "&Сгенерировать", "&Generate"},
        {"TextToHtml", "TextToHtml", "Вставлять HT&ML-тэги автоматически (если указанные файлы - текстовые)",
         "I&nsert HTML tags automatically (if the files are plain text)"},
        {"MenuFile", "A1", "&Файл", "&File"},
        {"MenuHelp", "N2", "&Помощь", "&Help"},
        {"MenuSplit", "Split", "&Разрезать файл", "Spl&it file"},
        {"MenuExit", "Exit", "&Выход", "E&xit"},
        {"MenuManual", "Manual", "&Руководство", "&Manual"},
        {"MenuAbout", "About", "&О программе...", "&About..."},
        // Once shared with the settings' phone group; a section without the
        // menu's own key still captions it by the shared one.
        {"MenuPhone", "PhoneMenu", "&Телефон", "&Phone", "Phone"},
        {"PhoneUpload", "PhoneUpload", "&Загрузить файлы в телефон", "&Upload files to phone"},
        {"PhoneDelete", "PhoneDelete", "&Удалить файлы из телефона", "&Delete files from phone"},
        {"Upload", "Upload", "&Загрузить", "&Upload"},
        {"Delete", "Delete", "&Удалить", "&Delete"},
        {"Console", "Cons", "&Консоль", "&Console"},
        {"MenuNextSet", "NextSet", "&Следующий набор", "&Next set"},
        {"MenuPreviousSet", "PreviousSet", "&Предыдущий набор", "&Previous set"},
        {"Preview", "Preview", "Прос&мотр", "Previe&w"},
        {"MenuNewSet", "NewSet", "Н&овый набор", "Ne&w set"},
    });
}

std::vector<Caption> settingsDialog()
{
    return build({
        {"Options", kWindowTitle, "Настройки", "Settings"},
        {"Language", "GroupBox1", "Язык:", "Language:"},
        {"Defaults", "GroupBox2", "Значения по-умолчанию", "Default values"},
        {"ErrLang", "GroupBox3", "Язык сообщений об ошибках", "Language of error messages"},
        {"Russian", "Russian", "&Русский", "&Russian"},
        {"English", "English", "&Английский", "&English"},
        {"URL", "Label1", "URL:", "URL:"},
        {"Caption", "Label2", "Описание:", "Caption:"},
        {"File", "Label3", "Имя файла:", "File:"},
        {"Encoding", "GroupBox4", "Кодировка текстов:", "Source encoding:"},
        {"Phone", "GroupBox5", "Телефон", "Phone"},
        {"PhoneVirtual", "PhoneVirtual", "&Виртуальный", "&Virtual"},
        {"PhoneUsb", "PhoneUsb", "&USB-кабель", "&USB cable"},
        {"OK", "OKBtn", "&OK", "&OK"},
        {"Cancel", "CancelBtn", "Отм&ена", "&Cancel"},
    });
}

std::vector<Caption> autofillDialog(bool urls)
{
    return build({
        urls ? Row{"AutofillURL", kWindowTitle, "Автозаполнение: URL", "Autofill: URL"}
             : Row{"AutofillCaption", kWindowTitle, "Автозаполнение: Описание", "Autofill: Caption"},
        {"Mask", "Label1", "Маска автозаполнения:", "Autofill mask:"},
        {"Num1", "Label3", "Начать нумерацию с номера:", "Start numbering at:"},
        {"Num2", "Label2", "Количество записей:", "Number of rows:"},
        {"Fill", "Fill", "&Заполнить", "&Fill"},
        {"Cancel", "CancelBtn", "Отм&ена", "&Cancel"},
    });
}

std::vector<Caption> splitDialog()
{
    return build({
        {"SplitFileForm", kWindowTitle, "Разрезание файла", "Split a file"},
        {"File", "Label1", "Файл:", "File:"},
        {"Browse", "BrowseFiles", "&Обзор...", "&Browse..."},
        {"Split", "SplitFile", "&Разрезать", "&Split"},
        {"NextSet", "NextSet", "&Следующий набор", "&Next set"},
        {"ByChapter", "ByChapter", "По &главам", "By c&hapter"},
        {"Cancel", "CancelBtn", "Отм&ена", "&Cancel"},
        {"PartSize1", kPartSizeStart, "Размер части:", "Part size:"},
        {"PartSize2", kPartSizeEnd, "Кб", "KB"},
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
    const bool english = speaksBuiltInEnglish(language);
    std::vector<CaptionText> texts;
    for (const Caption &caption : captionTable(window)) {
        const std::string &builtIn = english ? caption.builtInEnglish : caption.builtIn;
        const std::string_view key =
            !caption.formerKey.empty() && !file.hasKey(language, caption.key) ? caption.formerKey : caption.key;
        texts.push_back({caption.target, readWithDefault(file, language, key, builtIn)});
    }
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
