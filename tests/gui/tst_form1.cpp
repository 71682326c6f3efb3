// The main window: set-up, captions, entry lists, generation, console and the
// connection monitor, on the real window with a scripted phone.

#include "DialogTestSupport.h"
#include "FileDialog.h"
#include "QtText.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"
#include "TForm6.h"
#include "fakes/ScriptedPhone.h"
#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "settings/Messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace dialogtest;
using namespace Qt::Literals::StringLiterals;
using quorvit::EntryLists;
using List = EntryLists::List;
namespace MessageBox = quorvit::gui::MessageBox;
namespace FileDialog = quorvit::gui::FileDialog;
namespace msg = quorvit::msg;

namespace {

// Builds a QString from UTF-8 using the view's own size, since a string_view need not end in a
// null; every Cyrillic expectation in the tests goes through it.
QString ru(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Turns Windows-1251 bytes, the form in which the caption table and InterfaceTexts keep their
// built-in texts, into the QString a widget shows, so the comparisons are made on displayed text.
QString builtIn(const std::string &w1251Text)
{
    return quorvit::gui::fromW1251(w1251Text);
}

// Drops empty pieces, so a trailing newline adds no line; the line counts below (11, 21, lines + 3
// and so on) rely on that.
QStringList consoleLines(TForm1 &w)
{
    return w.Console->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

// Keeps empty pieces, unlike consoleLines, so a cleared row still holds its index; the Del checks
// read a removed row as an empty string at its old position.
QStringList memoRows(QPlainTextEdit *memo)
{
    return memo->toPlainText().split(u'\n');
}

// The window with the timers stopped, so that every tick is the test's.
struct Window {
    // Declared before w, so the phone is built first and destroyed last, and it outlives the
    // window that was given its address.
    quorvit::test::ScriptedPhone phone;
    // Created in the constructor body rather than the initialiser list, so phone.status is already
    // set before the window is built.
    std::unique_ptr<TForm1> w;

    // The status is set before construction because construction already talks to the phone: the
    // first recorded call is P2K_Init 0. Both timers are stopped right after, so a monitor tick or
    // a console slide step happens only when a test calls Timer1Timer or Timer2Timer itself.
    explicit Window(int status = 0)
    {
        phone.status = status;
        w = std::make_unique<TForm1>(&phone);
        w->Timer1->stop();
        w->Timer2->stop();
    }
    TForm1 *operator->() { return w.get(); }
    TForm1 &operator*() { return *w; }
};

// Default-built texts that serve as the reference for built-in messages; a window whose settings
// lack a key is expected to show exactly these.
const quorvit::InterfaceTexts kBuiltIn;

} // namespace

// Qt Test runs each private slot as a test. init and cleanup wrap every one of them, so no
// settings file, directory or message-box record carries over from one test to the next.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    // A new TempHome for each test. The tests write quorvit.ini, upload and temp by relative path
    // and later return to m_home->path(), so that path serves as their working directory.
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void startsWithDefaultsWithoutSettingsFile();
    void captionsComeFromTheLanguageSectionOnlyWhenPresent();
    void rerunningSetUpKeepsCaptionsOfMissingKeys();
    void workDirectoryThatCannotBeMadeSkipsTheSettings();
    void tenAddsAndTenDels_data();
    void tenAddsAndTenDels();
    void enterKeyAddsOnlyWhenTheFieldAndListAllowIt();
    void addFileNeedsAnExistingFile();
    void textWindows1251CannotHoldIsRefused();
    void browseFillsFreeRowsAndRestoresTheDirectory();
    void cancelledBrowseChangesNothing();
    void delFileEmptyingTheListGivesBackTextToHtml();
    void generationRunLocksTheEntryControls();
    void generationWithNothingToGenerate();
    void missingSourceStopsTheProgram();
    void resetAfterAC650Run();
    void consoleSlidesAndReversesInMidSlide();
    void monitorFollowsThePhone();
    void uploadAndDeleteGoThroughThePhoneLink();
    void enableResetAndManualSettings();
    void manualOpensTheDocumentInTheWorkingDirectory();
    void secondaryWindowsDisableTheMainWindow();
    void missingDialogsAreIgnored();

private:
    std::unique_ptr<TempHome> m_home;
};

// With no quorvit.ini, checks the built-in captions, the default settings, the starting enabled
// states, the menu layout and the start message, and that no box was shown.
void TestForm1::startsWithDefaultsWithoutSettingsFile()
{
    Window w;
    QCOMPARE(w->windowTitle(), u"Quorvit"_s);
    // Lower bounds only, since the layout may make the central widget larger than these sizes.
    QVERIFY(w->centralWidget()->width() >= 529);
    QVERIFY(w->centralWidget()->height() >= 370);

    // Every caption of the table, built in.
    for (const auto &entry : quorvit::captions::mainWindow()) {
        // Object names in the caption table are stored as Latin-1 text; they are matched against
        // the window's child objects by name.
        const QString name = QString::fromLatin1(entry.objectName.data(), static_cast<qsizetype>(entry.objectName.size()));
        QString shown;
        // The order matters when the same name could fit more than one type: a menu's title is
        // used before an action's text, then a button's, then a label's. A name that none of them
        // carries fails the test.
        if (auto *menu = w->findChild<QMenu *>(name))
            shown = menu->title();
        else if (auto *action = w->findChild<QAction *>(name))
            shown = action->text();
        else if (auto *button = w->findChild<QAbstractButton *>(name))
            shown = button->text();
        else if (auto *label = w->findChild<QLabel *>(name))
            shown = label->text();
        else
            QFAIL(qPrintable(u"no control "_s + name));
        QCOMPARE(shown, builtIn(entry.builtIn));
    }
    QCOMPARE(w->MakeFiles->text(), ru("Сгенерировать"));
    QCOMPARE(w->c650->text(), u"C650"_s);

    // Settings defaults applied.
    QCOMPARE(w->EditURL->text(), u"http://"_s);
    QVERIFY(w->EditCaption->text().isEmpty());
    QVERIFY(w->EditFileName->text().isEmpty());
    QVERIFY(!w->TextToHtml->isChecked());
    QVERIFY(w->ResetAll->isHidden());
    QVERIFY(w->Manual->isVisible());
    QVERIFY(w->C350->isChecked());

    // Initial states.
    for (QWidget *off : {static_cast<QWidget *>(w->DelURL), static_cast<QWidget *>(w->DelCaption),
                         static_cast<QWidget *>(w->DelFile), static_cast<QWidget *>(w->Upload),
                         static_cast<QWidget *>(w->Delete), static_cast<QWidget *>(w->ResetAll)})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    // Only Add URL is checked here; Add Caption and Add File may also be enabled, but this line
    // does not check them.
    QVERIFY(w->AddURL->isEnabled() && w->MakeFiles->isEnabled() && w->Browse->isEnabled());
    QCOMPARE(w->Progress->minimum(), 0);
    QCOMPARE(w->Progress->maximum(), 10);
    QCOMPARE(w->Progress->value(), 0);
    // The console begins collapsed at zero height and only grows through Timer2 ticks after Cons
    // is toggled.
    QCOMPARE(w->Console->height(), 0);
    QVERIFY(w->Console->isReadOnly());
    QVERIFY(w->StatusBar2->currentMessage().isEmpty());
    // The monitor polls every 1000 ms, and each console slide step comes every 10 ms.
    QCOMPARE(w->Timer1->interval(), 1000);
    QCOMPARE(w->Timer2->interval(), 10);
    for (QAction *iconed : {w->Split, w->Options, w->Exit, w->Manual})
        QVERIFY(!iconed->icon().isNull());
    // The File menu holds six entries: Split, a separator, Cons, Options, a separator and Exit.
    const QList<QAction *> fileItems = w->A1->actions();
    QCOMPARE(fileItems.size(), 6);
    QCOMPARE(fileItems[0], w->Split);
    QVERIFY(fileItems[1]->isSeparator() && fileItems[4]->isSeparator());
    QCOMPARE(fileItems[2], w->Cons);
    QCOMPARE(fileItems[3], w->Options);
    QCOMPARE(fileItems[5], w->Exit);
    QCOMPARE(w->PhoneMenu->actions(), (QList<QAction *>{w->PhoneDelete, w->PhoneUpload}));
    QCOMPARE(w->N2->actions(), (QList<QAction *>{w->Manual, w->About}));

    // The start message, once on the status line and once in the console.
    const QString start = ru("Укажите необходимые данные и нажмите \"Сгенерировать\"");
    QCOMPARE(w->StatusBar1->currentMessage(), start);
    // The start message is logged once, so the console starts with exactly one line, a count that
    // later tests use as their baseline.
    QCOMPARE(consoleLines(*w), QStringList{start});
    QVERIFY(QDir(u"upload"_s).exists());
    QVERIFY(QDir(u"temp"_s).exists());
    // Starting without a settings file does not create one.
    QVERIFY(!QFile::exists(u"quorvit.ini"_s));
    QCOMPARE(w->startDirectory(), QDir::currentPath());
    // Construction initialises the phone link before anything else reaches the phone.
    QCOMPARE(w.phone.calls.front(), std::string("P2K_Init 0"));
    QVERIFY(MessageBox::shown().isEmpty());
}

// Only Generate is present in the Eng section, so only MakeFiles changes. Other captions and the
// messages keep their built-in values.
void TestForm1::captionsComeFromTheLanguageSectionOnlyWhenPresent()
{
    writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=Eng\r\n[Eng]\r\nGenerate=Make\r\n");
    Window w;
    QCOMPARE(w->MakeFiles->text(), u"Make"_s);
    QCOMPARE(w->AddURL->text(), ru("Добавить URL"));
    QCOMPARE(w->A1->title(), ru("&Файл"));
    QCOMPARE(w->texts().Message1, kBuiltIn.Message1);
    QCOMPARE(w->texts().Message8, kBuiltIn.Message8);
    QCOMPARE(w->texts().ToEndOfPage, kBuiltIn.ToEndOfPage);
    QCOMPARE(w->StatusBar1->currentMessage(), ru("Укажите необходимые данные и нажмите \"Сгенерировать\""));
}

void TestForm1::rerunningSetUpKeepsCaptionsOfMissingKeys()
{
    // Section A sets Generate, MenuFile and StartMessage. Section B has AddURL present but empty,
    // plus a Cyrillic StartMessage, and no Generate or MenuFile.
    writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=A\r\nURL=stored\r\n"
                                 "[A]\r\nGenerate=Build\r\nMenuFile=&File\r\nStartMessage=Go A\r\n"
                                 "[B]\r\nAddURL=\r\nStartMessage=Перейти\r\n");
    Window w;
    QCOMPARE(w->MakeFiles->text(), u"Build"_s);
    QCOMPARE(w->A1->title(), u"&File"_s);

