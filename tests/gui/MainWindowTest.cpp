// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: set-up, captions, entry lists, generation, console and the
// connection monitor, on the real window with a scripted phone.

#include "CursorBlinkTimeout.h"
#include "FileDialog.h"
#include "GuiTestSupport.h"
#include "ManualFile.h"
#include "PreviewWindow.h"
#include "QtText.h"
#include "SecondaryDialog.h"
#include "WindowSet.h"
#include "fakes/ScriptedPhone.h"
#include "fakes/UploadSet.h"
#include "phone/DynamicPhoneLibrary.h"
#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "text/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace quorvit::test;
using namespace Qt::Literals::StringLiterals;
using quorvit::EntryLists;
using quorvit::gui::MainWindow;
using quorvit::gui::WindowSet;
using List = EntryLists::List;
namespace MessageBox = quorvit::gui::MessageBox;
namespace FileDialog = quorvit::gui::FileDialog;

namespace {

QString ru(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString builtIn(const std::string &w1251Text)
{
    return quorvit::gui::fromW1251(w1251Text);
}

// The ten rows of a list; it shows none after its last filled row.
QStringList memoRows(QPlainTextEdit *memo)
{
    QStringList rows = memo->toPlainText().split(u'\n');
    while (rows.size() < EntryLists::kRows)
        rows << QString();
    return rows;
}

template <typename T> bool lookUp(const QObject *parent, T *&member, const char *name)
{
    member = findNamed<T>(parent, name, __FILE__, __LINE__);
    return member != nullptr;
}

// The window with its controls found by their object names, and the timers
// stopped, so that every tick is the test's.
struct Window {
    ScriptedPhone phone;
    std::unique_ptr<MainWindow> window;

    QLabel *urlLabel, *captionLabel, *fileLabel;
    QLineEdit *urlEdit, *captionEdit, *fileNameEdit;
    QPushButton *addUrl, *addCaption, *addFile, *delUrl, *delCaption, *delFile;
    QPushButton *autoUrl, *autoCaption, *splitFile, *browse, *resetButton;
    QPlainTextEdit *urlList, *captionList, *fileList, *console;
    QCheckBox *textToHtml;
    QRadioButton *c350, *c550, *c650;
    QPushButton *generateButton, *uploadButton, *deleteButton;
    QProgressBar *progress;
    QStatusBar *statusBar, *phoneStatusBar;
    QTimer *phoneTimer, *consoleTimer;
    QMenu *fileMenu, *phoneMenu, *helpMenu;
    QAction *splitItem, *consItem, *optionsItem, *exitItem, *phoneDeleteItem, *phoneUploadItem, *manualItem, *aboutItem;

    // Makes the window on a phone of that status; false when a control is
    // missing (a failure that names it).
    [[nodiscard]] bool make(int status = 0)
    {
        phone.status = status;
        window = std::make_unique<MainWindow>(&phone);
        const QObject *w = window.get();
        const bool found =
            lookUp(w, urlLabel, "Label1") && lookUp(w, captionLabel, "Label2") && lookUp(w, fileLabel, "Label3") &&
            lookUp(w, urlEdit, "EditURL") && lookUp(w, captionEdit, "EditCaption") &&
            lookUp(w, fileNameEdit, "EditFileName") && lookUp(w, addUrl, "AddURL") &&
            lookUp(w, addCaption, "AddCaption") && lookUp(w, addFile, "AddFile") && lookUp(w, delUrl, "DelURL") &&
            lookUp(w, delCaption, "DelCaption") && lookUp(w, delFile, "DelFile") && lookUp(w, autoUrl, "AutoURL") &&
            lookUp(w, autoCaption, "AutoCaption") && lookUp(w, splitFile, "SplitFile") && lookUp(w, browse, "Browse") &&
            lookUp(w, resetButton, "ResetAll") && lookUp(w, urlList, "MemoURL") &&
            lookUp(w, captionList, "MemoCaption") && lookUp(w, fileList, "MemoFileName") &&
            lookUp(w, console, "Console") && lookUp(w, textToHtml, "TextToHtml") && lookUp(w, c350, "C350") &&
            lookUp(w, c550, "C550") && lookUp(w, c650, "c650") && lookUp(w, generateButton, "MakeFiles") &&
            lookUp(w, uploadButton, "Upload") && lookUp(w, deleteButton, "Delete") && lookUp(w, progress, "Progress") &&
            lookUp(w, statusBar, "StatusBar1") && lookUp(w, phoneStatusBar, "StatusBar2") &&
            lookUp(w, phoneTimer, "Timer1") && lookUp(w, consoleTimer, "Timer2") && lookUp(w, fileMenu, "A1") &&
            lookUp(w, phoneMenu, "PhoneMenu") && lookUp(w, helpMenu, "N2") && lookUp(w, splitItem, "Split") &&
            lookUp(w, consItem, "Cons") && lookUp(w, optionsItem, "Options") && lookUp(w, exitItem, "Exit") &&
            lookUp(w, phoneDeleteItem, "PhoneDelete") && lookUp(w, phoneUploadItem, "PhoneUpload") &&
            lookUp(w, manualItem, "Manual") && lookUp(w, aboutItem, "About");
        if (!found)
            return false;
        phoneTimer->stop();
        consoleTimer->stop();
        return true;
    }
    MainWindow *operator->() { return window.get(); }
};

QStringList consoleLines(const Window &w)
{
    return w.console->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

const quorvit::settings::InterfaceTexts kBuiltIn;

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void startsWithDefaultsWithoutSettingsFile();
    void captionsComeFromTheLanguageSectionOnlyWhenPresent();
    void rerunningSetUpReadsEveryCaptionAgain();
    void workDirectoryThatCannotBeMadeSkipsTheSettings();
    void tenAddsAndTenDels_data();
    void tenAddsAndTenDels();
    void enterKeyAddsOnlyWhenTheFieldAndListAllowIt();
    void addFileNeedsAnExistingFile();
    void addedFileTellsItsEncodingAndPreviewShowsItsPage();
    void textWindows1251CannotHoldIsRefused();
    void browseFillsFreeRowsAndRestoresTheDirectory();
    void cancelledBrowseChangesNothing();
    void delFileEmptyingTheListGivesBackTextToHtml();
    void delOnAnEmptyListChangesNothing();
    void bottomRowAndListScrollBars();
    void generationRunLocksTheEntryControls();
    void generationWithNothingToGenerate();
    void ordinaryMistakesKeepTheEntries();
    void resetAfterAC650Run();
    void consoleSlidesAndReversesInMidSlide();
    void consoleTimerRunsOnlyWhileSliding();
    void consoleShowsItsNewestLine();
    void cursorStopsBlinkingWhileNothingHappens();
    void monitorFollowsThePhone();
    void uploadAndDeleteGoThroughThePhoneLink();
    void mistakeOrExitDuringAnUploadBox();
    void settingsFileTooLargeIsToldAndNotRead();
    void enableResetAndManualSettings();
    void newSetLeavesTheLockWithoutTheResetButton();
    void manualOpensTheDocumentInTheWorkingDirectory();
    void oneLanguageAtATime_data();
    void oneLanguageAtATime();
    void secondaryWindowsDisableTheMainWindow();
    void missingDialogsAreIgnored();
    void desktopKeysAndAccessibleNames();
    void tabGoesRowByRowThroughTheLists();
    void captionAmpersandsAreMnemonics();
    void droppedFilesAreAddedAsBrowseAddsThem();
    void uploadRunsOffTheWindowsThreadWithProgressAndCancel();
    void longGenerationRunsOffTheWindowsThreadWithCancel();
    void escapeAndCancelCloseEveryDialog();
    void dialogsOpenCentredOnTheMainWindowAndModal();
    void closeBoxIsIgnoredWhileADialogIsOpen();

  private:
    std::optional<TempHome> m_home;
};

void MainWindowTest::startsWithDefaultsWithoutSettingsFile()
{
    Window w;
    QVERIFY(w.make());
    QCOMPARE(w->windowTitle(), u"Quorvit"_s);
    QVERIFY(w->centralWidget()->width() >= 529);
    QVERIFY(w->centralWidget()->height() >= 370);

    QCOMPARE(w.generateButton->text(), ru("&Сгенерировать"));
    QCOMPARE(w.c650->text(), u"C&650"_s);

    // Settings defaults applied.
    QCOMPARE(w.urlEdit->text(), u"http://"_s);
    QVERIFY(w.captionEdit->text().isEmpty());
    QVERIFY(w.fileNameEdit->text().isEmpty());
    QVERIFY(!w.textToHtml->isChecked());
    QVERIFY(w.resetButton->isHidden());
    QVERIFY(w.manualItem->isVisible());
    QVERIFY(w.c350->isChecked());

    // Initial states.
    for (QWidget *off : {static_cast<QWidget *>(w.delUrl), static_cast<QWidget *>(w.delCaption),
                         static_cast<QWidget *>(w.delFile), static_cast<QWidget *>(w.uploadButton),
                         static_cast<QWidget *>(w.deleteButton), static_cast<QWidget *>(w.resetButton)})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    QVERIFY(w.addUrl->isEnabled() && w.generateButton->isEnabled() && w.browse->isEnabled());
    QCOMPARE(w.progress->minimum(), 0);
    QCOMPARE(w.progress->maximum(), 10);
    QCOMPARE(w.progress->value(), 0);
    QCOMPARE(w.console->height(), 0);
    QVERIFY(w.console->isReadOnly());
    QVERIFY(w.phoneStatusBar->currentMessage().isEmpty());
    QCOMPARE(w.phoneTimer->interval(), 1000);
    QCOMPARE(w.consoleTimer->interval(), 10);
    for (QAction *iconed : {w.splitItem, w.optionsItem, w.exitItem, w.manualItem})
        QVERIFY(!iconed->icon().isNull());
    const QList<QAction *> fileItems = w.fileMenu->actions();
    QCOMPARE(fileItems.size(), 9);
    // A new set: nothing to go back from before a generation.
    QCOMPARE(fileItems[0]->objectName(), u"NewSet"_s);
    QVERIFY(!fileItems[0]->isEnabled());
    QCOMPARE(fileItems[1], w.splitItem);
    // Reading a split book set by set; no book yet.
    QCOMPARE(fileItems[2]->objectName(), u"NextSet"_s);
    QCOMPARE(fileItems[3]->objectName(), u"PreviousSet"_s);
    QVERIFY(!fileItems[2]->isEnabled() && !fileItems[3]->isEnabled());
    QVERIFY(fileItems[4]->isSeparator() && fileItems[7]->isSeparator());
    QCOMPARE(fileItems[5], w.consItem);
    QCOMPARE(fileItems[6], w.optionsItem);
    QCOMPARE(fileItems[8], w.exitItem);
    QCOMPARE(w.phoneMenu->actions(), (QList<QAction *>{w.phoneDeleteItem, w.phoneUploadItem}));
    QCOMPARE(w.helpMenu->actions(), (QList<QAction *>{w.manualItem, w.aboutItem}));

    // The start message, once on the status line and once in the console.
    const QString start = ru("Укажите необходимые данные и нажмите \"Сгенерировать\"");
    QCOMPARE(w.statusBar->currentMessage(), start);
    QCOMPARE(consoleLines(w), QStringList{start});
    QVERIFY(QDir(u"upload"_s).exists());
    QVERIFY(QDir(u"temp"_s).exists());
    QVERIFY(!QFile::exists(u"quorvit.ini"_s));
    QCOMPARE(w->startDirectory(), QDir::currentPath());
    QCOMPARE(w.phone.calls.front(), std::string("P2K_Init 0"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void MainWindowTest::captionsComeFromTheLanguageSectionOnlyWhenPresent()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=Eng\r\n[Eng]\r\nGenerate=Make\r\n"));
    Window w;
    QVERIFY(w.make());
    QCOMPARE(w.generateButton->text(), u"Make"_s);
    QCOMPARE(w.addUrl->text(), ru("&Добавить URL"));
    QCOMPARE(w.fileMenu->title(), ru("&Файл"));
    QCOMPARE(w->texts().entryAdded, kBuiltIn.entryAdded);
    QCOMPARE(w->texts().fileSplit, kBuiltIn.fileSplit);
    QCOMPARE(w->texts().toEndOfPage, kBuiltIn.toEndOfPage);
    QCOMPARE(w.statusBar->currentMessage(), ru("Укажите необходимые данные и нажмите \"Сгенерировать\""));
}

void MainWindowTest::rerunningSetUpReadsEveryCaptionAgain()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=A\r\nURL=stored\r\n"
                                         "[A]\r\nGenerate=Build\r\nMenuFile=&File\r\nStartMessage=Go A\r\n"
                                         "[B]\r\nAddURL=\r\nStartMessage=Перейти\r\n"));
    Window w;
    QVERIFY(w.make());
    QCOMPARE(w.generateButton->text(), u"Build"_s);
    QCOMPARE(w.fileMenu->title(), u"&File"_s);

    // State the set-up resets or keeps.
    w.urlEdit->setText(u"typed"_s);
    w->addUrl();
    w->addUrl();
    w->toggleConsole();
    w->slideConsole();
    const int initsBefore = static_cast<int>(std::count(w.phone.calls.begin(), w.phone.calls.end(), "P2K_Init 0"));

    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=B\r\nURL=stored\r\n"
                                         "[A]\r\nGenerate=Build\r\nMenuFile=&File\r\nStartMessage=Go A\r\n"
                                         "[B]\r\nAddURL=\r\nStartMessage=Перейти\r\n"));
    w->setUp();
    // B lacks these keys: the built-in captions, nothing of A.
    QCOMPARE(w.generateButton->text(), ru("&Сгенерировать"));
    QCOMPARE(w.fileMenu->title(), ru("&Файл"));
    QCOMPARE(w.addUrl->text(), QString()); // present and empty
    QCOMPARE(w.statusBar->currentMessage(), ru("Перейти"));
    QCOMPARE(consoleLines(w).last(), ru("Перейти"));
    QCOMPARE(w.urlEdit->text(), u"stored"_s);
    QVERIFY(!w->consoleOpen());
    QCOMPARE(std::count(w.phone.calls.begin(), w.phone.calls.end(), "P2K_Init 0"), initsBefore + 1);
    // Counts back at 0 and the rows with them, so that nothing on screen
    // names an entry the window no longer holds; Del follows.
    QCOMPARE(w->entries().count(List::Url), 0);
    QVERIFY(w.urlList->toPlainText().isEmpty());
    QVERIFY(w->entries().row(List::Url, 1).empty());
    QVERIFY(!w.delUrl->isEnabled());
    QVERIFY(w.addUrl->isEnabled());
    // The next Add writes the first row again.
    w->addUrl();
    QCOMPARE(memoRows(w.urlList).first(), u"stored"_s);
    QCOMPARE(w->entries().count(List::Url), 1);
}

