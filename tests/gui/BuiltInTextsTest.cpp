// SPDX-License-Identifier: GPL-2.0-or-later
// Every text the program has built in, typed out here on its own, against what
// the windows show without a settings file: a slip in the program's tables
// shows as a difference.

#include "GuiTestSupport.h"
#include "WindowSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <optional>
#include <vector>

using namespace quorvit::test;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

struct Program : WindowSet {
    Program() : WindowSet(nullptr) {}
};

// Object name and built-in caption, in UTF-8; "" names the window itself.
struct CaptionRow {
    const char *object;
    const char *text;
};

const std::vector<CaptionRow> kMainCaptions = {
    {"Options", "&Настройки"},
    {"Label1", "URL:"},
    {"Label2", "Описание:"},
    {"Label3", "Файл:"},
    {"AddURL", "&Добавить URL"},
    {"AddCaption", "Добавить описа&ние"},
    {"AddFile", "Добавить фай&л"},
    {"DelURL", "Удалить &URL"},
    {"DelCaption", "Удалить описан&ие"},
    {"DelFile", "Удалить фа&йл"},
    {"AutoURL", "&Автозаполнение"},
    {"AutoCaption", "А&втозаполнение"},
    {"SplitFile", "&Разрезать файл"},
    {"Browse", "&Обзор..."},
    {"ResetAll", "С&брос"},
    {"MakeFiles", "&Сгенерировать"},
    {"TextToHtml", "Вставлять HT&ML-тэги автоматически (если указанные файлы - текстовые)"},
    {"A1", "&Файл"},
    {"N2", "&Помощь"},
    {"Split", "&Разрезать файл"},
    {"Exit", "&Выход"},
    {"Manual", "&Руководство"},
    {"About", "&О программе..."},
    {"PhoneMenu", "&Телефон"},
    {"PhoneUpload", "&Загрузить файлы в телефон"},
    {"PhoneDelete", "&Удалить файлы из телефона"},
    {"Upload", "&Загрузить"},
    {"Delete", "&Удалить"},
    {"Cons", "&Консоль"},
    {"NextSet", "&Следующий набор"},
    {"PreviousSet", "&Предыдущий набор"},
    {"Preview", "Прос&мотр"},
    {"NewSet", "Н&овый набор"},
};

const std::vector<CaptionRow> kSettingsCaptions = {
    {"", "Настройки"},
    {"GroupBox1", "Язык:"},
    {"GroupBox2", "Значения по-умолчанию"},
    {"GroupBox3", "Язык сообщений об ошибках"},
    {"Russian", "&Русский"},
    {"English", "&Английский"},
    {"Label1", "URL:"},
    {"Label2", "Описание:"},
    {"Label3", "Имя файла:"},
    {"GroupBox4", "Кодировка текстов:"},
    {"GroupBox5", "Телефон"},
    {"PhoneVirtual", "&Виртуальный"},
    {"PhoneUsb", "&USB-кабель"},
    {"OKBtn", "&OK"},
    {"CancelBtn", "Отм&ена"},
};

std::vector<CaptionRow> autofillCaptions(const char *title)
{
    return {
        {"", title},
        {"Label1", "Маска автозаполнения:"},
        {"Label3", "Начать нумерацию с номера:"},
        {"Label2", "Количество записей:"},
        {"Fill", "&Заполнить"},
        {"CancelBtn", "Отм&ена"},
    };
}

const std::vector<CaptionRow> kSplitCaptions = {
    {"", "Разрезание файла"},        {"Label1", "Файл:"},
    {"BrowseFiles", "&Обзор..."},    {"SplitFile", "&Разрезать"},
    {"NextSet", "&Следующий набор"}, {"ByChapter", "По &главам"},
    {"CancelBtn", "Отм&ена"},        {"FilePartSizeLabel", "Размер части: 5 Кб"},
};

// The caption a control shows, or nothing when it has none.
std::optional<QString> captionOf(const QObject *control)
{
    if (const auto *menu = qobject_cast<const QMenu *>(control))
        return menu->title();
    if (const auto *action = qobject_cast<const QAction *>(control))
        return action->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return std::nullopt;
}

// One line for every caption of the window that differs from its row.
QStringList captionMismatches(const QWidget *window, const std::vector<CaptionRow> &rows)
{
    QStringList mismatches;
    for (const CaptionRow &row : rows) {
        const QString name = QString::fromUtf8(row.object);
        const QObject *control = name.isEmpty() ? window : window->findChild<QObject *>(name);
        std::optional<QString> shown;
        if (name.isEmpty())
            shown = window->windowTitle();
        else if (control)
            shown = captionOf(control);
        const QString expected = QString::fromUtf8(row.text);
        if (shown != expected)
            mismatches << window->objectName() + u'/' + name + QStringLiteral(": shows ") +
                              (shown ? u'"' + *shown + u'"' : QStringLiteral("no caption")) +
                              QStringLiteral(", built in \"") + expected + u'"';
    }
    return mismatches;
}

} // namespace

class BuiltInTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void everyWindowShowsItsBuiltInCaptions();
    void mainWindowReportsItsBuiltInTexts();
    void dataErrorBoxesInBothLanguages_data();
    void dataErrorBoxesInBothLanguages();

  private:
    std::optional<TempHome> m_home;
};

