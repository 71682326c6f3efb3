// The split dialog on a real main window.

#include "DialogTestSupport.h"
#include "FileDialog.h"
#include "Windows.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace dialogtest;
using quorvit::EntryLists;
namespace MessageBox = quorvit::gui::MessageBox;
namespace FileDialog = quorvit::gui::FileDialog;

namespace {

using List = EntryLists::List;

// Wraps Windows with no parent so each test gets its own main window (main) and split dialog
// (split); prefillFiles seeds the File list before a split.
struct Program : Windows {
    Program() : Windows(nullptr) {}

    // Writes f0.txt to f<count-1>.txt into rows 0 to count-1 and then sets the count. Delete is
    // enabled only when there is at least one row, and Add only while count is below
    // EntryLists::kRows. For example, count 7 gives rows f0.txt to f6.txt with Delete enabled.
    void prefillFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            main->entries().setRow(List::File, i, "f" + std::to_string(i) + ".txt");
        main->entries().setCount(List::File, count);
        main->DelFile->setEnabled(count > 0);
        main->AddFile->setEnabled(count < EntryLists::kRows);
        main->showEntries();
    }
};

// Lines whose converted form is 100 bytes: 94 letters, "<br>", CR, LF.
QByteArray hundredByteLines(int lines)
{
    // Each source line is 95 bytes: 94 letters and LF. So hundredByteLines(3) is 285 bytes, and
    // hundredByteLines(1234) feeds the 25-part split.
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(94, 'x') + "\n";
    return text;
}

// Expected opening of part number N: a UTF-8 charset meta tag, the title "Part N" and a link to
// the end anchor. The Cyrillic link text is encoded as UTF-8 to match the declared charset.
QByteArray partHeader(int number)
{
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>Part " +
           QByteArray::number(number) + "</title></head><body><a href=\"#end\">" +
           QStringLiteral("в конец >").toUtf8() + "</a><br>";
}

// Closes each part with the anchor that partHeader's link points to.
const QByteArray kPartFooter = "<a name=\"end\"></a></body></html>";

// Converted form of hundredByteLines: each LF becomes "<br>\r\n", so each line grows from 95 to
// 100 bytes, and 51 lines give a 5100-byte body.
QByteArray hundredByteBody(int lines)
{
    QByteArray body;
    for (int i = 0; i < lines; ++i)
        body += QByteArray(94, 'x') + "<br>\r\n";
    return body;
}

} // namespace

// Every slot builds its own TempHome and Program, so no dialog, settings file or list state
// carries from one test to the next.
class TestForm5 : public QObject {
    Q_OBJECT
private slots:
    void initialStateAndSizeLabel();
    void splitInto25PartsAtFileCount7();
    void missingSourceEndsTheProgram_data();
    void missingSourceEndsTheProgram();
    void ioFailureKeepsTheDialogOpen();
    void browsePicksAFileAndReturnsHome();
    void openedByMenuKeepsAndByButtonCopiesTheName();
    void closeBoxSplitsNothing();
};

// The Test section overrides only the keys it has. BrowseFiles, Label1 and the unit come from it,
// while the title and SplitFile keep their built-in Russian texts.
void TestForm5::initialStateAndSizeLabel()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Test\r\n"
                                              "[Test]\r\nPartSize2=KB\r\nBrowse=Pick a file...\r\nFile=Text file:\r\n");
    Program p;
    TForm5 &d = *p.split;
    QCOMPARE(d.objectName(), QStringLiteral("TForm5"));
    QCOMPARE(d.size(), QSize(346, 90));
    QCOMPARE(d.windowTitle(), QStringLiteral("Разрезание файла"));
    QCOMPARE(d.EditFileName->text(), QStringLiteral("test.txt"));
    QCOMPARE(d.FilePartSize->minimum(), 5);
    QCOMPARE(d.FilePartSize->maximum(), 35);
    QCOMPARE(d.FilePartSize->value(), 5);
    QCOMPARE(d.SplitFile->text(), QStringLiteral("Разрезать"));
    QCOMPARE(d.BrowseFiles->text(), QStringLiteral("Pick a file..."));
    QCOMPARE(d.Label1->text(), QStringLiteral("Text file:"));
    // The unit after the number is the PartSize2 value from the ini, so slider value 5 reads "5
    // KB".
    QCOMPARE(d.FilePartSizeLabel->text(), QStringLiteral("Размер части: 5 KB"));
    // The label tracks the slider at once: setting 20 re-renders it with no other call.
    d.FilePartSize->setValue(20);
    QCOMPARE(d.FilePartSizeLabel->text(), QStringLiteral("Размер части: 20 KB"));
    // The file field follows its label and ends left of BrowseFiles.
    QCOMPARE(d.EditFileName->x(), d.Label1->width() + 11);
    QCOMPARE(d.EditFileName->x() + d.EditFileName->width(), 258);
    QVERIFY(d.BrowseFiles->x() >= 258);
    QVERIFY(d.Label1->width() >= d.Label1->sizeHint().width());
}