void MainWindowTest::workDirectoryThatCannotBeMadeSkipsTheSettings()
{
    QVERIFY(writeBytes(u"temp"_s, "a file in the way"));
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nURL=stored\r\nLanguage=A\r\n[A]\r\nGenerate=Build\r\n"));
    Window w;
    QVERIFY(w.make());
    QCOMPARE(MessageBox::shown().size(), 1);
    const auto box = MessageBox::shown().first();
    QCOMPARE(box.title, u"Quorvit"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The folder and the reason, in the message language of the settings.
    QCOMPARE(box.text, ru("Не удалось создать рабочую папку ") + QDir::current().absoluteFilePath(u"temp"_s) +
                           ru(": на её месте уже есть файл."));
    QVERIFY(QDir(u"upload"_s).exists());
    // Steps 6 to 8 skipped: no settings, no texts, no start message.
    QVERIFY(w.urlEdit->text().isEmpty());
    QCOMPARE(w.generateButton->text(), ru("&Сгенерировать"));
    QVERIFY(w.statusBar->currentMessage().isEmpty());
    QVERIFY(consoleLines(w).isEmpty());
    // EnableReset was never read: the button stays hidden.
    w->show();
    QVERIFY(!w.resetButton->isVisible());
}

void MainWindowTest::tenAddsAndTenDels_data()
{
    QTest::addColumn<int>("list");
    QTest::newRow("url") << static_cast<int>(List::Url);
    QTest::newRow("caption") << static_cast<int>(List::Caption);
}

void MainWindowTest::tenAddsAndTenDels()
{
    QFETCH(int, list);
    Window w;
    QVERIFY(w.make());
    const bool url = list == static_cast<int>(List::Url);
    QLineEdit *edit = url ? w.urlEdit : w.captionEdit;
    QPushButton *add = url ? w.addUrl : w.addCaption;
    QPushButton *del = url ? w.delUrl : w.delCaption;
    QPlainTextEdit *memo = url ? w.urlList : w.captionList;
    w->show();

    for (int i = 0; i < 10; ++i) {
        edit->setText(ru("строка ") + QString::number(i));
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(memoRows(memo).at(i), ru("строка ") + QString::number(i));
        QVERIFY(del->isEnabled());
        QCOMPARE(add->isEnabled(), i < 9);
        QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.entryAdded));
    }
    QCOMPARE(w->entries().count(static_cast<List>(list)), 10);
    QCOMPARE(consoleLines(w).size(), 11);
    QCOMPARE(w->entries().row(static_cast<List>(list), 3), quorvit::w1251("строка 3"));
    // The other lists are untouched.
    QCOMPARE(w->entries().count(List::File), 0);
    QVERIFY(!w.delFile->isEnabled());

    for (int i = 9; i >= 0; --i) {
        QTest::mouseClick(del, Qt::LeftButton);
        QVERIFY(memoRows(memo).at(i).isEmpty());
        if (i > 0)
            QCOMPARE(memoRows(memo).at(i - 1), ru("строка ") + QString::number(i - 1));
        QVERIFY(add->isEnabled());
        QCOMPARE(del->isEnabled(), i > 0);
        QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.entryRemoved));
    }
    QCOMPARE(consoleLines(w).last(), builtIn(kBuiltIn.entryRemoved));
    QCOMPARE(consoleLines(w).size(), 21);

    // An empty field reports nothingEntered and adds nothing.
    edit->clear();
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.nothingEntered));
    QCOMPARE(w->entries().count(static_cast<List>(list)), 0);
}

void MainWindowTest::enterKeyAddsOnlyWhenTheFieldAndListAllowIt()
{
    Window w;
    QVERIFY(w.make());
    w->show();
    // Empty field: nothing at all.
    w.captionEdit->clear();
    QTest::keyClick(w.captionEdit, Qt::Key_Return);
    QCOMPARE(consoleLines(w).size(), 1);
    QCOMPARE(w->entries().count(List::Caption), 0);

    // Text: added exactly as a click, from Return, Enter, shifted or not.
    w.captionEdit->setText(u"Ab"_s);
    QTest::keyClick(w.captionEdit, Qt::Key_Return);
    QTest::keyClick(w.captionEdit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(w.captionEdit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w->entries().count(List::Caption), 3);
    QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.entryAdded));
    // Other keys go to the field.
    QTest::keyClick(w.captionEdit, Qt::Key_C);
    QCOMPARE(w.captionEdit->text(), u"Abc"_s);
    QCOMPARE(w->entries().count(List::Caption), 3);

    // A full list: Enter does nothing and reports nothing.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(w.captionEdit, Qt::Key_Return);
    QCOMPARE(w->entries().count(List::Caption), 10);
    QVERIFY(!w.addCaption->isEnabled());
    const int lines = consoleLines(w).size();
    w.statusBar->showMessage(u"marker"_s);
    QTest::keyClick(w.captionEdit, Qt::Key_Return);
    QCOMPARE(w->entries().count(List::Caption), 10);
    QCOMPARE(consoleLines(w).size(), lines);
    QCOMPARE(w.statusBar->currentMessage(), u"marker"_s);

    // The file field adds a file on Enter.
    QVERIFY(writeBytes(u"a.txt"_s, "text"));
    w.fileNameEdit->setText(u"a.txt"_s);
    QTest::keyClick(w.fileNameEdit, Qt::Key_Return);
    QCOMPARE(w->entries().count(List::File), 1);
    QCOMPARE(w->entries().row(List::File, 0), std::string("a.txt"));
}