    // State the set-up resets or keeps.
    w->EditURL->setText(u"typed"_s);
    // Two clicks with "typed" fill rows 0 and 1 and raise the URL count to 2.
    w->AddURLClick();
    w->AddURLClick();
    // Opens the console and takes one slide step, so the set-up below has an open console to
    // close.
    w->ConsClick();
    w->Timer2Timer();
    // Recorded so the check below can show that a rerun of the set-up calls init exactly once
    // more.
    const int initsBefore = static_cast<int>(std::count(w.phone.calls.begin(), w.phone.calls.end(), "P2K_Init 0"));

    writeW1251(u"quorvit.ini"_s, "[Options]\r\nLanguage=B\r\nURL=stored\r\n"
                                 "[A]\r\nGenerate=Build\r\nMenuFile=&File\r\nStartMessage=Go A\r\n"
                                 "[B]\r\nAddURL=\r\nStartMessage=Перейти\r\n");
    // The language is now B. Keys that B lacks leave A's captions in place, while keys B has, even
    // empty ones, replace them.
    w->MainWindowSetUp();
    QCOMPARE(w->MakeFiles->text(), u"Build"_s); // B lacks the key: A's caption stays
    QCOMPARE(w->A1->title(), u"&File"_s);
    // A key that is present with an empty value clears the caption, unlike a key that is missing.
    QCOMPARE(w->AddURL->text(), QString());       // present and empty
    QCOMPARE(w->StatusBar1->currentMessage(), ru("Перейти"));
    QCOMPARE(consoleLines(*w).last(), ru("Перейти"));
    QCOMPARE(w->EditURL->text(), u"stored"_s);
    // The set-up closes the console that was opened above.
    QVERIFY(!w->consoleOpen());
    QCOMPARE(std::count(w.phone.calls.begin(), w.phone.calls.end(), "P2K_Init 0"), initsBefore + 1);
    // Counts back at 0, rows still shown, Del left as it was.
    QCOMPARE(w->entries().UrlCount(), 0);
    QCOMPARE(memoRows(w->MemoURL).mid(0, 2), (QStringList{u"typed"_s, u"typed"_s}));
    QVERIFY(w->DelURL->isEnabled());
    // The next Add writes the first row again.
    w->AddURLClick();
    QCOMPARE(memoRows(w->MemoURL).first(), u"stored"_s);
    QCOMPARE(w->entries().UrlCount(), 1);
}