// Each part's body here is 51 converted lines, 5100 bytes, at the default slider value of 5. Parts
// go into numbered directories of ten: temp/book/1 holds parts 1 to 10, temp/book/2 holds parts 1
// to 10 (the 20th overall), and temp/book/3 holds parts 1 to 5. So the 25th part is
// temp/book/3/part5.htm, with no part6 and no directory 4.
void TestForm5::splitInto25PartsAtFileCount7()
{
    TempHome home;
    Program p;
    // Seven rows leave room for only three more. Only parts 1 to 3 of directory 1 are listed,
    // which brings FileCount to 10 and turns AddFile off.
    p.prefillFiles(7);
    // With TextToHtml checked, the parts are written as .htm with "<br>\r\n" line ends. The split
    // then unchecks and disables it.
    p.main->TextToHtml->setChecked(true);
    // 24 full parts of 51 lines and a 25th of 10.
    writeBytes(QStringLiteral("book.txt"), hundredByteLines(24 * 51 + 10));
    p.main->EditFileName->setText(QStringLiteral("book.txt"));
    // Opening from the main window disables the main window and copies its file name into the
    // dialog.
    p.main->SplitFile->click();
    TForm5 &d = *p.split;
    QVERIFY(d.isVisible());
    QVERIFY(!p.main->isEnabled());
    QCOMPARE(d.EditFileName->text(), QStringLiteral("book.txt"));
    QTest::mouseClick(d.SplitFile, Qt::LeftButton);

    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(home.fatalStops(), 0);
    QCOMPARE(readBytes(QStringLiteral("temp/book/1/part1.htm")), partHeader(1) + hundredByteBody(51) + kPartFooter);
    QCOMPARE(readBytes(QStringLiteral("temp/book/2/part10.htm")), partHeader(10) + hundredByteBody(51) + kPartFooter);
    QCOMPARE(readBytes(QStringLiteral("temp/book/3/part5.htm")), partHeader(5) + hundredByteBody(10) + kPartFooter);
    QVERIFY(!QFile::exists(QStringLiteral("temp/book/3/part6.htm")));
    QVERIFY(!QFile::exists(QStringLiteral("temp/book/4")));
    // The split leaves no temp/text.tmp behind.
    QVERIFY(!QFile::exists(QStringLiteral("temp/text.tmp")));
    QVERIFY(QFileInfo(QStringLiteral("upload")).isDir());

    EntryLists &lists = p.main->entries();
    QCOMPARE(lists.FileCount(), 10);
    QCOMPARE(lists.row(List::File, 6), std::string("f6.txt"));
    QCOMPARE(lists.row(List::File, 7), std::string("temp/book/1/part1.htm"));
    QCOMPARE(lists.row(List::File, 9), std::string("temp/book/1/part3.htm"));
    QVERIFY(p.main->MemoFileName->toPlainText().contains(QStringLiteral("temp/book/1/part3.htm")));
    QVERIFY(!p.main->AddFile->isEnabled());
    QVERIFY(p.main->DelFile->isEnabled());
    QVERIFY(!p.main->TextToHtml->isChecked());
    QVERIFY(!p.main->TextToHtml->isEnabled());
    QCOMPARE(p.main->StatusBar1->currentMessage(), QStringLiteral("Файл успешно разрезан на части."));
    QVERIFY(p.main->Console->toPlainText().endsWith(QStringLiteral("Файл успешно разрезан на части.")));
    QVERIFY(!d.isVisible());
    QVERIFY(p.main->isEnabled());
}

void TestForm5::missingSourceEndsTheProgram_data()
{
    // One row has no ini file at all and gets the Russian texts. The other has EnError=1 and an
    // empty name; it gets the English texts and shows that an empty name counts as a missing
    // source.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("Russian") << QByteArray() << QStringLiteral("missing.txt") << QStringLiteral("Ошибка!")
                             << QStringLiteral("Ошибка доступа к файлу! Выполнение программы прервано.");
    QTest::newRow("English, empty name") << QByteArray("[Options]\r\nEnError=1\r\n") << QString()
                                         << QStringLiteral("Error!")
                                         << QStringLiteral("File access denied. Program halted.");
}

void TestForm5::missingSourceEndsTheProgram()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, text);
    TempHome home;
    // The ini is written only when the row has one, so the Russian row runs with no settings file.
    if (!ini.isEmpty())
        writeBytes(QStringLiteral("quorvit.ini"), ini);
    Program p;
    // The line count is recorded first so the check below can show nothing was appended after the
    // fatal box.
    const int consoleBefore = p.main->Console->blockCount();
    p.main->EditFileName->setText(name);
    p.main->SplitFile->click();
    QTest::mouseClick(p.split->SplitFile, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned);
    QCOMPARE(home.fatalStops(), 1);
    // Nothing after the box: no report, no rows, TextToHtml untouched.
    QCOMPARE(p.main->Console->blockCount(), consoleBefore);
    QCOMPARE(p.main->entries().FileCount(), 0);
    // isEnabledTo ignores the main window, which is still disabled by the open dialog, and checks
    // TextToHtml's own state.
    QVERIFY(p.main->TextToHtml->isEnabledTo(p.main.get()));
}