void MainWindowTest::addFileNeedsAnExistingFile()
{
    Window w;
    QVERIFY(w.make());
    QDir().mkdir(u"folder"_s);
    QVERIFY(writeBytes(u"книга.txt"_s, "text"));
    // A name that is no file is named in the message.
    struct Case {
        QString name;
        QString message;
        int count;
    } const cases[] = {
        {QString(), builtIn(kBuiltIn.nothingEntered), 0},
        {u"folder"_s, builtIn(kBuiltIn.noSuchFile) + u" folder"_s, 0},
        {ru("нет.txt"), builtIn(kBuiltIn.noSuchFile) + ru(" нет.txt"), 0},
        {ru("книга.txt"), builtIn(kBuiltIn.entryAdded), 1},
    };
    for (const Case &c : cases) {
        w.fileNameEdit->setText(c.name);
        w->addFile();
        QCOMPARE(w.statusBar->currentMessage(), c.message);
        QCOMPARE(w->entries().count(List::File), c.count);
    }
    // File rows stay native (UTF-8) paths.
    QCOMPARE(w->entries().row(List::File, 0), std::string("книга.txt"));
    QCOMPARE(memoRows(w.fileList).first(), ru("книга.txt"));
    QVERIFY(w.delFile->isEnabled());
}

void MainWindowTest::textWindows1251CannotHoldIsRefused()
{
    Window w;
    QVERIFY(w.make());
    w.urlEdit->setText(u"page\u4e2d.htm"_s);
    w->addUrl();
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().owned);
    QVERIFY2(MessageBox::shown().first().text.contains(u"\u4e2d"_s), qPrintable(MessageBox::shown().first().text));
    QVERIFY(MessageBox::shown().first().text.contains(u"U+4E2D"_s));
    QCOMPARE(w->entries().count(List::Url), 0);
    QVERIFY(!w.delUrl->isEnabled());
    QCOMPARE(consoleLines(w).size(), 1);

    // Cyrillic and the euro sign are Windows-1251.
    w.urlEdit->setText(ru("Цена €"));
    w->addUrl();
    QCOMPARE(w->entries().row(List::Url, 0), quorvit::w1251("Цена €"));
}

void MainWindowTest::browseFillsFreeRowsAndRestoresTheDirectory()
{
    Window w;
    QVERIFY(w.make());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writeBytes(QString::number(i) + u".txt"_s, "x"));
        w.fileNameEdit->setText(QString::number(i) + u".txt"_s);
        w->addFile();
    }
    QStringList chosen;
    for (int i = 0; i < 12; ++i)
        chosen << m_home->path() + u"/pick"_s + QString::number(i) + u".txt"_s;
    FileDialog::setNextFileNames(chosen);
    // The dialog may leave the working directory elsewhere.
    QDir().mkdir(u"elsewhere"_s);
    QDir::setCurrent(u"elsewhere"_s);
    const int lines = consoleLines(w).size();

    w->browse();
    QCOMPARE(FileDialog::askedCount(), 1);
    QCOMPARE(FileDialog::lastFilter(), ru("Текстовые файлы (*.txt);;Файлы HTML (*.htm *.html);;Книги (*.fb2 *.fb2.zip "
                                          "*.epub *.docx *.odt *.mobi *.azw3 *.azw *.prc);;Все файлы (*)"));
    QCOMPARE(QDir::currentPath(), w->startDirectory());
    QCOMPARE(w.fileNameEdit->text(), chosen.first());
    QCOMPARE(w->entries().count(List::File), 10);
    const QStringList rows = memoRows(w.fileList);
    QCOMPARE(rows.mid(0, 3), (QStringList{u"0.txt"_s, u"1.txt"_s, u"2.txt"_s}));
    // Rows show the names; the list keeps the paths.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(rows.at(3 + i), u"pick"_s + QString::number(i) + u".txt"_s);
        QCOMPARE(w->entries().row(List::File, 3 + i), chosen.at(i).toStdString());
    }
    QVERIFY(!w.addFile->isEnabled());
    QVERIFY(w.delFile->isEnabled());
    QCOMPARE(consoleLines(w).size(), lines); // nothing reported
}

void MainWindowTest::cancelledBrowseChangesNothing()
{
    Window w;
    QVERIFY(w.make());
    FileDialog::setNextCancel();
    QDir().mkdir(u"elsewhere"_s);
    QDir::setCurrent(u"elsewhere"_s);
    w.fileNameEdit->setText(u"kept"_s);
    w->browse();
    QCOMPARE(QDir::currentPath(), w->startDirectory());
    QCOMPARE(w.fileNameEdit->text(), u"kept"_s);
    QCOMPARE(w->entries().count(List::File), 0);
    QVERIFY(w.addFile->isEnabled());
    QVERIFY(!w.delFile->isEnabled());
    QCOMPARE(consoleLines(w).size(), 1);

    // A start directory that is gone: the standard error box, the rows kept.
    const QString gone = m_home->path() + u"/gone"_s;
    QDir().mkdir(gone);
    QDir::setCurrent(gone);
    w->setUp();
    QDir::setCurrent(m_home->path());
    QVERIFY(QDir(gone).removeRecursively());
    MessageBox::clearShown();
    FileDialog::setNextFileNames({u"/x/one.txt"_s});
    w->browse();
    QCOMPARE(w->entries().count(List::File), 1);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, u"Quorvit"_s);
}

void MainWindowTest::delFileEmptyingTheListGivesBackTextToHtml()
{
    Window w;
    QVERIFY(w.make());
    QVERIFY(writeBytes(u"a.txt"_s, "x"));
    w.textToHtml->setChecked(true);
    // A split's two parts entered, as the split dialog hands them over.
    quorvit::Workbench &bench = w->workbench();
    QVERIFY(bench.beginSplit("a.txt", 5, false));
    quorvit::splitting::SplitResult split;
    split.firstDirectoryDone = true;
    split.firstDirectory = {"a.txt", "a.txt"};
    bench.endSplit(split);
    QCOMPARE(w->entries().count(List::File), 2);
    QVERIFY(!w.textToHtml->isChecked());
    QVERIFY(!w.textToHtml->isEnabled());
    w->removeFile();
    QVERIFY(!w.textToHtml->isEnabled());
    w->removeFile();
    QVERIFY(w.textToHtml->isEnabled());
    QVERIFY(!w.textToHtml->isChecked());
}

// A Del of an empty list (a shortcut or a script may ask for one) must not
// touch rows, buttons or reports.
void MainWindowTest::delOnAnEmptyListChangesNothing()
{
    Window w;
    QVERIFY(w.make());
    w->show();
    w.urlEdit->setText(u"gone"_s);
    w->addUrl();
    w->removeUrl();
    QVERIFY(!w.delUrl->isEnabled());
    w.statusBar->showMessage(u"marker"_s);
    const int lines = consoleLines(w).size();
    const QString shown = w.urlList->toPlainText();

    w->removeUrl();
    QVERIFY(!w.delUrl->isEnabled());
    QVERIFY(w.addUrl->isEnabled());
    QCOMPARE(w->entries().count(List::Url), 0);
    QCOMPARE(w.urlList->toPlainText(), shown);
    QCOMPARE(w.statusBar->currentMessage(), u"marker"_s);
    QCOMPARE(consoleLines(w).size(), lines);
}

void MainWindowTest::bottomRowAndListScrollBars()
{
    Window w;
    QVERIFY(w.make());
    w->show();
    FIND(QWidget, panel, w.window.get(), "Panel1");
    // Upload, the model panel, Generate, Delete, left to right on one row.
    const QList<QWidget *> row = {w.uploadButton, panel, w.generateButton, w.deleteButton};
    for (int i = 1; i < row.size(); ++i) {
        QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(), qPrintable(row[i]->objectName()));
        QVERIFY(std::abs(row[i - 1]->geometry().center().y() - row[i]->geometry().center().y()) <= 4);
    }

    // A scroll bar only where the rows overflow: none for empty lists or
    // short rows. The bars follow the text once the window has laid it out.
    w.urlEdit->setText(u"one"_s);
    w->addUrl();
    QCoreApplication::processEvents();
    for (QPlainTextEdit *list : {w.urlList, w.captionList, w.fileList}) {
        QVERIFY2(!list->horizontalScrollBar()->isVisible(), qPrintable(list->objectName()));
        QVERIFY2(!list->verticalScrollBar()->isVisible(), qPrintable(list->objectName()));
    }
    for (int i = 1; i < 10; ++i)
        w->addUrl();
    QTRY_VERIFY(w.urlList->verticalScrollBar()->isVisible());
    QVERIFY(!w.captionList->verticalScrollBar()->isVisible());
    w.captionEdit->setText(QString(200, u'x'));
    w->addCaption();
    QTRY_VERIFY(w.captionList->horizontalScrollBar()->isVisible());
    QVERIFY(!w.urlList->horizontalScrollBar()->isVisible());
}

namespace {
// Three files, a URL and a caption, added as a user would.
[[nodiscard]] bool addThreeEntries(Window &w)
{
    for (int i = 0; i < 3; ++i) {
        const QString name = u"src"_s + QString::number(i) + u".txt"_s;
        if (!writeW1251(name, "Текст страницы."))
            return false;
        w.fileNameEdit->setText(name);
        w->addFile();
    }
    w.urlEdit->setText(u"page1"_s);
    w->addUrl();
    w.captionEdit->setText(u"Ab"_s);
    w->addCaption();
    return w->entries().count(List::File) == 3 && w->entries().count(List::Url) == 1 &&
           w->entries().count(List::Caption) == 1;
}
} // namespace