void TestForm1::workDirectoryThatCannotBeMadeSkipsTheSettings()
{
    // A plain file named temp stops the temp directory from being made. upload still exists
    // afterwards, so it is made before temp.
    writeBytes(u"temp"_s, "a file in the way");
    writeW1251(u"quorvit.ini"_s, "[Options]\r\nURL=stored\r\nLanguage=A\r\n[A]\r\nGenerate=Build\r\n");
    Window w;
    QCOMPARE(MessageBox::shown().size(), 1);
    const auto box = MessageBox::shown().first();
    QCOMPARE(box.title, u"Quorvit"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The box text is only checked for its "I/O error " start and its closing full stop.
    QVERIFY2(box.text.startsWith(u"I/O error "_s) && box.text.endsWith(u'.'), qPrintable(box.text));
    QVERIFY(QDir(u"upload"_s).exists());
    // Steps 6 to 8 skipped: no settings, no texts, no start message.
    QVERIFY(w->EditURL->text().isEmpty());
    QCOMPARE(w->MakeFiles->text(), ru("Сгенерировать"));
    QVERIFY(w->StatusBar1->currentMessage().isEmpty());
    QVERIFY(consoleLines(*w).isEmpty());
}

void TestForm1::tenAddsAndTenDels_data()
{
    // Runs the same ten-add, ten-delete scenario once for the URL list and once for the caption
    // list.
    QTest::addColumn<int>("list");
    QTest::newRow("url") << static_cast<int>(List::Url);
    QTest::newRow("caption") << static_cast<int>(List::Caption);
}

void TestForm1::tenAddsAndTenDels()
{
    QFETCH(int, list);
    Window w;
    const bool url = list == static_cast<int>(List::Url);
    QLineEdit *edit = url ? w->EditURL : w->EditCaption;
    QPushButton *add = url ? w->AddURL : w->AddCaption;
    QPushButton *del = url ? w->DelURL : w->DelCaption;
    QPlainTextEdit *memo = url ? w->MemoURL : w->MemoCaption;
    w->show();

    // Each Add writes row i. Add stays enabled after adds 1 to 9 and is disabled after the tenth
    // (i = 9), when the count reaches 10.
    for (int i = 0; i < 10; ++i) {
        edit->setText(ru("строка ") + QString::number(i));
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(memoRows(memo).at(i), ru("строка ") + QString::number(i));
        QVERIFY(del->isEnabled());
        QCOMPARE(add->isEnabled(), i < 9);
        QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message1));
    }
    QCOMPARE(w->entries().count(static_cast<List>(list)), 10);
    // 11 lines: the start message plus one Message1 line for each of the ten adds.
    QCOMPARE(consoleLines(*w).size(), 11);
    // URL and caption rows are stored as Windows-1251 bytes, not as UTF-8.
    QCOMPARE(w->entries().row(static_cast<List>(list), 3), quorvit::w1251("строка 3"));
    // The other lists are untouched.
    QCOMPARE(w->entries().FileCount(), 0);
    QVERIFY(!w->DelFile->isEnabled());

    // Del removes the last row: with count i + 1, row i is cleared and row i - 1 stays. Del is
    // disabled once the count reaches 0, and Add comes back after the first Del.
    for (int i = 9; i >= 0; --i) {
        QTest::mouseClick(del, Qt::LeftButton);
        QVERIFY(memoRows(memo).at(i).isEmpty());
        if (i > 0)
            QCOMPARE(memoRows(memo).at(i - 1), ru("строка ") + QString::number(i - 1));
        QVERIFY(add->isEnabled());
        QCOMPARE(del->isEnabled(), i > 0);
        QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message6));
    }
    QCOMPARE(consoleLines(*w).last(), builtIn(kBuiltIn.Message6));
    // 21 = the 11 lines from before plus ten Message6 lines.
    QCOMPARE(consoleLines(*w).size(), 21);

    // An empty field reports Message2 and adds nothing.
    edit->clear();
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message2));
    QCOMPARE(w->entries().count(static_cast<List>(list)), 0);
}