// A regular file at temp/book stops the part directory from being created. The box is not fatal,
// so the dialog stays open over the disabled main window and the user can try again.
void TestForm5::ioFailureKeepsTheDialogOpen()
{
    TempHome home;
    Program p;
    writeBytes(QStringLiteral("book.txt"), hundredByteLines(3));
    QVERIFY(QDir().mkpath(QStringLiteral("temp")));
    // A file where the part directory must go.
    writeBytes(QStringLiteral("temp/book"), "in the way");
    p.main->EditFileName->setText(QStringLiteral("book.txt"));
    p.main->SplitFile->click();
    QTest::mouseClick(p.split->SplitFile, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Quorvit"));
    QVERIFY(MessageBox::shown().first().owned);
    QCOMPARE(home.fatalStops(), 0);
    QVERIFY(p.split->isVisible());
    QVERIFY(!p.main->isEnabled());
    QCOMPARE(p.main->entries().FileCount(), 0);
    QVERIFY(p.main->TextToHtml->isEnabledTo(p.main.get()));
    QVERIFY(!p.main->StatusBar1->currentMessage().contains(QStringLiteral("разрезан")));

    // With the obstacle gone the next split starts afresh.
    QVERIFY(QFile::remove(QStringLiteral("temp/book")));
    // Clears the recorded boxes so the retry's check counts from zero.
    MessageBox::clearShown();
    QTest::mouseClick(p.split->SplitFile, Qt::LeftButton);
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(p.main->entries().FileCount(), 1);
    // Three 100-byte lines fit in one part, so the retry adds exactly one row.
    QCOMPARE(readBytes(QStringLiteral("temp/book/1/part1.htm")), partHeader(1) + hundredByteBody(3) + kPartFooter);
    QVERIFY(!p.split->isVisible());
}

// FileDialog::setNextFileNames queues the answer for the next browse. Picking a file puts its full
// path into the field and restores the current directory to startDirectory. Cancelling leaves both
// the field and the directory as they were.
void TestForm5::browsePicksAFileAndReturnsHome()
{
    TempHome home;
    Program p;
    TForm5 &d = *p.split;
    const QString elsewhere = home.path() + QStringLiteral("/books/war.and.peace.txt");
    FileDialog::setNextFileNames({elsewhere});
    QTest::mouseClick(d.BrowseFiles, Qt::LeftButton);
    QCOMPARE(FileDialog::askedCount(), 1);
    QCOMPARE(FileDialog::lastFilter(), QStringLiteral("Text files (*.txt);;All files (*)"));
    QCOMPARE(d.EditFileName->text(), elsewhere);
    QCOMPARE(QDir::currentPath(), p.main->startDirectory());

    FileDialog::setNextCancel();
    QTest::mouseClick(d.BrowseFiles, Qt::LeftButton);
    QCOMPARE(d.EditFileName->text(), elsewhere);
    QCOMPARE(QDir::currentPath(), p.main->startDirectory());
}

void TestForm5::openedByMenuKeepsAndByButtonCopiesTheName()
{
    TempHome home;
    Program p;
    TForm5 &d = *p.split;
    p.main->EditFileName->setText(QStringLiteral("from-main.txt"));
    // Opening by the menu action keeps the dialog's own name and slider value across closes.
    // Opening by the main window's button overwrites the name with the main window's field.
    p.main->Split->trigger();
    QVERIFY(d.isVisible());
    QVERIFY(!p.main->isEnabled());
    QCOMPARE(d.EditFileName->text(), QStringLiteral("test.txt"));
    d.EditFileName->setText(QStringLiteral("typed.txt"));
    d.FilePartSize->setValue(12);
    d.close();
    QVERIFY(p.main->isEnabled());

    p.main->Split->trigger();
    QCOMPARE(d.EditFileName->text(), QStringLiteral("typed.txt"));
    QCOMPARE(d.FilePartSize->value(), 12);
    // With no ini, the unit is the built-in "Кб", not the KB the first test read from its file.
    QCOMPARE(d.FilePartSizeLabel->text(), QStringLiteral("Размер части: 12 Кб"));
    d.close();

    p.main->SplitFile->click();
    QCOMPARE(d.EditFileName->text(), QStringLiteral("from-main.txt"));
    QVERIFY(!p.main->isEnabled());
    d.close();
}

void TestForm5::closeBoxSplitsNothing()
{
    TempHome home;
    Program p;
    writeBytes(QStringLiteral("book.txt"), hundredByteLines(3));
    p.main->EditFileName->setText(QStringLiteral("book.txt"));
    p.main->SplitFile->click();
    // Closing without splitting re-enables the main window and writes no parts.
    p.split->close();
    QVERIFY(p.main->isEnabled());
    QVERIFY(!QFile::exists(QStringLiteral("temp/book")));
    QCOMPARE(p.main->entries().FileCount(), 0);
}

QTEST_MAIN(TestForm5)
#include "tst_form5.moc"