void MainWindowTest::generationRunLocksTheEntryControls()
{
    Window w;
    QVERIFY(w.make());
    QVERIFY(addThreeEntries(w));
    const int lines = consoleLines(w).size();
    w->generate();

    const QStringList console = consoleLines(w);
    // A console line for each entry; the status line ends with the whole run, once.
    QCOMPARE(console.size(), lines + 4);
    for (int i = lines; i < lines + 3; ++i)
        QCOMPARE(console.at(i), builtIn(kBuiltIn.filesGenerated));
    QCOMPARE(console.last(), ru("3 файла сгенерировано"));
    QCOMPARE(w.statusBar->currentMessage(), ru("3 файла сгенерировано"));
    QCOMPARE(w.progress->value(), 3);
    QVERIFY(w->generated());
    for (QWidget *off : std::initializer_list<QWidget *>{
             w.browse,   w.urlEdit,    w.captionEdit, w.fileNameEdit,   w.addUrl,     w.addCaption, w.addFile,
             w.delUrl,   w.delCaption, w.delFile,     w.generateButton, w.textToHtml, w.urlList,    w.captionList,
             w.fileList, w.autoUrl,    w.autoCaption, w.splitFile,      w.c350,       w.c550,       w.c650})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    QVERIFY(!w.splitItem->isEnabled());
    QVERIFY(w.resetButton->isEnabled());
    QVERIFY(w.phoneUploadItem->isEnabled() && w.phoneDeleteItem->isEnabled());
    // The lists keep their rows.
    QCOMPARE(memoRows(w.urlList).first(), u"page1"_s);

    QCOMPARE(readBytes(u"upload/c350.lst"_s), QByteArray("lcd_in\r\nno_rec\r\nl_p0\r\nl_p1\r\nl_p2\r\n"));
    QCOMPARE(readBytes(u"upload/no_rec"_s), QByteArray("0"));
    QVERIFY(QFile::exists(u"upload/l_p2"_s));
    QVERIFY(!QFile::exists(u"temp/p2ktemp.tmp"_s));
}

void MainWindowTest::generationWithNothingToGenerate()
{
    Window w;
    QVERIFY(w.make());
    QDir(u"upload"_s).removeRecursively();
    w->generate();
    QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.nothingToGenerate));
    QCOMPARE(consoleLines(w).last(), builtIn(kBuiltIn.nothingToGenerate));
    QVERIFY(QDir(u"upload"_s).exists());
    QVERIFY(QDir(u"upload"_s).isEmpty());
    QVERIFY(!w->generated());
    QVERIFY(w.generateButton->isEnabled());
}

void MainWindowTest::ordinaryMistakesKeepTheEntries()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nMaxSize=10000\r\n"));
    Window w;
    QVERIFY(w.make());
    QVERIFY(addThreeEntries(w));
    QVERIFY(writeBytes(u"big.txt"_s, QByteArray(10001, 'x')));
    w.fileNameEdit->setText(u"big.txt"_s);
    w->addFile();
    QFile::remove(u"src1.txt"_s);
    const struct {
        std::function<void()> mistake;
        QString text;
    } cases[] = {
        {[] {}, ru("Элемент 2: файл «src1.txt» не найден. Файлы не созданы.")},
        {[] { (void)writeW1251(u"src1.txt"_s, "Текст."); },
         ru("Элемент 4: страница из файла «big.txt» занимает 10001 байт, а предел (MaxSize) - 10000 байт. "
            "Разрежьте файл на части и повторите. Файлы не созданы.")},
    };
    for (const auto &c : cases) {
        c.mistake();
        MessageBox::clearShown();
        w->generate();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().title, ru("Ошибка!"));
        QCOMPARE(MessageBox::shown().first().text, c.text);
        QVERIFY(MessageBox::shown().first().owned);
        QCOMPARE(consoleLines(w).last(), c.text);
        // The window goes on with every entry, still editable; nothing written.
        QCOMPARE(w->entries().count(List::File), 4);
        QCOMPARE(memoRows(w.fileList).at(3), u"big.txt"_s);
        QVERIFY(!w->generated());
        QVERIFY(w.generateButton->isEnabled() && w.delFile->isEnabled());
        QVERIFY(QDir(u"upload"_s).isEmpty());
        QVERIFY(!QFile::exists(u"temp/p2ktemp.tmp"_s));
    }

    // Upload before any set of the model was generated: the phone keeps what
    // it holds, the window its entries.
    w.phone.status = 1;
    w.phone.files = {{"/a/l_p0", "old"}};
    w->pollPhone();
    w.c650->setChecked(true);
    MessageBox::clearShown();
    QTest::mouseClick(w.uploadButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !w->isUploading(); })); // on a thread of its own
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, ru("Ошибка!"));
    QCOMPARE(MessageBox::shown().first().text, ru("Файл списка upload/c650.lst не найден: сначала сгенерируйте "
                                                  "набор для этой модели. В телефоне ничего не изменено."));
    QCOMPARE(w.phone.files.size(), std::size_t{1});
    QCOMPARE(w->entries().count(List::File), 4);
    QVERIFY(w.generateButton->isEnabled());
    w.c350->setChecked(true);

    // Fixed, the same entries generate.
    QVERIFY(writeBytes(u"big.txt"_s, QByteArray(10000, 'x')));
    w->generate();
    QVERIFY(w->generated());
    QCOMPARE(readBytes(u"upload/c350.lst"_s), QByteArray("lcd_in\r\nno_rec\r\nl_p0\r\nl_p1\r\nl_p2\r\nl_p3\r\n"));
}

void MainWindowTest::resetAfterAC650Run()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=1\r\nPhoneType=3\r\nTextToHTML=1\r\n"));
    Window w;
    QVERIFY(w.make());
    QVERIFY(w.c650->isChecked());
    QVERIFY(!w.resetButton->isHidden());
    QVERIFY(addThreeEntries(w));
    w->generate();
    QVERIFY(QFile::exists(u"upload/c650.lst"_s));
    QVERIFY(w.resetButton->isEnabled());
    QDir().mkdir(u"elsewhere"_s);
    QDir::setCurrent(u"elsewhere"_s);

    QTest::mouseClick(w.resetButton, Qt::LeftButton);
    QCOMPARE(QDir::currentPath(), w->startDirectory());
    QVERIFY(w.c350->isChecked());
    QVERIFY(w.c350->isEnabled() && w.c550->isEnabled() && w.c650->isEnabled());
    QVERIFY(w.textToHtml->isEnabled());
    QVERIFY(!w.textToHtml->isChecked());
    QCOMPARE(w.progress->value(), 0);
    QVERIFY(!w.resetButton->isEnabled());
    QVERIFY(!w->generated());
    QVERIFY(w.splitItem->isEnabled());
    for (QPushButton *on :
         {w.browse, w.addUrl, w.addCaption, w.addFile, w.generateButton, w.autoUrl, w.autoCaption, w.splitFile})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    for (QPushButton *off : {w.delUrl, w.delCaption, w.delFile})
        QVERIFY(!off->isEnabled());
    for (auto list : {List::Url, List::Caption, List::File}) {
        QCOMPARE(w->entries().count(list), 0);
        for (int i = 0; i < EntryLists::kRows; ++i)
            QVERIFY(w->entries().row(list, i).empty());
    }
    QVERIFY(w.fileList->toPlainText().trimmed().isEmpty());
    QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.resetDone));
    QCOMPARE(consoleLines(w).last(), builtIn(kBuiltIn.resetDone));

    // The next run starts at page file 0 with a fresh index.
    QFile::remove(u"upload/l_p0"_s);
    QVERIFY(writeBytes(u"next.txt"_s, "x"));
    w.fileNameEdit->setText(u"next.txt"_s);
    w->addFile();
    w->generate();
    QVERIFY(QFile::exists(u"upload/l_p0"_s));
    QCOMPARE(readBytes(u"upload/c350.lst"_s), QByteArray("lcd_in\r\nno_rec\r\nl_p0\r\n"));
    QCOMPARE(w.progress->value(), 1);
    QCOMPARE(w.statusBar->currentMessage(), ru("1 файл сгенерирован"));
}

void MainWindowTest::consoleSlidesAndReversesInMidSlide()
{
    Window w;
    QVERIFY(w.make());
    w->show();
    w->slideConsole();
    QCOMPARE(w.console->height(), 0);

    w->toggleConsole();
    for (int i = 1; i <= 5; ++i) {
        w->slideConsole();
        QCOMPARE(w.console->height(), 10 * i);
    }
    w->toggleConsole(); // reverses from 50
    for (int i = 4; i >= 0; --i) {
        w->slideConsole();
        QCOMPARE(w.console->height(), 10 * i);
    }
    w->slideConsole();
    QCOMPARE(w.console->height(), 0);

    // Fully open: 20 steps, then it rests at 200 over the top of the window.
    w.consItem->trigger();
    for (int i = 0; i < 25; ++i)
        w->slideConsole();
    QCOMPARE(w.console->height(), 200);
    QCOMPARE(w.console->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(w.console->width(), w->centralWidget()->width());
    QVERIFY(w.console->isVisible());
    // It lies above the entry controls.
    QCOMPARE(w->centralWidget()->childAt(w.urlEdit->geometry().center()), w.console->viewport());

    // The real timer slides it shut again.
    w->toggleConsole();
    QTRY_COMPARE_WITH_TIMEOUT(w.console->height(), 0, 5000);
}

// An idle window wakes only for the phone: the console's 10 ms timer runs
// while the console slides and stops when it rests.
void MainWindowTest::consoleTimerRunsOnlyWhileSliding()
{
    ScriptedPhone phone;
    MainWindow window(&phone);
    FIND(QTimer, phoneTimer, &window, "Timer1");
    FIND(QTimer, consoleTimer, &window, "Timer2");
    FIND(QPlainTextEdit, console, &window, "Console");
    window.show();
    QVERIFY(phoneTimer->isActive());
    QCOMPARE(phoneTimer->interval(), 1000);
    QVERIFY(!consoleTimer->isActive());
    QTest::qWait(50);
    QVERIFY(!consoleTimer->isActive());

    for (const int rest : {200, 0}) {
        window.toggleConsole();
        QVERIFY(consoleTimer->isActive());
        QCOMPARE(consoleTimer->interval(), 10);
        QTRY_COMPARE_WITH_TIMEOUT(console->height(), rest, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!consoleTimer->isActive(), 1000);
    }

    // A set-up with the console open slides it shut, and then rests.
    window.toggleConsole();
    QTRY_COMPARE_WITH_TIMEOUT(console->height(), 200, 5000);
    window.setUp();
    QVERIFY(consoleTimer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(console->height(), 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!consoleTimer->isActive(), 1000);
}

// A focused field's blinking cursor would wake the window twice a second;
// it stops after a while without input and blinks again with the next key.
void MainWindowTest::cursorStopsBlinkingWhileNothingHappens()
{
    const int platformFlashTime = QApplication::cursorFlashTime();
    QVERIFY(platformFlashTime > 0);
    QLineEdit field;
    field.show();
    field.setFocus();
    {
        quorvit::gui::CursorBlinkTimeout blink(std::chrono::milliseconds(100));
        QCOMPARE(QApplication::cursorFlashTime(), platformFlashTime);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::cursorFlashTime(), 0, 2000);
        QTest::keyClick(&field, Qt::Key_A);
        QCOMPARE(QApplication::cursorFlashTime(), platformFlashTime);
        QTest::mouseClick(&field, Qt::LeftButton);
        QCOMPARE(QApplication::cursorFlashTime(), platformFlashTime);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::cursorFlashTime(), 0, 2000);
    }
    QCOMPARE(QApplication::cursorFlashTime(), platformFlashTime);

    // The main window keeps one for the whole program.
    Window w;
    QVERIFY(w.make());
    QVERIFY(w.window->findChild<quorvit::gui::CursorBlinkTimeout *>() != nullptr);
}