void TestForm1::enterKeyAddsOnlyWhenTheFieldAndListAllowIt()
{
    Window w;
    w->show();
    // Empty field: nothing at all.
    w->EditCaption->clear();
    QTest::keyClick(w->EditCaption, Qt::Key_Return);
    // An empty field on Enter logs nothing, so the console still holds only the start line.
    QCOMPARE(consoleLines(*w).size(), 1);
    QCOMPARE(w->entries().CaptionCount(), 0);

    // Text: added exactly as a click, from Return, Enter, shifted or not.
    w->EditCaption->setText(u"Ab"_s);
    QTest::keyClick(w->EditCaption, Qt::Key_Return);
    QTest::keyClick(w->EditCaption, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(w->EditCaption, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w->entries().CaptionCount(), 3);
    QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message1));
    // Other keys go to the field.
    QTest::keyClick(w->EditCaption, Qt::Key_C);
    QCOMPARE(w->EditCaption->text(), u"Abc"_s);
    QCOMPARE(w->entries().CaptionCount(), 3);

    // A full list: Enter does nothing and reports nothing.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(w->EditCaption, Qt::Key_Return);
    QCOMPARE(w->entries().CaptionCount(), 10);
    QVERIFY(!w->AddCaption->isEnabled());
    const int lines = consoleLines(*w).size();
    // A marker message shows that Enter on a full list leaves the status line alone as well as the
    // console.
    w->StatusBar1->showMessage(u"marker"_s);
    QTest::keyClick(w->EditCaption, Qt::Key_Return);
    QCOMPARE(w->entries().CaptionCount(), 10);
    QCOMPARE(consoleLines(*w).size(), lines);
    QCOMPARE(w->StatusBar1->currentMessage(), u"marker"_s);

    // The file field adds a file on Enter.
    writeBytes(u"a.txt"_s, "text");
    w->EditFileName->setText(u"a.txt"_s);
    QTest::keyClick(w->EditFileName, Qt::Key_Return);
    QCOMPARE(w->entries().FileCount(), 1);
    QCOMPARE(w->entries().row(List::File, 0), std::string("a.txt"));
}

void TestForm1::addFileNeedsAnExistingFile()
{
    Window w;
    QDir().mkdir(u"folder"_s);
    writeBytes(u"книга.txt"_s, "text");
    // Cases are applied in order: an empty name gives Message2, a directory or a missing path
    // gives Message3, and only the existing file is added (Message1, count 1).
    struct Case {
        QString name;
        std::string message;
        int count;
    } const cases[] = {
        {QString(), kBuiltIn.Message2, 0},
        {u"folder"_s, kBuiltIn.Message3, 0},
        {u"missing.txt"_s, kBuiltIn.Message3, 0},
        {ru("книга.txt"), kBuiltIn.Message1, 1},
    };
    for (const Case &c : cases) {
        w->EditFileName->setText(c.name);
        w->AddFileClick();
        QCOMPARE(w->StatusBar1->currentMessage(), builtIn(c.message));
        QCOMPARE(w->entries().FileCount(), c.count);
    }
    // File rows stay native (UTF-8) paths.
    QCOMPARE(w->entries().row(List::File, 0), std::string("книга.txt"));
    QCOMPARE(memoRows(w->MemoFileName).first(), ru("книга.txt"));
    QVERIFY(w->DelFile->isEnabled());
}

void TestForm1::textWindows1251CannotHoldIsRefused()
{
    Window w;
    // A character that Windows-1251 cannot hold brings up one box owned by the window, naming both
    // the character and its code point; nothing is added and nothing is logged.
    w->EditURL->setText(u"page\u4e2d.htm"_s);
    w->AddURLClick();
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().owned);
    QVERIFY2(MessageBox::shown().first().text.contains(u"\u4e2d"_s), qPrintable(MessageBox::shown().first().text));
    QVERIFY(MessageBox::shown().first().text.contains(u"U+4E2D"_s));
    QCOMPARE(w->entries().UrlCount(), 0);
    QVERIFY(!w->DelURL->isEnabled());
    QCOMPARE(consoleLines(*w).size(), 1);

    // Cyrillic and the euro sign are Windows-1251.
    w->EditURL->setText(ru("Цена €"));
    w->AddURLClick();
    QCOMPARE(w->entries().row(List::Url, 0), quorvit::w1251("Цена €"));
}