void BuiltInTextsTest::everyWindowShowsItsBuiltInCaptions()
{
    Program p;
    FIND(QAction, options, p.main.get(), "Options");
    options->trigger(); // the settings dialog reads its captions as it opens
    QVERIFY(p.settings->isVisible());

    QStringList mismatches = captionMismatches(p.main.get(), kMainCaptions);
    mismatches << captionMismatches(p.settings.get(), kSettingsCaptions);
    mismatches << captionMismatches(p.urlAutofill.get(), autofillCaptions("Автозаполнение: URL"));
    mismatches << captionMismatches(p.captionAutofill.get(), autofillCaptions("Автозаполнение: Описание"));
    mismatches << captionMismatches(p.split.get(), kSplitCaptions);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
    p.settings->close();
}

void BuiltInTextsTest::mainWindowReportsItsBuiltInTexts()
{
    Program p;
    QWidget *main = p.main.get();
    FIND(QStatusBar, status, main, "StatusBar1");
    FIND(QLineEdit, urlEdit, main, "EditURL");
    FIND(QLineEdit, fileNameEdit, main, "EditFileName");
    FIND(QPushButton, addUrl, main, "AddURL");
    FIND(QPushButton, delUrl, main, "DelURL");
    FIND(QPushButton, addFile, main, "AddFile");
    FIND(QPushButton, generate, main, "MakeFiles");
    const auto shown = [&] { return status->currentMessage(); };

    QCOMPARE(shown(), QStringLiteral("Укажите необходимые данные и нажмите \"Сгенерировать\""));
    urlEdit->clear();
    addUrl->click();
    QCOMPARE(shown(), QStringLiteral("Вы не ввели информацию!"));
    urlEdit->setText(QStringLiteral("page"));
    addUrl->click();
    QCOMPARE(shown(), QStringLiteral("Успешно добавлено в список."));
    delUrl->click();
    QCOMPARE(shown(), QStringLiteral("Удалено из списка."));
    fileNameEdit->setText(QStringLiteral("missing.txt"));
    addFile->click();
    QCOMPARE(shown(), QStringLiteral("Указанный файл не существует! missing.txt"));
    generate->click();
    QCOMPARE(shown(), QStringLiteral("Нет данных! Введите необходимые данные и повторите!"));

    // The link to the end of a page is written, not shown: it heads the part.
    QVERIFY(writeBytes(QStringLiteral("a.txt"), "text"));
    fileNameEdit->setText(QStringLiteral("a.txt"));
    addFile->click();
    FIND(QPushButton, splitFile, main, "SplitFile");
    splitFile->click();
    FIND(QPushButton, split, p.split.get(), "SplitFile");
    split->click();
    QVERIFY(QTest::qWaitFor([&] { return !p.split->isSplitting(); })); // the split runs on its own thread
    QCOMPARE(shown(), QStringLiteral("Файл успешно разрезан на части."));
    QVERIFY(readBytes(QStringLiteral("temp/a/1/part1.htm"))
                .contains(QStringLiteral("<a href=\"#end\">в конец ></a>").toUtf8()));

    // Each entry's line goes to the console; the status line sums the run up.
    FIND(QPlainTextEdit, console, main, "Console");
    generate->click();
    const QStringList lines = console->toPlainText().split(u'\n');
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("Файлы сгенерированы!"), QStringLiteral("Файлы сгенерированы!"),
                          QStringLiteral("2 файла сгенерировано")}));
    QCOMPARE(shown(), QStringLiteral("2 файла сгенерировано"));
    p.main->resetAll();
    QCOMPARE(shown(), QStringLiteral("Произведен сброс."));
    QVERIFY(MessageBox::shown().isEmpty());
}

void BuiltInTextsTest::dataErrorBoxesInBothLanguages_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("source"); // "" for a source that is gone
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QByteArray russian = "[Options]\r\nMaxSize=10000\r\n";
    const QByteArray english = "[Options]\r\nMaxSize=10000\r\nEnError=1\r\n";
    const QByteArray tooLarge(10001, 'x');
    QTest::newRow("missing ru") << russian << QByteArray() << QStringLiteral("Ошибка!")
                                << QStringLiteral("Элемент 1: файл «a.txt» не найден. Файлы не созданы.");
    QTest::newRow("missing en") << english << QByteArray() << QStringLiteral("Error!")
                                << QStringLiteral(
                                       "Entry 1: the file \"a.txt\" does not exist. No files were generated.");
    QTest::newRow("size ru") << russian << tooLarge << QStringLiteral("Ошибка!")
                             << QStringLiteral("Элемент 1: страница из файла «a.txt» занимает 10001 байт, а предел "
                                               "(MaxSize) - 10000 байт. Разрежьте файл на части и повторите. Файлы "
                                               "не созданы.");
    QTest::newRow("size en") << english << tooLarge << QStringLiteral("Error!")
                             << QStringLiteral("Entry 1: the page made from \"a.txt\" takes 10001 bytes, over the "
                                               "limit (MaxSize) of 10000 bytes. Split the file into parts and try "
                                               "again. No files were generated.");
}

void BuiltInTextsTest::dataErrorBoxesInBothLanguages()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, source);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QVERIFY(writeBytes(QStringLiteral("quorvit.ini"), settings));
    QVERIFY(writeBytes(QStringLiteral("a.txt"), source.isEmpty() ? QByteArray("x") : source));
    Program p;
    FIND(QLineEdit, fileNameEdit, p.main.get(), "EditFileName");
    FIND(QPushButton, addFile, p.main.get(), "AddFile");
    FIND(QPushButton, generate, p.main.get(), "MakeFiles");
    fileNameEdit->setText(QStringLiteral("a.txt"));
    addFile->click();
    if (source.isEmpty())
        QVERIFY(QFile::remove(QStringLiteral("a.txt")));
    generate->click();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, title);
    QCOMPARE(MessageBox::shown().first().text, text);
}

QTEST_MAIN(BuiltInTextsTest)
#include "BuiltInTextsTest.moc"