void MainWindowTest::consoleShowsItsNewestLine()
{
    Window w;
    QVERIFY(w.make());
    w->show();
    QScrollBar *bar = w.console->verticalScrollBar();
    // Lines that come while the console is shut: an Add with an empty field
    // reports one each.
    w.urlEdit->clear();
    for (int i = 0; i < 40; ++i)
        w->addUrl();
    w->toggleConsole();
    for (int i = 0; i < 20; ++i) {
        w->slideConsole();
        QCOMPARE(bar->value(), bar->maximum());
    }
    QCOMPARE(w.console->height(), 200);
    QVERIFY(bar->maximum() > 0);
    // And lines that come while it is open.
    w.urlEdit->setText(u"last"_s);
    w->addUrl();
    QCOMPARE(bar->value(), bar->maximum());
    const QTextBlock last = w.console->document()->lastBlock();
    QCOMPARE(last.text(), builtIn(kBuiltIn.entryAdded));
    QVERIFY(w.console->viewport()->rect().contains(w.console->cursorRect(QTextCursor(last)).center()));
}

void MainWindowTest::monitorFollowsThePhone()
{
    Window w;
    QVERIFY(w.make(0));
    const QString notConnected = ru("Телефон не подключен.");
    w->pollPhone();
    QCOMPARE(consoleLines(w).last(), notConnected);
    QCOMPARE(w.phoneStatusBar->currentMessage(), notConnected);
    QVERIFY(!w.uploadButton->isEnabled() && !w.deleteButton->isEnabled());
    const int steady = consoleLines(w).size();
    w->pollPhone();
    w->pollPhone();
    QCOMPARE(consoleLines(w).size(), steady);

    w.phone.status = 1; // plugged in
    w.phone.freeSpace = 1536;
    w->pollPhone();
    QStringList lines = consoleLines(w);
    QCOMPARE(lines.size(), steady + 2);
    QCOMPARE(lines.at(steady), ru("Подключение к телефону: OK"));
    QCOMPARE(lines.at(steady + 1), ru("В памяти телефона свободно: 1 Кб"));
    QCOMPARE(w.phoneStatusBar->currentMessage(), ru("Телефон подключен. В памяти телефона свободно: 1 Кб"));
    QVERIFY(w.uploadButton->isEnabled() && w.deleteButton->isEnabled());
    w.phone.freeSpace = 4096;
    w->pollPhone();
    QCOMPARE(consoleLines(w).size(), steady + 2);
    QCOMPARE(w.phoneStatusBar->currentMessage(), ru("Телефон подключен. В памяти телефона свободно: 4 Кб"));

    w.phone.status = 0; // unplugged
    w->pollPhone();
    QCOMPARE(consoleLines(w).size(), steady + 3);
    QCOMPARE(consoleLines(w).last(), notConnected);
    QVERIFY(!w.uploadButton->isEnabled() && !w.deleteButton->isEnabled());
    // The menu items are never disabled.
    QVERIFY(w.phoneUploadItem->isEnabled() && w.phoneDeleteItem->isEnabled());

    // English messages after a set-up with EnError, and the state reported anew.
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnError=1\r\n"));
    w->setUp();
    w->pollPhone();
    QCOMPARE(consoleLines(w).last(), u"Phone not connected."_s);
    QCOMPARE(w.phoneStatusBar->currentMessage(), u"Phone not connected."_s);

    // The real timer ticks by itself.
    w.phone.status = 1;
    w.phoneTimer->start();
    QTRY_VERIFY_WITH_TIMEOUT(w.uploadButton->isEnabled(), 5000);
}

void MainWindowTest::uploadAndDeleteGoThroughThePhoneLink()
{
    Window w;
    QVERIFY(w.make(0));
    w->pollPhone();
    // No phone: the menu item shows a box without owner; the window stays usable.
    w.phoneUploadItem->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !w->isUploading(); })); // on a thread of its own
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, u"Error!"_s);
    QCOMPARE(MessageBox::shown().first().text, ru("Ошибка инициализации телефона!"));
    QVERIFY(!MessageBox::shown().first().owned);
    QCOMPARE(consoleLines(w).last(), ru("Ошибка инициализации телефона!"));
    QVERIFY(w->isEnabled());

    // A C550 set of one entry, uploaded with the button.
    w.phone.status = 1;
    w->pollPhone();
    QVERIFY(writeBytes(u"a.txt"_s, "x"));
    w.fileNameEdit->setText(u"a.txt"_s);
    w->addFile();
    w.c550->setChecked(true);
    w->generate();
    QVERIFY(w.uploadButton->isEnabled());
    QTest::mouseClick(w.uploadButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !w->isUploading(); })); // on a thread of its own
    QVERIFY(w.phone.files.count("/a/l_in") && w.phone.files.count("/a/no_rec") && w.phone.files.count("/a/l_p0"));
    QCOMPARE(QByteArray::fromStdString(w.phone.files["/a/no_rec"]), QByteArray("0"));
    // The index goes last; a summary line ends the upload.
    QCOMPARE(consoleLines(w).at(consoleLines(w).size() - 2), ru("Файл l_in успешно загружен"));
    QCOMPARE(consoleLines(w).last(), ru("Загружено файлов: 3, 68 байт; ошибок: 0."));
    // The outcome is where a user looks, and the bar no longer shows the generation.
    QCOMPARE(w.statusBar->currentMessage(), ru("Загружено файлов: 3, 68 байт; ошибок: 0."));
    QCOMPARE(w.progress->value(), 0);
    QCOMPARE(w.progress->maximum(), 10);

    // Delete removes the fixed list, the index first: a line for each name
    // deleted, one for the names the phone did not hold.
    const int before = consoleLines(w).size();
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    const QStringList lines = consoleLines(w);
    QCOMPARE(lines.size(), before + 5);
    QCOMPARE(lines.at(before), ru("Файл /a/l_in успешно удален."));
    QCOMPARE(lines.at(before + 1), ru("Файл /a/no_rec успешно удален."));
    QCOMPARE(lines.at(before + 2), ru("Файл /a/l_p0 успешно удален."));
    QVERIFY(lines.at(before + 3).startsWith(ru("Нет в телефоне (удалять нечего): /a/lcd_in, /a/l_p1, ")));
    const int absent = int(lines.at(before + 3).count(u',')) + 1;
    const QString removal = ru("Удаление из телефона: удалено файлов: 3; не было в телефоне: ") +
                            QString::number(absent) + ru("; ошибок: 0.");
    QCOMPARE(lines.at(before + 4), removal);
    QCOMPARE(w.statusBar->currentMessage(), removal);
    QVERIFY(w.phone.files.empty());
}

// A box of the upload leaves the window usable. A mistake made meanwhile
// (here: a split of a missing file) has its own box and the upload ends as
// it would have (the failed file stops it before the index);
// File -> Exit while it waits ends the upload: nothing more reaches the
// phone, no more lines follow, none starts again.
void MainWindowTest::mistakeOrExitDuringAnUploadBox()
{
    struct Case {
        const char *name;
        std::function<void(WindowSet &)> act;
        bool endsTheUpload;
    };
    const Case cases[] = {
        {"a mistake in the split",
         [](WindowSet &windows) {
             FIND(QPushButton, openSplit, windows.main.get(), "SplitFile");
             FIND(QLineEdit, splitFileName, windows.split.get(), "EditFileName");
             FIND(QPushButton, splitButton, windows.split.get(), "SplitFile");
             QTest::mouseClick(openSplit, Qt::LeftButton);
             QVERIFY(windows.split->isVisible());
             splitFileName->setText(u"missing.txt"_s);
             QTest::mouseClick(splitButton, Qt::LeftButton);
             QVERIFY(QTest::qWaitFor([&] { return !windows.split->isSplitting(); }));
         },
         false},
        {"File -> Exit",
         [](WindowSet &windows) {
             FIND(QAction, exitItem, windows.main.get(), "Exit");
             exitItem->trigger();
         },
         true},
    };
    // A set an earlier session generated: the entry controls are not locked.
    QVERIFY(QDir().mkpath(u"upload"_s));
    writeUploadSet("upload", quorvit::PhoneModel::C550, {"first", "second"});
    for (const Case &c : cases) {
        ScriptedPhone phone;
        phone.status = 1;
        WindowSet windows(&phone);
        MainWindow *main = windows.main.get();
        FIND(QRadioButton, c550, main, "C550");
        FIND(QPushButton, uploadButton, main, "Upload");
        FIND(QPlainTextEdit, console, main, "Console");
        main->pollPhone();
        c550->setChecked(true);
        phone.failCreate = {"/a/l_p0"}; // its box is where the user acts
        int linesAtTheBox = -1;
        MessageBox::setWhileOpen([&](const MessageBox::Shown &) {
            if (linesAtTheBox >= 0)
                return;
            linesAtTheBox = console->toPlainText().split(u'\n', Qt::SkipEmptyParts).size();
            c.act(windows);
        });
        QTest::mouseClick(uploadButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !main->isUploading(); })); // on a thread of its own
        MessageBox::setWhileOpen({});

        QVERIFY2(linesAtTheBox > 0, c.name);
        const auto creates = std::count_if(phone.calls.begin(), phone.calls.end(),
                                           [](const std::string &call) { return call.rfind("File_Create", 0) == 0; });
        if (!c.endsTheUpload) {
            QCOMPARE(creates, 1);
            QVERIFY(phone.files.empty());
            QVERIFY(console->toPlainText()
                        .split(u'\n', Qt::SkipEmptyParts)
                        .last()
                        .startsWith(ru("Загрузка не удалась: файл l_p0 не попал в телефон целиком")));
            QVERIFY(windows.split->isVisible());
            continue;
        }
        QCOMPARE(creates, 1);
        QVERIFY2(phone.files.empty(), c.name);
        QCOMPARE(console->toPlainText().split(u'\n', Qt::SkipEmptyParts).size(), linesAtTheBox);

        // Nothing starts again.
        const std::size_t calls = phone.calls.size();
        main->upload();
        main->deleteFromPhone();
        QVERIFY2(std::none_of(phone.calls.begin() + static_cast<std::ptrdiff_t>(calls), phone.calls.end(),
                              [](const std::string &call) { return call.rfind("File_", 0) == 0; }),
                 c.name);
    }
}