void TestForm1::browseFillsFreeRowsAndRestoresTheDirectory()
{
    Window w;
    // Three files fill rows 0 to 2 first, so seven rows are still free for the browse.
    for (int i = 0; i < 3; ++i) {
        writeBytes(QString::number(i) + u".txt"_s, "x");
        w->EditFileName->setText(QString::number(i) + u".txt"_s);
        w->AddFileClick();
    }
    QStringList chosen;
    // Twelve names are picked, but only seven fit: rows 3 to 9 take the first seven, and the other
    // five are dropped without any message.
    for (int i = 0; i < 12; ++i)
        chosen << m_home->path() + u"/pick"_s + QString::number(i) + u".txt"_s;
    FileDialog::setNextFileNames(chosen);
    // The dialog may leave the working directory elsewhere.
    QDir().mkdir(u"elsewhere"_s);
    // Moves away from the start directory, so the check below shows that BrowseClick returns
    // there.
    QDir::setCurrent(u"elsewhere"_s);
    const int lines = consoleLines(*w).size();

    w->BrowseClick();
    QCOMPARE(FileDialog::askedCount(), 1);
    QCOMPARE(FileDialog::lastFilter(), u"Text files (*.txt);;HTML files (*.htm *.html);;All files (*)"_s);
    QCOMPARE(QDir::currentPath(), w->startDirectory());
    // The field shows the first chosen name.
    QCOMPARE(w->EditFileName->text(), chosen.first());
    QCOMPARE(w->entries().FileCount(), 10);
    const QStringList rows = memoRows(w->MemoFileName);
    QCOMPARE(rows.mid(0, 3), (QStringList{u"0.txt"_s, u"1.txt"_s, u"2.txt"_s}));
    QCOMPARE(rows.mid(3, 7), chosen.mid(0, 7));
    QVERIFY(!w->AddFile->isEnabled());
    QVERIFY(w->DelFile->isEnabled());
    QCOMPARE(consoleLines(*w).size(), lines); // nothing reported
}

void TestForm1::cancelledBrowseChangesNothing()
{
    Window w;
    FileDialog::setNextCancel();
    QDir().mkdir(u"elsewhere"_s);
    QDir::setCurrent(u"elsewhere"_s);
    w->EditFileName->setText(u"kept"_s);
    w->BrowseClick();
    QCOMPARE(QDir::currentPath(), w->startDirectory());
    QCOMPARE(w->EditFileName->text(), u"kept"_s);
    QCOMPARE(w->entries().FileCount(), 0);
    QVERIFY(w->AddFile->isEnabled());
    QVERIFY(!w->DelFile->isEnabled());
    QCOMPARE(consoleLines(*w).size(), 1);

    // A start directory that is gone: the standard error box, the rows kept.
    const QString gone = m_home->path() + u"/gone"_s;
    QDir().mkdir(gone);
    QDir::setCurrent(gone);
    w->MainWindowSetUp();
    QDir::setCurrent(m_home->path());
    QVERIFY(QDir(gone).removeRecursively());
    MessageBox::clearShown();
    FileDialog::setNextFileNames({u"/x/one.txt"_s});
    // The directory cannot be restored, so one box titled Quorvit is shown, yet the chosen file is
    // still added.
    w->BrowseClick();
    QCOMPARE(w->entries().FileCount(), 1);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, u"Quorvit"_s);
}

void TestForm1::delFileEmptyingTheListGivesBackTextToHtml()
{
    Window w;
    writeBytes(u"a.txt"_s, "x");
    w->EditFileName->setText(u"a.txt"_s);
    w->AddFileClick();
    w->AddFileClick();
    // Mimics the state a split leaves: TextToHtml unchecked and disabled.
    w->TextToHtml->setChecked(false);
    w->TextToHtml->setEnabled(false); // as a split leaves it
    // Two adds of the same file gave a count of 2. The first Del leaves 1 and TextToHtml stays
    // disabled; only when the count reaches 0 is it enabled again, still unchecked.
    w->DelFileClick();
    QVERIFY(!w->TextToHtml->isEnabled());
    w->DelFileClick();
    QVERIFY(w->TextToHtml->isEnabled());
    QVERIFY(!w->TextToHtml->isChecked());
}

namespace {
// Adds three Windows-1251 source files, one URL and one caption, a set that a generation run can
// turn into three pages.
void addThreeEntries(TForm1 &w)
{
    for (int i = 0; i < 3; ++i) {
        writeW1251(u"src"_s + QString::number(i) + u".txt"_s, "Текст страницы.");
        w.EditFileName->setText(u"src"_s + QString::number(i) + u".txt"_s);
        w.AddFileClick();
    }
    w.EditURL->setText(u"page1"_s);
    w.AddURLClick();
    w.EditCaption->setText(u"Ab"_s);
    w.AddCaptionClick();
}
} // namespace

void TestForm1::generationRunLocksTheEntryControls()
{
    Window w;
    addThreeEntries(*w);
    const int lines = consoleLines(*w).size();
    w->MakeFilesClick();

    const QStringList console = consoleLines(*w);
    // One Message4 line for each of the three source files, and the progress bar stops at 3.
    QCOMPARE(console.size(), lines + 3);
    for (int i = lines; i < lines + 3; ++i)
        QCOMPARE(console.at(i), builtIn(kBuiltIn.Message4));
    QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message4));
    QCOMPARE(w->Progress->value(), 3);
    QVERIFY(w->generated());
    // After a run every entry control and phone-type choice is locked; only ResetAll and the phone
    // menu items stay usable.
    for (QWidget *off : std::initializer_list<QWidget *>{
             w->Browse, w->EditURL, w->EditCaption, w->EditFileName, w->AddURL, w->AddCaption, w->AddFile,
             w->DelURL, w->DelCaption, w->DelFile, w->MakeFiles, w->TextToHtml, w->MemoURL, w->MemoCaption,
             w->MemoFileName, w->AutoURL, w->AutoCaption, w->SplitFile, w->C350, w->C550, w->c650})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    QVERIFY(!w->Split->isEnabled());
    QVERIFY(w->ResetAll->isEnabled());
    QVERIFY(w->PhoneUpload->isEnabled() && w->PhoneDelete->isEnabled());
    // The lists keep their rows.
    QCOMPARE(memoRows(w->MemoURL).first(), u"page1"_s);

    // The C350 list names lcd_in, no_rec and one page file for each source, with CRLF line ends.
    QCOMPARE(readBytes(u"upload/c350.lst"_s), QByteArray("lcd_in\r\nno_rec\r\nl_p0\r\nl_p1\r\nl_p2\r\n"));
    QCOMPARE(readBytes(u"upload/no_rec"_s), QByteArray("0"));
    QVERIFY(QFile::exists(u"upload/l_p2"_s));
    // The temporary file is gone after the run, and no fatal stop was recorded.
    QVERIFY(!QFile::exists(u"temp/p2ktemp.tmp"_s));
    QCOMPARE(m_home->fatalStops(), 0);
}