void MainWindowTest::settingsFileTooLargeIsToldAndNotRead()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nURL=stored\r\n"));
    QVERIFY(QFile::resize(u"quorvit.ini"_s, 16 * 1024 * 1024 + 1));
    Window w;
    QVERIFY(w.make());
    QCOMPARE(w.urlEdit->text(), u"http://"_s);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, u"Quorvit"_s);
    QCOMPARE(MessageBox::shown().first().text,
             ru("Файл настроек ./quorvit.ini больше 16 МиБ (16777216 байт) и не читается; используются встроенные "
                "настройки."));
}

void MainWindowTest::enableResetAndManualSettings()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=0\r\nManual=0\r\n"));
    Window w;
    QVERIFY(w.make());
    w->show();
    QVERIFY(addThreeEntries(w));
    w->generate();
    QVERIFY(w.resetButton->isEnabled());
    QVERIFY(!w.resetButton->isVisible());
    QVERIFY(!w.manualItem->isVisible());
    QVERIFY(w.aboutItem->isVisible());

    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=1\r\nManual=1\r\n"));
    w->setUp();
    QVERIFY(w.resetButton->isVisible());
    QVERIFY(w.manualItem->isVisible());
}

// File > New set does what Reset does, also where the button is hidden, and
// only while the set is locked and nothing runs.
void MainWindowTest::newSetLeavesTheLockWithoutTheResetButton()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=0\r\nPhoneType=2\r\n"));
    QVERIFY(QDir().mkpath(u"upload"_s));
    Window w;
    QVERIFY(w.make(1));
    FIND(QAction, newSet, w.window.get(), "NewSet");
    QCOMPARE(newSet->shortcut(), QKeySequence(u"Ctrl+N"_s));
    QCOMPARE(newSet->text(), ru("Н&овый набор"));
    QVERIFY(!newSet->isEnabled());
    w->pollPhone();
    w->show();
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QVERIFY(addThreeEntries(w));
    w->generate();
    QVERIFY(w->generated());
    QVERIFY(!w.resetButton->isVisible());
    QVERIFY(newSet->isEnabled());

    // Not while the set goes to the phone.
    std::atomic<bool> release{false};
    std::atomic<bool> writing{false};
    w.phone.afterCall = [&](const std::string &call) {
        if (call.rfind("File_Write", 0) != 0)
            return;
        writing = true;
        while (!release)
            QThread::msleep(1);
    };
    QTest::mouseClick(w.uploadButton, Qt::LeftButton);
    QTRY_VERIFY(writing.load());
    QVERIFY(!newSet->isEnabled());
    QTest::keyClick(w.window.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->generated());
    release = true;
    QTRY_VERIFY(!w->isUploading());
    QVERIFY(newSet->isEnabled());

    w.progress->setValue(7);
    QTest::keyClick(w.window.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!w->generated());
    QVERIFY(!newSet->isEnabled());
    QVERIFY(w.c350->isChecked());
    QCOMPARE(w.progress->value(), 0);
    QCOMPARE(w->entries().count(List::File), 0);
    QVERIFY(w.addFile->isEnabled() && w.generateButton->isEnabled());
    QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.resetDone));
}

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

void MainWindowTest::manualOpensTheDocumentInTheWorkingDirectory()
{
    // manual.chm of the working folder when it is there; else what the core
    // finds (the installed manual, or manual.chm again). Never reported.
    for (const bool chm : {true, false}) {
        QFile::remove(u"manual.chm"_s);
        if (chm)
            QVERIFY(writeBytes(u"manual.chm"_s, "chm"));
        Window w;
        QVERIFY(w.make());
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
        w.manualItem->trigger();
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QCOMPARE(catcher.urls.size(), 1);
        const std::filesystem::path expected =
            chm ? std::filesystem::current_path() / "manual.chm"
                : quorvit::manualFile(std::filesystem::current_path(), quorvit::phone::executableDirectory(),
                                      quorvit::MessageLanguage::Russian);
        QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(QString::fromStdString(expected.string())));
        QVERIFY(MessageBox::shown().isEmpty());
    }
}

void MainWindowTest::oneLanguageAtATime_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("formatError");
    QTest::newRow("built-in Russian") << QByteArray()
                                      << ru("Текстовые файлы (*.txt);;Файлы HTML (*.htm *.html);;Книги (*.fb2 "
                                            "*.fb2.zip *.epub *.docx *.odt *.mobi *.azw3 *.azw *.prc);;Все файлы (*)")
                                      << ru("Отмена") << ru("Формат 'x%d' неверен или несовместим с аргументом");
    QTest::newRow("English")
        << QByteArray("[Options]\r\nLanguage=English\r\nEnError=1\r\n"
                      "[English]\r\nStartMessage=Enter the data\r\n")
        << u"Text files (*.txt);;HTML files (*.htm *.html);;Books (*.fb2 *.fb2.zip *.epub *.docx *.odt *.mobi *.azw3 "
           "*.azw *.prc);;All files (*)"_s
        << u"Cancel"_s << u"Format 'x%d' invalid or incompatible with argument"_s;
}

// In the Russian interface, Qt's own texts, the file filters and the pattern
// helper's errors are Russian too; in an English one, English.
void MainWindowTest::oneLanguageAtATime()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, filter);
    QFETCH(QString, cancel);
    QFETCH(QString, formatError);
    if (!ini.isEmpty())
        QVERIFY(writeBytes(u"quorvit.ini"_s, ini));
    WindowSet windows(nullptr);
    MainWindow *main = windows.main.get();
    FIND(QPushButton, browse, main, "Browse");
    FIND(QLineEdit, urlEdit, main, "EditURL");
    FIND(QPushButton, autoUrl, main, "AutoURL");
    FIND(QPushButton, fill, windows.urlAutofill.get(), "Fill");

    FileDialog::setNextCancel();
    browse->click();
    QCOMPARE(FileDialog::lastFilter(), filter);

    // Qt's file dialog, as the program shows it, with Qt's own buttons.
    QFileDialog dialog(main, QString(), QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FIND(QDialogButtonBox, buttons, &dialog, "buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancel);

    urlEdit->setText(u"x%d"_s);
    autoUrl->click();
    fill->click();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, formatError + u'.');
    windows.urlAutofill->reject();
}

void MainWindowTest::secondaryWindowsDisableTheMainWindow()
{
    WindowSet windows(nullptr);
    MainWindow *main = windows.main.get();
    FIND(QLineEdit, urlEdit, main, "EditURL");
    FIND(QLineEdit, captionEdit, main, "EditCaption");
    FIND(QLineEdit, fileNameEdit, main, "EditFileName");
    FIND(QPushButton, autoUrl, main, "AutoURL");
    FIND(QPushButton, autoCaption, main, "AutoCaption");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QAction, optionsItem, main, "Options");
    FIND(QAction, aboutItem, main, "About");
    FIND(QAction, splitItem, main, "Split");
    FIND(QLineEdit, urlMask, windows.urlAutofill.get(), "Edit1");
    FIND(QLineEdit, captionMask, windows.captionAutofill.get(), "Edit1");
    FIND(QLineEdit, splitFileName, windows.split.get(), "EditFileName");
    main->show();

    urlEdit->setText(u"page%s.htm"_s);
    captionEdit->setText(u"Cap %s"_s);
    fileNameEdit->setText(u"book.txt"_s);
    struct Case {
        std::function<void()> open;
        QWidget *window;
        QLineEdit *copy;
        QString expected;
    } const cases[] = {
        {[&] { QTest::mouseClick(autoUrl, Qt::LeftButton); }, windows.urlAutofill.get(), urlMask, u"page%s.htm"_s},
        {[&] { QTest::mouseClick(autoCaption, Qt::LeftButton); }, windows.captionAutofill.get(), captionMask,
         u"Cap %s"_s},
        {[&] { QTest::mouseClick(splitFile, Qt::LeftButton); }, windows.split.get(), splitFileName, u"book.txt"_s},
        {[&] { optionsItem->trigger(); }, windows.settings.get(), nullptr, QString()},
        {[&] { aboutItem->trigger(); }, windows.about.get(), nullptr, QString()},
    };
    for (const Case &c : cases) {
        c.open();
        QVERIFY2(c.window->isVisible(), qPrintable(c.window->objectName()));
        QVERIFY(c.window->isEnabled());
        QVERIFY(!main->isEnabled());
        // The window manager keeps a transient window above its parent.
        QVERIFY(c.window->windowHandle() && main->windowHandle());
        QCOMPARE(c.window->windowHandle()->transientParent(), main->windowHandle());
        if (c.copy)
            QCOMPARE(c.copy->text(), c.expected);
        c.window->close();
        QVERIFY(!c.window->isVisible());
        QVERIFY2(main->isEnabled(), qPrintable(c.window->objectName()));
    }

    // The menu item keeps the split dialog's last file name.
    splitFileName->setText(u"last.txt"_s);
    splitItem->trigger();
    QCOMPARE(splitFileName->text(), u"last.txt"_s);
    QVERIFY(windows.split->isVisible());
    windows.split->close();
}

void MainWindowTest::missingDialogsAreIgnored()
{
    Window w;
    QVERIFY(w.make());
    for (auto open :
         {&MainWindow::openUrlAutofill, &MainWindow::openCaptionAutofill, &MainWindow::openSplitForFileField,
          &MainWindow::openSplit, &MainWindow::openSettings, &MainWindow::openAbout}) {
        (w.window.get()->*open)();
        QVERIFY(w->isEnabled());
    }
}

void MainWindowTest::addedFileTellsItsEncodingAndPreviewShowsItsPage()
{
    Window w;
    QVERIFY(w.make());
    FIND(QPushButton, preview, w.window.get(), "Preview");
    QCOMPARE(preview->text(), u"Прос&мотр"_s);
    const std::string_view text = "Война и мир.\nТом первый.\n";
    QVERIFY(writeBytes(u"utf8.txt"_s, QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
    QVERIFY(writeW1251(u"cp1251.txt"_s, text));
    w.textToHtml->setChecked(true);
    w.c550->setChecked(true);
    // One title for both pages, so that only the bodies may differ.
    w.captionEdit->setText(u"Глава"_s);
    w->addCaption();
    w->addCaption();

    w.fileNameEdit->setText(u"utf8.txt"_s);
    w->addFile();
    QCOMPARE(w.statusBar->currentMessage(), u"Файл utf8.txt: кодировка UTF-8 (текст в UTF-8)."_s);
    QVERIFY(consoleLines(w).contains(w.statusBar->currentMessage()));
    // A Windows-1251 text is read as it always was, without a word.
    w.fileNameEdit->setText(u"cp1251.txt"_s);
    w->addFile();
    QCOMPARE(w.statusBar->currentMessage(), builtIn(kBuiltIn.entryAdded));

    const auto previewOf = [&](int row) {
        if (row >= 0) {
            const QRect line = w.fileList->cursorRect(QTextCursor(w.fileList->document()->findBlockByNumber(row)));
            QTest::mouseDClick(w.fileList->viewport(), Qt::LeftButton, {}, line.center());
        } else {
            QTest::mouseClick(preview, Qt::LeftButton);
        }
        QImage shown;
        for (auto *window : w->findChildren<quorvit::gui::PreviewWindow *>()) {
            if (auto *page = window->findChild<QLabel *>(u"PreviewPage"_s))
                shown = page->pixmap().toImage();
            delete window;
        }
        return shown;
    };
    // The button shows the last entry; a double click the row clicked.
    const QImage last = previewOf(-1);
    QCOMPARE(last.width(), 128 * 2);
    const QImage first = previewOf(0);
    QVERIFY(!first.isNull());
    // Decoded, the UTF-8 text gives the page the Windows-1251 one gives.
    QCOMPARE(first, last);

    // Read as Windows-1251 it is another page: the preview shows the mojibake.
    QVERIFY(writeBytes(u"quorvit.ini"_s, "[Options]\r\nSourceEncoding=cp1251\r\nTextToHTML=1\r\nPhoneType=2\r\n"));
    QVERIFY(w->setUp());
    w.captionEdit->setText(u"Глава"_s);
    w->addCaption();
    w.fileNameEdit->setText(u"utf8.txt"_s);
    w->addFile();
    QVERIFY(previewOf(-1) != last);
}

void MainWindowTest::desktopKeysAndAccessibleNames()
{
    Window w;
    QVERIFY(w.make());
    QCOMPARE(w.exitItem->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    QCOMPARE(w.manualItem->shortcut(), QKeySequence(Qt::Key_F1));
    FIND(QAction, browseKey, w.window.get(), "BrowseKey");
    QCOMPARE(browseKey->shortcut(), QKeySequence(u"Ctrl+O"_s));

    // The keys reach their commands on the shown window.
    w->show();
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    FileDialog::setNextFileNames({u"/x/one.txt"_s});
    QTest::keyClick(w.window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(FileDialog::askedCount(), 1);
    QCOMPARE(w->entries().count(List::File), 1);
    QVERIFY(writeBytes(u"manual.chm"_s, "chm"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    QTest::keyClick(w.window.get(), Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(catcher.urls.size(), 1);
    QTest::keyClick(w.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w->isVisible());

    const std::pair<const char *, QString> named[] = {
        {"MemoURL", u"URL list"_s},
        {"MemoCaption", u"Caption list"_s},
        {"MemoFileName", u"File list"_s},
        {"Console", u"Console"_s},
        {"Progress", u"Progress"_s},
        {"AutoURL", u"Autofill URL"_s},
        {"AutoCaption", u"Autofill caption"_s},
    };
    for (const auto &[name, accessible] : named) {
        auto *widget = w->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(widget, name);
        QCOMPARE(widget->accessibleName(), accessible);
    }
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {w.urlLabel, w.urlEdit}, {w.captionLabel, w.captionEdit}, {w.fileLabel, w.fileNameEdit}};
    for (const auto &[label, field] : buddies)
        QCOMPARE(label->buddy(), field);
}

// Tab goes from the top left to the bottom right, row by row, the three lists
// included; Shift+Tab goes back the same way.
void MainWindowTest::tabGoesRowByRowThroughTheLists()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=1\r\n"));
    Window w;
    QVERIFY(w.make());
    w->show();
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.resetButton->setEnabled(true);
    w.uploadButton->setEnabled(true);
    w.deleteButton->setEnabled(true);
    w.resetButton->setFocus();
    const QStringList expected = {u"ResetAll"_s,    u"EditURL"_s,      u"EditCaption"_s, u"EditFileName"_s,
                                  u"Browse"_s,      u"AddURL"_s,       u"AddCaption"_s,  u"AddFile"_s,
                                  u"AutoURL"_s,     u"AutoCaption"_s,  u"SplitFile"_s,   u"MemoURL"_s,
                                  u"MemoCaption"_s, u"MemoFileName"_s, u"TextToHtml"_s,  u"Upload"_s,
                                  u"C350"_s,        u"MakeFiles"_s,    u"Delete"_s,      u"Preview"_s};
    QStringList forward{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, expected);
    QStringList back{forward.last()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(back, expected);
}

// A caption of the language section that holds '&' gives its control a
// mnemonic; a label's takes the keys to its field.
void MainWindowTest::captionAmpersandsAreMnemonics()
{
    QVERIFY(writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=Test\r\n"
                                         "[Test]\r\nURL=&Link:\r\nCaption=&Title:\r\nAddCaption=Add &caption\r\n"));
    Window w;
    QVERIFY(w.make());
    w->show();
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QCOMPARE(w.urlLabel->text(), u"&Link:"_s); // the caption as written
    w.fileNameEdit->setFocus();
    QTest::keyClick(w.window.get(), Qt::Key_L, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w.urlEdit);
    QTest::keyClick(w.window.get(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w.captionEdit);
    w.captionEdit->setText(u"typed"_s);
    QTest::keyClick(w.window.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(w->entries().count(List::Caption), 1); // a mnemonic clicks a moment later
}

namespace {
// A drop as the window system delivers it: enter, then drop, at the widget's middle.
bool dropOn(QWidget *target, QMimeData *data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
} // namespace

void MainWindowTest::droppedFilesAreAddedAsBrowseAddsThem()
{
    Window w;
    QVERIFY(w.make());
    w->show();
    const QString one = m_home->path() + u"/one.txt"_s, two = m_home->path() + u"/two.txt"_s;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
    QVERIFY(dropOn(w.fileNameEdit, &files));
    QCOMPARE(w.fileNameEdit->text(), one); // the path, never "file://..."
    QCOMPARE(w->entries().count(List::File), 2);
    QCOMPARE(w->entries().row(List::File, 1), two.toStdString());

    // On a list, the URL field or the window itself alike.
    QMimeData third;
    third.setUrls({QUrl::fromLocalFile(m_home->path() + u"/three.txt"_s)});
    const QString urlBefore = w.urlEdit->text();
    QVERIFY(dropOn(w.fileList->viewport(), &third));
    QVERIFY(dropOn(w.urlEdit, &third));
    QVERIFY(dropOn(w.window.get(), &third));
    QCOMPARE(w.urlEdit->text(), urlBefore);
    QCOMPARE(w->entries().count(List::File), 5);

    // The rows show names; a row's tooltip is its whole path.
    QCOMPARE(memoRows(w.fileList).mid(0, 2), (QStringList{u"one.txt"_s, u"two.txt"_s}));
    const QRect second = w.fileList->cursorRect(QTextCursor(w.fileList->document()->findBlockByNumber(1)));
    QHelpEvent help(QEvent::ToolTip, second.center(), w.fileList->viewport()->mapToGlobal(second.center()));
    QCoreApplication::sendEvent(w.fileList->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), two);

    // Text and remote URLs are no files; the window takes none of them.
    QMimeData remote;
    remote.setUrls({QUrl(u"http://example.org/a.txt"_s)});
    QVERIFY(!dropOn(w.window.get(), &remote));
    QMimeData text;
    text.setText(u"plain"_s);
    QVERIFY(!dropOn(w.window.get(), &text));
    QCOMPARE(w->entries().count(List::File), 5);

    // Once generated, the entry controls are locked and so are drops.
    QVERIFY(writeBytes(u"a.txt"_s, "x"));
    w->resetAll();
    w.fileNameEdit->setText(u"a.txt"_s);
    w->addFile();
    w->generate();
    QVERIFY(w->generated());
    QVERIFY(!dropOn(w.fileList->viewport(), &third));
    QCOMPARE(w->entries().count(List::File), 1);
}

// The upload runs on a thread of its own: the window goes on answering, the
// monitor rests, the progress bar counts the files and Cancel stops the
// upload before its next file.
// A book or a large text is read on a thread of its own: the window answers,
// Cancel beside Upload stops the run while the sources are read and leaves
// upload/ as it was; a book read to its end makes its page as on the window's
// thread.
void MainWindowTest::longGenerationRunsOffTheWindowsThreadWithCancel()
{
    Window w;
    QVERIFY(w.make());
    FIND(QPushButton, cancel, w.window.get(), "UploadCancel");
    w->show();
    QVERIFY(addThreeEntries(w));
    w->generate();
    QVERIFY(!w->isGenerating());
    const QByteArray before = readBytes(u"upload/l_p0"_s);
    QVERIFY(!before.isEmpty());
    w->resetAll();

    // 40 MB of UTF-8: decoded to its end to measure it, far longer than a click.
    {
        QFile big(u"big.txt"_s);
        QVERIFY(big.open(QIODevice::WriteOnly));
        const QByteArray line = QString(u"Длинная строка русского текста для счёта. "_s).repeated(4).toUtf8() + "\n";
        const QByteArray block = line.repeated(4096);
        while (big.size() < 40 * 1024 * 1024)
            QVERIFY(big.write(block) == block.size());
    }
    w.textToHtml->setChecked(true);
    w.fileNameEdit->setText(u"big.txt"_s);
    w->addFile();
    QTest::mouseClick(w.generateButton, Qt::LeftButton);
    QVERIFY(w->isGenerating());
    QVERIFY(cancel->isVisible());
    QCOMPARE(w.progress->maximum(), 0); // moving on its own while the text is read
    QVERIFY(!w.generateButton->isEnabled() && !w.uploadButton->isEnabled() && !w.addFile->isEnabled());
    QVERIFY(!w.optionsItem->isEnabled());
    w->addFile(); // the lists stay as the run reads them
    QCOMPARE(w->entries().count(List::File), 1);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !w->isGenerating(); }, 60000));
    QVERIFY(!cancel->isVisible());
    QCOMPARE(w.statusBar->currentMessage(), ru("Генерация отменена: папка upload не изменилась."));
    QCOMPARE(readBytes(u"upload/l_p0"_s), before);
    QVERIFY(!QFile::exists(u"temp/p2ktemp.tmp"_s));
    QVERIFY(!w->generated());
    QVERIFY(w.addFile->isEnabled() && w.generateButton->isEnabled());
    QVERIFY(MessageBox::shown().isEmpty());

    // A book goes to its end on the thread: its page is written and the set locked.
    w->resetAll();
    w.fileNameEdit->setText(QStringLiteral(QUORVIT_TEST_DATA "/books/cp1251.fb2"));
    w->addFile();
    QTest::mouseClick(w.generateButton, Qt::LeftButton);
    QVERIFY(w->isGenerating());
    QVERIFY(QTest::qWaitFor([&] { return !w->isGenerating(); }, 60000));
    QVERIFY(w->generated());
    QCOMPARE(w.statusBar->currentMessage(), ru("1 файл сгенерирован"));
    QCOMPARE(w.progress->maximum(), 10);
    QCOMPARE(w.progress->value(), 1);
    QVERIFY(readBytes(u"upload/l_p0"_s) != before);
    QVERIFY(MessageBox::shown().isEmpty());
}

void MainWindowTest::uploadRunsOffTheWindowsThreadWithProgressAndCancel()
{
    QVERIFY(QDir().mkpath(u"upload"_s));
    writeUploadSet("upload", quorvit::PhoneModel::C550, {"first", "second", "third"});
    Window w;
    QVERIFY(w.make(1));
    FIND(QPushButton, cancel, w.window.get(), "UploadCancel");
    w->pollPhone();
    w.c550->setChecked(true);
    w->show();
    QVERIFY(!cancel->isVisible());

    // Each file's write waits for the test, so that it sees the upload midway.
    std::atomic<int> writes{0};
    std::atomic<bool> release{false};
    w.phone.afterCall = [&](const std::string &call) {
        if (call.rfind("File_Write", 0) != 0)
            return;
        ++writes;
        while (!release)
            QThread::msleep(1);
    };
    QTest::mouseClick(w.uploadButton, Qt::LeftButton);
    QVERIFY(w->isUploading());
    QVERIFY(QTest::qWaitFor([&] { return writes == 1; }));
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->text(), ru("Отм&ена"));
    QVERIFY(!w.uploadButton->isEnabled() && !w.deleteButton->isEnabled() && !w.generateButton->isEnabled());
    QVERIFY(!w.optionsItem->isEnabled());
    QTRY_COMPARE(w.progress->maximum(), 5);
    QCOMPARE(w.progress->value(), 0);
    // The window answers; the monitor and a second upload or removal leave
    // the library alone meanwhile.
    const std::size_t calls = w.phone.calls.size();
    w->pollPhone();
    w->upload();
    w->deleteFromPhone();
    QCOMPARE(w.phone.calls.size(), calls);
    QTest::mouseClick(cancel, Qt::LeftButton);
    release = true;
    QVERIFY(QTest::qWaitFor([&] { return !w->isUploading(); }));
    QCOMPARE(writes.load(), 1); // the file under way when Cancel came, not the next
    QVERIFY(!cancel->isVisible());
    QCOMPARE(consoleLines(w).last(), ru("Загрузка отменена: загружено файлов: 1, ") +
                                         QString::number(w.phone.files["/a/l_p0"].size()) +
                                         ru(" байт; не загружено: 4."));
    QCOMPARE(w.phone.files.size(), std::size_t(1));
    QVERIFY(!w.phone.files.count("/a/l_in"));
    QVERIFY(w.uploadButton->isEnabled() && w.deleteButton->isEnabled() && w.generateButton->isEnabled());
    QVERIFY(w.optionsItem->isEnabled());
    QCOMPARE(w.progress->maximum(), 10);
    QVERIFY(MessageBox::shown().isEmpty());

    // Uploaded whole, the bar counted every file before it went back.
    w.phone.afterCall = {};
    QVector<int> seen;
    QObject::connect(w.progress, &QProgressBar::valueChanged, [&](int value) { seen << value; });
    QTest::mouseClick(w.uploadButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !w->isUploading(); }));
    QVERIFY2(seen.contains(5), qPrintable(QString::number(seen.size())));
    QVERIFY(consoleLines(w).last().startsWith(ru("Загружено файлов: 5,")));
    QCOMPARE(w.progress->value(), 0);
}

// Every dialog opens at the same place, centred on the main window wherever
// that is, and keeps the input while it is open.
void MainWindowTest::dialogsOpenCentredOnTheMainWindowAndModal()
{
    WindowSet windows(nullptr);
    MainWindow *main = windows.main.get();
    main->show();
    main->move(60, 140);
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QList<QDialog *> dialogs = {windows.urlAutofill.get(), windows.captionAutofill.get(), windows.split.get(),
                                      windows.settings.get(), windows.about.get()};
    for (QDialog *dialog : dialogs) {
        auto *secondary = static_cast<quorvit::gui::SecondaryDialog *>(dialog);
        QList<QRect> seen;
        for (int i = 0; i < 3; ++i) {
            secondary->showOverOwner();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            QCOMPARE(QApplication::activeModalWidget(), dialog);
            QCOMPARE(dialog->windowHandle()->transientParent(), main->windowHandle());
            seen << dialog->geometry();
            dialog->reject();
            QVERIFY(!dialog->isVisible());
        }
        QCOMPARE(seen[1], seen[0]);
        QCOMPARE(seen[2], seen[0]);
        QVERIFY(dialog->screen()->availableGeometry().contains(seen[0]));
        QVERIFY2(std::abs(seen[0].center().x() - main->geometry().center().x()) <= 1 &&
                     std::abs(seen[0].center().y() - main->geometry().center().y()) <= 1,
                 qPrintable(dialog->objectName()));
    }
}

void MainWindowTest::escapeAndCancelCloseEveryDialog()
{
    WindowSet windows(nullptr);
    MainWindow *main = windows.main.get();
    FIND(QPushButton, autoUrl, main, "AutoURL");
    FIND(QPushButton, autoCaption, main, "AutoCaption");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QAction, optionsItem, main, "Options");
    FIND(QAction, aboutItem, main, "About");
    main->show();
    struct Case {
        std::function<void()> open;
        QDialog *dialog;
        bool hasCancel;
    } const cases[] = {
        {[&] { autoUrl->click(); }, windows.urlAutofill.get(), true},
        {[&] { autoCaption->click(); }, windows.captionAutofill.get(), true},
        {[&] { splitFile->click(); }, windows.split.get(), true},
        {[&] { optionsItem->trigger(); }, windows.settings.get(), true},
        {[&] { aboutItem->trigger(); }, windows.about.get(), false},
    };
    for (const Case &c : cases) {
        for (const bool byEscape : {true, false}) {
            if (!byEscape && !c.hasCancel)
                continue;
            const QString what = c.dialog->objectName() + (byEscape ? u" Escape"_s : u" Cancel"_s);
            c.open();
            QVERIFY2(c.dialog->isVisible() && !main->isEnabled(), qPrintable(what));
            if (byEscape) {
                // Where the keyboard focus is, or the dialog itself.
                QWidget *focus = c.dialog->focusWidget();
                QTest::keyClick(focus ? focus : c.dialog, Qt::Key_Escape);
            } else {
                FIND(QPushButton, cancel, c.dialog, "CancelBtn");
                QCOMPARE(cancel->text(), ru("Отм&ена"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
            QVERIFY2(!c.dialog->isVisible(), qPrintable(what));
            QVERIFY2(main->isEnabled(), qPrintable(what));
        }
    }
    // Nothing was filled, split or stored.
    for (List list : {List::Url, List::Caption, List::File})
        QCOMPARE(main->entries().count(list), 0);
    QVERIFY(!QFile::exists(u"quorvit.ini"_s));
    QVERIFY(QDir(u"temp"_s).isEmpty());

    // The page preview, made at each showing, stays above the main window
    // too and closes with Escape.
    FIND(QLineEdit, fileNameEdit, main, "EditFileName");
    FIND(QPushButton, preview, main, "Preview");
    QVERIFY(writeBytes(u"a.txt"_s, "text"));
    fileNameEdit->setText(u"a.txt"_s);
    main->addFile();
    preview->click();
    QPointer<quorvit::gui::PreviewWindow> window = main->findChild<quorvit::gui::PreviewWindow *>();
    QVERIFY(window && window->isVisible());
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowHandle()->transientParent(), main->windowHandle());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(window.isNull()); // closed, and deleted with it
}

void MainWindowTest::closeBoxIsIgnoredWhileADialogIsOpen()
{
    WindowSet windows(nullptr);
    MainWindow *main = windows.main.get();
    FIND(QAction, aboutItem, main, "About");
    main->show();
    aboutItem->trigger();
    QVERIFY(windows.about->isVisible());
    // What the window manager's close box does.
    QVERIFY(!main->close());
    QVERIFY(main->isVisible());
    QVERIFY(windows.about->isVisible());
    windows.about->close();
    QVERIFY(main->close());
    QVERIFY(!main->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