void TestForm1::generationWithNothingToGenerate()
{
    Window w;
    // The upload directory is removed first, so the run is seen to make it again and leave it
    // empty.
    QDir(u"upload"_s).removeRecursively();
    w->MakeFilesClick();
    QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message5));
    QCOMPARE(consoleLines(*w).last(), builtIn(kBuiltIn.Message5));
    QVERIFY(QDir(u"upload"_s).exists());
    QVERIFY(QDir(u"upload"_s).isEmpty());
    QVERIFY(!w->generated());
    QVERIFY(w->MakeFiles->isEnabled());
}

void TestForm1::missingSourceStopsTheProgram()
{
    Window w;
    writeBytes(u"a.txt"_s, "x");
    w->EditFileName->setText(u"a.txt"_s);
    w->AddFileClick();
    // The source is deleted after it was added, so generation fails on it. This leads to one fatal
    // stop and one owned box, and leaves no temporary file behind.
    QFile::remove(u"a.txt"_s);
    w->MakeFilesClick();
    QCOMPARE(m_home->fatalStops(), 1);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, ru("Ошибка!"));
    QCOMPARE(MessageBox::shown().first().text, ru("Ошибка доступа к файлу! Выполнение программы прервано."));
    QVERIFY(MessageBox::shown().first().owned);
    QVERIFY(!QFile::exists(u"temp/p2ktemp.tmp"_s));
}

void TestForm1::resetAfterAC650Run()
{
    // PhoneType=3 selects c650, EnableReset=1 shows ResetAll, and TextToHTML=1 checks the box, so
    // the reset has settings to undo.
    writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=1\r\nPhoneType=3\r\nTextToHTML=1\r\n");
    Window w;
    QVERIFY(w->c650->isChecked());
    QVERIFY(!w->ResetAll->isHidden());
    addThreeEntries(*w);
    w->MakeFilesClick();
    QVERIFY(QFile::exists(u"upload/c650.lst"_s));
    QVERIFY(w->ResetAll->isEnabled());
    QDir().mkdir(u"elsewhere"_s);
    QDir::setCurrent(u"elsewhere"_s);

    // Reset returns to the start directory, selects C350 again, unlocks the controls, empties
    // every row of all three lists and logs Message7.
    QTest::mouseClick(w->ResetAll, Qt::LeftButton);
    QCOMPARE(QDir::currentPath(), w->startDirectory());
    QVERIFY(w->C350->isChecked());
    QVERIFY(w->C350->isEnabled() && w->C550->isEnabled() && w->c650->isEnabled());
    QVERIFY(w->TextToHtml->isEnabled());
    QVERIFY(!w->TextToHtml->isChecked());
    QCOMPARE(w->Progress->value(), 0);
    QVERIFY(!w->ResetAll->isEnabled());
    QVERIFY(!w->generated());
    QVERIFY(w->Split->isEnabled());
    for (QPushButton *on : {w->Browse, w->AddURL, w->AddCaption, w->AddFile, w->MakeFiles, w->AutoURL,
                            w->AutoCaption, w->SplitFile})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    for (QPushButton *off : {w->DelURL, w->DelCaption, w->DelFile})
        QVERIFY(!off->isEnabled());
    for (auto list : {List::Url, List::Caption, List::File}) {
        QCOMPARE(w->entries().count(list), 0);
        // kRows is checked row by row, so no stale text is left past the count.
        for (int i = 0; i < EntryLists::kRows; ++i)
            QVERIFY(w->entries().row(list, i).empty());
    }
    QVERIFY(w->MemoFileName->toPlainText().trimmed().isEmpty());
    QCOMPARE(w->StatusBar1->currentMessage(), builtIn(kBuiltIn.Message7));
    QCOMPARE(consoleLines(*w).last(), builtIn(kBuiltIn.Message7));

    // The next run starts at page file 0 with a fresh index.
    QFile::remove(u"upload/l_p0"_s);
    writeBytes(u"next.txt"_s, "x");
    w->EditFileName->setText(u"next.txt"_s);
    w->AddFileClick();
    w->MakeFilesClick();
    QVERIFY(QFile::exists(u"upload/l_p0"_s));
    // After the reset C350 is selected again, so a one-file run writes c350.lst with only l_p0,
    // numbered from 0, and the progress bar reads 1.
    QCOMPARE(readBytes(u"upload/c350.lst"_s), QByteArray("lcd_in\r\nno_rec\r\nl_p0\r\n"));
    QCOMPARE(w->Progress->value(), 1);
}

void TestForm1::consoleSlidesAndReversesInMidSlide()
{
    Window w;
    w->show();
    // A tick while the console is closed and not sliding leaves the height at 0.
    w->Timer2Timer();
    QCOMPARE(w->Console->height(), 0);

    w->ConsClick();
    // Each tick moves the console 10 pixels: after five ticks it is 50 high.
    for (int i = 1; i <= 5; ++i) {
        w->Timer2Timer();
        QCOMPARE(w->Console->height(), 10 * i);
    }
    // Toggling again in mid-slide turns the motion around from the current height: 50 → 40 → … →
    // 0, and it then stays at 0.
    w->ConsClick(); // reverses from 50
    for (int i = 4; i >= 0; --i) {
        w->Timer2Timer();
        QCOMPARE(w->Console->height(), 10 * i);
    }
    w->Timer2Timer();
    QCOMPARE(w->Console->height(), 0);

    // Fully open: 20 steps, then it rests at 200 over the top of the window.
    w->Cons->trigger();
    // 25 ticks are more than the 20 steps of 10 pixels, so this checks that the console stops at
    // 200.
    for (int i = 0; i < 25; ++i)
        w->Timer2Timer();
    QCOMPARE(w->Console->height(), 200);
    QCOMPARE(w->Console->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(w->Console->width(), w->centralWidget()->width());
    QVERIFY(w->Console->isVisible());
    // It lies above the entry controls.
    QCOMPARE(w->centralWidget()->childAt(w->EditURL->geometry().center()), w->Console->viewport());

    // The real timer slides it shut again.
    w->ConsClick();
    // The real 10 ms timer should close it well within the 5000 ms that QTRY polls for.
    w->Timer2->start();
    QTRY_COMPARE_WITH_TIMEOUT(w->Console->height(), 0, 5000);
}

void TestForm1::monitorFollowsThePhone()
{
    Window w(0);
    const QString notConnected = ru("Телефон не подключен.");
    // The first tick logs the disconnected state once; later ticks with the same state add no
    // line.
    w->Timer1Timer();
    QCOMPARE(consoleLines(*w).last(), notConnected);
    QCOMPARE(w->StatusBar2->currentMessage(), notConnected);
    QVERIFY(!w->Upload->isEnabled() && !w->Delete->isEnabled());
    const int steady = consoleLines(*w).size();
    w->Timer1Timer();
    w->Timer1Timer();
    QCOMPARE(consoleLines(*w).size(), steady);

    w.phone.status = 1; // plugged in
    // 1536 bytes shows as "1 Кб", so the free space is cut down to whole kilobytes (1536 / 1024 =
    // 1); 4096 below shows as 4.
    w.phone.freeSpace = 1536;
    // The change to connected logs two lines (the connection and the free space) and enables
    // Upload and Delete.
    w->Timer1Timer();
    QStringList lines = consoleLines(*w);
    QCOMPARE(lines.size(), steady + 2);
    QCOMPARE(lines.at(steady), ru("Подключение к телефону: OK"));
    QCOMPARE(lines.at(steady + 1), ru("В памяти телефона свободно: 1 Кб"));
    QCOMPARE(w->StatusBar2->currentMessage(), ru("Телефон подключен. В памяти телефона свободно: 1 Кб"));
    QVERIFY(w->Upload->isEnabled() && w->Delete->isEnabled());
    // A change in free space alone updates the status bar but adds no console line.
    w.phone.freeSpace = 4096;
    w->Timer1Timer();
    QCOMPARE(consoleLines(*w).size(), steady + 2);
    QCOMPARE(w->StatusBar2->currentMessage(), ru("Телефон подключен. В памяти телефона свободно: 4 Кб"));

    w.phone.status = 0; // unplugged
    w->Timer1Timer();
    QCOMPARE(consoleLines(*w).size(), steady + 3);
    QCOMPARE(consoleLines(*w).last(), notConnected);
    QVERIFY(!w->Upload->isEnabled() && !w->Delete->isEnabled());
    // The menu items are never disabled.
    QVERIFY(w->PhoneUpload->isEnabled() && w->PhoneDelete->isEnabled());

    // English messages after a set-up with EnError, and the state reported anew.
    writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnError=1\r\n");
    w->MainWindowSetUp();
    w->Timer1Timer();
    QCOMPARE(consoleLines(*w).last(), u"Phone not connected."_s);
    QCOMPARE(w->StatusBar2->currentMessage(), u"Phone not connected."_s);

    // The real timer ticks by itself.
    w.phone.status = 1;
    // Shows that the monitor also runs from the real 1000 ms timer.
    w->Timer1->start();
    QTRY_VERIFY_WITH_TIMEOUT(w->Upload->isEnabled(), 5000);
}

void TestForm1::uploadAndDeleteGoThroughThePhoneLink()
{
    Window w(0);
    w->Timer1Timer();
    // No phone: the menu item shows a box without owner; the window stays usable.
    w->PhoneUpload->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, u"Error!"_s);
    QCOMPARE(MessageBox::shown().first().text, ru("Ошибка инициализации телефона!"));
    QVERIFY(!MessageBox::shown().first().owned);
    QCOMPARE(consoleLines(*w).last(), ru("Ошибка инициализации телефона!"));
    QVERIFY(w->isEnabled());

    // A C550 set of one entry, uploaded with the button.
    w.phone.status = 1;
    w->Timer1Timer();
    writeBytes(u"a.txt"_s, "x");
    w->EditFileName->setText(u"a.txt"_s);
    w->AddFileClick();
    // C550 output goes to the phone under /a/, with l_in, no_rec and one page file.
    w->C550->setChecked(true);
    w->MakeFilesClick();
    QVERIFY(w->Upload->isEnabled());
    QTest::mouseClick(w->Upload, Qt::LeftButton);
    QVERIFY(w.phone.files.count("/a/l_in") && w.phone.files.count("/a/no_rec") && w.phone.files.count("/a/l_p0"));
    QCOMPARE(QByteArray::fromStdString(w.phone.files["/a/no_rec"]), QByteArray("0"));
    QCOMPARE(consoleLines(*w).last(), ru("Файл l_p0 успешно загружен"));

    // Delete removes the fixed list; one console line for each of the 13 names.
    const int before = consoleLines(*w).size();
    QTest::mouseClick(w->Delete, Qt::LeftButton);
    const QStringList lines = consoleLines(*w);
    QCOMPARE(lines.size(), before + 13);
    QCOMPARE(lines.at(before), ru("Файл /a/l_p0 успешно удален."));
    QCOMPARE(lines.at(before + 1), ru("Ошибка удаления файла /a/l_p1!"));
    QCOMPARE(lines.at(before + 12), ru("Файл /a/no_rec успешно удален."));
    QVERIFY(w.phone.files.empty());
}

void TestForm1::enableResetAndManualSettings()
{
    // EnableReset=0 hides ResetAll without disabling it, and Manual=0 hides only the manual item.
    writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=0\r\nManual=0\r\n");
    Window w;
    w->show();
    addThreeEntries(*w);
    w->MakeFilesClick();
    QVERIFY(w->ResetAll->isEnabled());
    QVERIFY(!w->ResetAll->isVisible());
    QVERIFY(!w->Manual->isVisible());
    QVERIFY(w->About->isVisible());

    writeW1251(u"quorvit.ini"_s, "[Options]\r\nEnableReset=1\r\nManual=1\r\n");
    // The set-up reapplies both settings to the same window.
    w->MainWindowSetUp();
    QVERIFY(w->ResetAll->isVisible());
    QVERIFY(w->Manual->isVisible());
}

namespace {
// Takes file URLs in place of the desktop handler: QDesktopServices calls the slot named "open"
// and passes the URL, and no external program is started.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

void TestForm1::manualOpensTheDocumentInTheWorkingDirectory()
{
    Window w;
    UrlCatcher catcher;
    // The handler is registered only around the trigger and removed right after it.
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    w->Manual->trigger();
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(catcher.urls.size(), 1);
    // The manual is looked up as manual.chm in the current directory, and no box is shown if it is
    // missing.
    QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(QDir::current().absoluteFilePath(u"manual.chm"_s)));
    QVERIFY(MessageBox::shown().isEmpty()); // a missing manual is not reported
}

void TestForm1::secondaryWindowsDisableTheMainWindow()
{
    Window w;
    // The dialogs are created on the stack after w, so they are destroyed before the window.
    TForm2 about(w.w.get());
    TForm3 autoUrl(w.w.get(), List::Url);
    TForm4 autoCaption(w.w.get(), List::Caption);
    TForm5 split(w.w.get());
    TForm6 options(w.w.get());
    w->setDialogs(&about, &autoUrl, &autoCaption, &split, &options);
    w->show();

    // These texts are expected to be copied into the matching dialog field on opening.
    w->EditURL->setText(u"page%s.htm"_s);
    w->EditCaption->setText(u"Cap %s"_s);
    w->EditFileName->setText(u"book.txt"_s);
    struct Case {
        std::function<void()> open;
        QWidget *window;
        QLineEdit *copy;
        QString expected;
    } const cases[] = {
        {[&] { QTest::mouseClick(w->AutoURL, Qt::LeftButton); }, &autoUrl, autoUrl.Edit1, u"page%s.htm"_s},
        {[&] { QTest::mouseClick(w->AutoCaption, Qt::LeftButton); }, &autoCaption, autoCaption.Edit1, u"Cap %s"_s},
        {[&] { QTest::mouseClick(w->SplitFile, Qt::LeftButton); }, &split, split.EditFileName, u"book.txt"_s},
        {[&] { w->Options->trigger(); }, &options, nullptr, QString()},
        {[&] { w->About->trigger(); }, &about, nullptr, QString()},
    };
    // For each case, opening shows the dialog and disables the main window, and closing the dialog
    // enables it again.
    for (const Case &c : cases) {
        c.open();
        QVERIFY2(c.window->isVisible(), qPrintable(c.window->objectName()));
        QVERIFY(!w->isEnabled());
        if (c.copy)
            QCOMPARE(c.copy->text(), c.expected);
        c.window->close();
        QVERIFY(!c.window->isVisible());
        QVERIFY2(w->isEnabled(), qPrintable(c.window->objectName()));
    }

    // The menu item keeps the split dialog's last file name.
    split.EditFileName->setText(u"last.txt"_s);
    w->Split->trigger();
    QCOMPARE(split.EditFileName->text(), u"last.txt"_s);
    QVERIFY(split.isVisible());
    split.close();
    // Clears the window's pointers before the dialogs, which are destroyed first, go out of scope.
    w->setDialogs(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TestForm1::missingDialogsAreIgnored()
{
    Window w;
    // With no dialogs set, each open handler returns without disabling the window.
    for (auto open : {&TForm1::AutoURLClick, &TForm1::AutoCaptionClick, &TForm1::SplitFileClick, &TForm1::SplitClick,
                      &TForm1::OptionsClick, &TForm1::AboutClick}) {
        (w.w.get()->*open)();
        QVERIFY(w->isEnabled());
    }
}

// QTEST_MAIN provides main and the application object, and the moc include is needed because
// TestForm1 and UrlCatcher are Q_OBJECT classes defined in this .cpp.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
