// SPDX-License-Identifier: GPL-2.0-or-later
// The split dialog on a real main window.

#include "FileDialog.h"
#include "GuiTestSupport.h"
#include "WindowSet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>

using namespace quorvit::test;
using quorvit::EntryLists;
using quorvit::gui::MainWindow;
using quorvit::gui::SplitDialog;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;
namespace FileDialog = quorvit::gui::FileDialog;

namespace {

using List = EntryLists::List;

struct Program : WindowSet {
    Program() : WindowSet(nullptr) {}
};

// Adds files f0.txt, f1.txt, ... to the file list as a user would; false when
// that did not give the count (or a control is missing, a failure of its own).
[[nodiscard]] bool prefillFiles(MainWindow &main, int count)
{
    auto *edit = findNamed<QLineEdit>(&main, "EditFileName", __FILE__, __LINE__);
    auto *add = findNamed<QPushButton>(&main, "AddFile", __FILE__, __LINE__);
    if (!edit || !add)
        return false;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        if (!writeBytes(name, "x"))
            return false;
        edit->setText(name);
        add->click();
    }
    return main.entries().count(List::File) == count;
}

// Lines whose converted form is 100 bytes: 94 letters, "<br>", CR, LF.
QByteArray hundredByteLines(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(94, 'x') + "\n";
    return text;
}

QByteArray partHeader(int number)
{
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>Part " +
           QByteArray::number(number) + "</title></head><body><a href=\"#end\">" +
           QStringLiteral("в конец >").toUtf8() + "</a><br>";
}

const QByteArray kPartFooter = "<a name=\"end\"></a></body></html>";

// Clicks the dialog's split button and waits until the split, which runs on
// a thread of its own, has ended and the dialog has taken its result.
[[nodiscard]] bool splitAndWait(QPushButton *split)
{
    auto *dialog = qobject_cast<SplitDialog *>(split->window());
    if (!dialog)
        return false;
    QTest::mouseClick(split, Qt::LeftButton);
    return QTest::qWaitFor([dialog] { return !dialog->isSplitting(); }, 60000);
}

QByteArray hundredByteBody(int lines)
{
    QByteArray body;
    for (int i = 0; i < lines; ++i)
        body += QByteArray(94, 'x') + "<br>\r\n";
    return body;
}

} // namespace

class SplitDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void initialStateAndSizeLabel();
    void buttonsFitTheirCaptions_data();
    void buttonsFitTheirCaptions();
    void splitInto25PartsAtFileCount7();
    void missingSourceKeepsTheDialogAndTheEntries_data();
    void missingSourceKeepsTheDialogAndTheEntries();
    void ioFailureKeepsTheDialogOpen();
    void browsePicksAFileAndReturnsHome();
    void openedByMenuKeepsAndByButtonCopiesTheName();
    void closeBoxSplitsNothing();
    void byChapterSplitsABookAtItsChapters();
    void largeSplitShowsProgressAndKeepsTheWindowAnswering();
    void cancelOrCloseStopsBetweenParts();
    void aDroppedFileBecomesTheFileToSplit();
    void fieldsAreNamedByLabelsAndTabGoesRowByRow();

  private:
    std::optional<TempHome> m_home;
};

void SplitDialogTest::initialStateAndSizeLabel()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"),
                       "[Options]\r\nLanguage=Test\r\n"
                       "[Test]\r\nPartSize2=KB\r\nBrowse=Pick a file...\r\nFile=Text file:\r\n"));
    Program p;
    SplitDialog &d = *p.split;
    FIND(QLabel, fileLabel, &d, "Label1");
    FIND(QLineEdit, fileName, &d, "EditFileName");
    FIND(QPushButton, browse, &d, "BrowseFiles");
    FIND(QSlider, partSize, &d, "FilePartSize");
    FIND(QLabel, partSizeLabel, &d, "FilePartSizeLabel");
    FIND(QPushButton, split, &d, "SplitFile");
    QCOMPARE(d.objectName(), QStringLiteral("TForm5"));
    QCOMPARE(d.height(), 131); // rows taller than designed: Cancel, and Next set's own
    QVERIFY(d.width() >= 346); // wider where a caption needs it
    QCOMPARE(d.windowTitle(), QStringLiteral("Разрезание файла"));
    QCOMPARE(fileName->text(), QStringLiteral("test.txt"));
    QCOMPARE(partSize->minimum(), 5);
    QCOMPARE(partSize->maximum(), 35);
    QCOMPARE(partSize->value(), 5);
    QCOMPARE(split->text(), QStringLiteral("&Разрезать"));
    QCOMPARE(browse->text(), QStringLiteral("Pick a file..."));
    QCOMPARE(fileLabel->text(), QStringLiteral("Text file:"));
    QCOMPARE(partSizeLabel->text(), QStringLiteral("Размер части: 5 KB"));
    partSize->setValue(20);
    QCOMPARE(partSizeLabel->text(), QStringLiteral("Размер части: 20 KB"));
    // The file field follows its label and ends left of BrowseFiles.
    QCOMPARE(fileName->x(), fileLabel->width() + 11);
    QCOMPARE(fileName->x() + fileName->width(), 258);
    QVERIFY(browse->x() >= 258);
    QVERIFY(fileLabel->width() >= fileLabel->sizeHint().width());
}

void SplitDialogTest::buttonsFitTheirCaptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("designedWidth");
    QTest::newRow("built-in Russian") << QByteArray() << false;
    QTest::newRow("short captions") << QByteArray("[Options]\r\nLanguage=Test\r\n[Test]\r\nNextSet=Next\r\n") << true;
}

void SplitDialogTest::buttonsFitTheirCaptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, designedWidth);
    if (!ini.isEmpty())
        QVERIFY(writeBytes(QStringLiteral("quorvit.ini"), ini));
    Program p;
    SplitDialog &d = *p.split;
    FIND(QLineEdit, fileName, &d, "EditFileName");
    for (const char *name : {"BrowseFiles", "NextSet", "SplitFile", "CancelBtn"}) {
        FIND(QPushButton, button, &d, name);
        // The style draws the caption inside its contents rectangle.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QVERIFY2(contents.width() >= button->fontMetrics().horizontalAdvance(button->text().remove(u'&')), name);
        QVERIFY2(button->x() + button->width() <= d.width(), name);
        if (button->objectName() != u"NextSet")
            QVERIFY2(button->x() >= fileName->x() + fileName->width(), name);
    }
    // Next set's row lies under every other control, apart from Split.
    FIND(QPushButton, nextSet, &d, "NextSet");
    FIND(QPushButton, split, &d, "SplitFile");
    FIND(QPushButton, cancel, &d, "CancelBtn");
    QVERIFY(nextSet->y() >= cancel->y() + cancel->height() + 6);
    QVERIFY(nextSet->y() >= split->y() + split->height() + 6);
    if (designedWidth)
        QCOMPARE(d.size(), QSize(346, 131));
    else
        QCOMPARE(d.height(), 131);
}

void SplitDialogTest::splitInto25PartsAtFileCount7()
{
    Program p;
    MainWindow *main = p.main.get();
    FIND(QCheckBox, textToHtml, main, "TextToHtml");
    FIND(QLineEdit, mainFileName, main, "EditFileName");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QPlainTextEdit, fileList, main, "MemoFileName");
    FIND(QPushButton, addFile, main, "AddFile");
    FIND(QPushButton, delFile, main, "DelFile");
    FIND(QStatusBar, statusLine, main, "StatusBar1");
    FIND(QPlainTextEdit, console, main, "Console");
    SplitDialog &d = *p.split;
    FIND(QLineEdit, fileName, &d, "EditFileName");
    FIND(QPushButton, split, &d, "SplitFile");
    QVERIFY(prefillFiles(*main, 7));
    textToHtml->setChecked(true);
    // 24 full parts of 51 lines and a 25th of 10.
    QVERIFY(writeBytes(QStringLiteral("book.txt"), hundredByteLines(24 * 51 + 10)));
    mainFileName->setText(QStringLiteral("book.txt"));
    splitFile->click();
    QVERIFY(d.isVisible());
    QVERIFY(!main->isEnabled());
    QCOMPARE(fileName->text(), QStringLiteral("book.txt"));
    QVERIFY(splitAndWait(split));

    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(readBytes(QStringLiteral("temp/book/1/part1.htm")), partHeader(1) + hundredByteBody(51) + kPartFooter);
    QCOMPARE(readBytes(QStringLiteral("temp/book/2/part10.htm")), partHeader(10) + hundredByteBody(51) + kPartFooter);
    QCOMPARE(readBytes(QStringLiteral("temp/book/3/part5.htm")), partHeader(5) + hundredByteBody(10) + kPartFooter);
    QVERIFY(!QFile::exists(QStringLiteral("temp/book/3/part6.htm")));
    QVERIFY(!QFile::exists(QStringLiteral("temp/book/4")));
    QVERIFY(!QFile::exists(QStringLiteral("temp/text.tmp")));
    QVERIFY(QFileInfo(QStringLiteral("upload")).isDir());

    const EntryLists &lists = main->entries();
    QCOMPARE(lists.count(List::File), 10);
    QCOMPARE(lists.row(List::File, 6), std::string("f6.txt"));
    QCOMPARE(lists.row(List::File, 7), std::string("temp/book/1/part1.htm"));
    QCOMPARE(lists.row(List::File, 9), std::string("temp/book/1/part3.htm"));
    // Rows show the file's name.
    QCOMPARE(fileList->toPlainText().split(u'\n').at(9), QStringLiteral("part3.htm"));
    QVERIFY(!addFile->isEnabled());
    QVERIFY(delFile->isEnabled());
    QVERIFY(!textToHtml->isChecked());
    QVERIFY(!textToHtml->isEnabled());
    QCOMPARE(statusLine->currentMessage(), QStringLiteral("Файл успешно разрезан на части."));
    QVERIFY(console->toPlainText().endsWith(QStringLiteral("Файл успешно разрезан на части.")));
    QVERIFY(!d.isVisible());
    QVERIFY(main->isEnabled());
}

void SplitDialogTest::missingSourceKeepsTheDialogAndTheEntries_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("Russian") << QByteArray() << QStringLiteral("missing.txt") << QStringLiteral("Ошибка!")
                             << QStringLiteral("Файл «missing.txt» не найден. Ничего не разрезано.");
    QTest::newRow("English, empty name") << QByteArray("[Options]\r\nEnError=1\r\n") << QString()
                                         << QStringLiteral("Error!")
                                         << QStringLiteral("The file \"\" does not exist. Nothing was split.");
}

void SplitDialogTest::missingSourceKeepsTheDialogAndTheEntries()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, text);
    if (!ini.isEmpty())
        QVERIFY(writeBytes(QStringLiteral("quorvit.ini"), ini));
    Program p;
    MainWindow *main = p.main.get();
    FIND(QPlainTextEdit, console, main, "Console");
    FIND(QLineEdit, mainFileName, main, "EditFileName");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QCheckBox, textToHtml, main, "TextToHtml");
    FIND(QPushButton, split, p.split.get(), "SplitFile");
    QVERIFY(prefillFiles(*main, 2));
    const int consoleBefore = console->blockCount();
    mainFileName->setText(name);
    splitFile->click();
    QVERIFY(splitAndWait(split));

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned);
    // Nothing after the box: no report, nothing written, the entries and
    // TextToHtml untouched, the dialog open for another name.
    QCOMPARE(console->blockCount(), consoleBefore);
    QCOMPARE(main->entries().count(List::File), 2);
    QCOMPARE(main->entries().row(List::File, 1), std::string("f1.txt"));
    QVERIFY(textToHtml->isEnabledTo(main));
    QVERIFY(!QFileInfo::exists(QStringLiteral("temp/missing")));
    QVERIFY(p.split->isVisible());
    QVERIFY(!main->isEnabled());
}

void SplitDialogTest::ioFailureKeepsTheDialogOpen()
{
    Program p;
    MainWindow *main = p.main.get();
    FIND(QLineEdit, mainFileName, main, "EditFileName");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QCheckBox, textToHtml, main, "TextToHtml");
    FIND(QStatusBar, statusLine, main, "StatusBar1");
    FIND(QPushButton, split, p.split.get(), "SplitFile");
    QVERIFY(writeBytes(QStringLiteral("book.txt"), hundredByteLines(3)));
    QVERIFY(QDir().mkpath(QStringLiteral("temp")));
    // A file where the part directory must go.
    QVERIFY(writeBytes(QStringLiteral("temp/book"), "in the way"));
    mainFileName->setText(QStringLiteral("book.txt"));
    splitFile->click();
    QVERIFY(splitAndWait(split));

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Quorvit"));
    QVERIFY(MessageBox::shown().first().owned);
    QVERIFY(p.split->isVisible());
    QVERIFY(!main->isEnabled());
    QCOMPARE(main->entries().count(List::File), 0);
    QVERIFY(textToHtml->isEnabledTo(main));
    QVERIFY(!statusLine->currentMessage().contains(QStringLiteral("разрезан")));

    // With the obstacle gone the next split starts afresh.
    QVERIFY(QFile::remove(QStringLiteral("temp/book")));
    MessageBox::clearShown();
    QVERIFY(splitAndWait(split));
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(main->entries().count(List::File), 1);
    QCOMPARE(readBytes(QStringLiteral("temp/book/1/part1.htm")), partHeader(1) + hundredByteBody(3) + kPartFooter);
    QVERIFY(!p.split->isVisible());
}

void SplitDialogTest::browsePicksAFileAndReturnsHome()
{
    Program p;
    FIND(QPushButton, browse, p.split.get(), "BrowseFiles");
    FIND(QLineEdit, fileName, p.split.get(), "EditFileName");
    const QString elsewhere = m_home->path() + QStringLiteral("/books/war.and.peace.txt");
    FileDialog::setNextFileNames({elsewhere});
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(FileDialog::askedCount(), 1);
    QCOMPARE(
        FileDialog::lastFilter(),
        QStringLiteral(
            "Тексты и книги (*.txt *.fb2 *.fb2.zip *.epub *.docx *.odt *.mobi *.azw3 *.azw *.prc *.htm *.html);;"
            "Текстовые файлы (*.txt);;Файлы HTML (*.htm *.html);;Книги (*.fb2 *.fb2.zip *.epub *.docx *.odt *.mobi "
            "*.azw3 *.azw *.prc);;Все файлы (*)"));
    QCOMPARE(fileName->text(), elsewhere);
    QCOMPARE(QDir::currentPath(), p.main->startDirectory());

    FileDialog::setNextCancel();
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(fileName->text(), elsewhere);
    QCOMPARE(QDir::currentPath(), p.main->startDirectory());
}

void SplitDialogTest::openedByMenuKeepsAndByButtonCopiesTheName()
{
    Program p;
    MainWindow *main = p.main.get();
    SplitDialog &d = *p.split;
    FIND(QLineEdit, mainFileName, main, "EditFileName");
    FIND(QAction, splitItem, main, "Split");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QLineEdit, fileName, &d, "EditFileName");
    FIND(QSlider, partSize, &d, "FilePartSize");
    FIND(QLabel, partSizeLabel, &d, "FilePartSizeLabel");
    mainFileName->setText(QStringLiteral("from-main.txt"));
    splitItem->trigger();
    QVERIFY(d.isVisible());
    QVERIFY(!main->isEnabled());
    QCOMPARE(fileName->text(), QStringLiteral("test.txt"));
    QCOMPARE(d.focusWidget(), fileName);
    fileName->setText(QStringLiteral("typed.txt"));
    partSize->setValue(12);
    d.close();
    QVERIFY(main->isEnabled());

    splitItem->trigger();
    QCOMPARE(fileName->text(), QStringLiteral("typed.txt"));
    QCOMPARE(partSize->value(), 12);
    QCOMPARE(partSizeLabel->text(), QStringLiteral("Размер части: 12 Кб"));
    d.close();

    splitFile->click();
    QCOMPARE(fileName->text(), QStringLiteral("from-main.txt"));
    QVERIFY(!main->isEnabled());
    d.close();
}

void SplitDialogTest::closeBoxSplitsNothing()
{
    Program p;
    FIND(QLineEdit, mainFileName, p.main.get(), "EditFileName");
    FIND(QPushButton, splitFile, p.main.get(), "SplitFile");
    QVERIFY(writeBytes(QStringLiteral("book.txt"), hundredByteLines(3)));
    mainFileName->setText(QStringLiteral("book.txt"));
    splitFile->click();
    p.split->close();
    QVERIFY(p.main->isEnabled());
    QVERIFY(!QFile::exists(QStringLiteral("temp/book")));
    QCOMPARE(p.main->entries().count(List::File), 0);
}

void SplitDialogTest::byChapterSplitsABookAtItsChapters()
{
    const QString book = QStringLiteral(QUORVIT_TEST_DATA "/books/nested-utf8.fb2");
    Program p;
    SplitDialog &d = *p.split;
    FIND(QLineEdit, fileName, &d, "EditFileName");
    FIND(QCheckBox, byChapter, &d, "ByChapter");
    FIND(QPushButton, split, &d, "SplitFile");
    QVERIFY(!byChapter->isChecked());
    QCOMPARE(byChapter->text(), QStringLiteral("По &главам"));

    // Without the box a book is cut by size alone: no contents part.
    d.setFileName(book);
    d.showOverOwner();
    QVERIFY(splitAndWait(split));
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(QFile::exists(QStringLiteral("temp/nested-utf8/1/part1.htm")));
    QVERIFY(!QFile::exists(QStringLiteral("temp/nested-utf8/1/part0.htm")));

    QVERIFY(QDir(QStringLiteral("temp/nested-utf8")).removeRecursively());
    d.showOverOwner();
    byChapter->click();
    QVERIFY(splitAndWait(split));
    QVERIFY(MessageBox::shown().isEmpty());
    const QByteArray contents = readBytes(QStringLiteral("temp/nested-utf8/1/part0.htm"));
    QVERIFY2(contents.contains("part1.htm"), contents.constData());
    QVERIFY(!d.isVisible());
}

namespace {

// 100 MB of 100-byte lines once converted (95000 KB of source).
[[nodiscard]] bool writeBigText(const QString &name)
{
    QFile big(name);
    if (!big.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block = hundredByteLines(10240);
    for (int i = 0; i < 100; ++i) {
        if (big.write(block) != block.size())
            return false;
    }
    return true;
}

} // namespace

void SplitDialogTest::largeSplitShowsProgressAndKeepsTheWindowAnswering()
{
    Program p;
    SplitDialog &d = *p.split;
    MainWindow *main = p.main.get();
    FIND(QLineEdit, mainFileName, main, "EditFileName");
    FIND(QPushButton, splitFile, main, "SplitFile");
    FIND(QPushButton, split, &d, "SplitFile");
    FIND(QPushButton, cancel, &d, "CancelBtn");
    FIND(QProgressBar, progress, &d, "SplitProgress");
    FIND(QLabel, partSizeLabel, &d, "FilePartSizeLabel");
    FIND(QLineEdit, fileName, &d, "EditFileName");
    FIND(QSlider, partSize, &d, "FilePartSize");
    QVERIFY(writeBigText(QStringLiteral("big.txt")));
    mainFileName->setText(QStringLiteral("big.txt"));
    splitFile->click();
    QVERIFY(!progress->isVisible() && cancel->isVisible());
    QCOMPARE(cancel->text(), QStringLiteral("Отм&ена"));
    partSize->setValue(35);

    // The window's thread answers a 5 ms timer all along; its worst lateness
    // is the figure printed.
    QElapsedTimer clock;
    qint64 last = 0, worst = 0, ticks = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 5);
        last = now;
        ++ticks;
    });
    QStringList texts;
    QObject::connect(progress, &QProgressBar::valueChanged, [&] { texts << progress->text(); });
    clock.start();
    beat.start();
    QTest::mouseClick(split, Qt::LeftButton);
    QVERIFY(d.isSplitting());
    QVERIFY(cancel->isVisible() && progress->isVisible() && !split->isVisible() && !partSizeLabel->isVisible());
    QVERIFY(!fileName->isEnabled() && !partSize->isEnabled());
    QCOMPARE(d.focusWidget(), cancel);
    QVERIFY(QTest::qWaitFor([&] { return !d.isSplitting(); }, 120000));
    beat.stop();
    qInfo("100 MB split: %lld ms, window timer worst lateness %lld ms over %lld ticks", clock.elapsed(), worst, ticks);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(!d.isVisible()); // done: the dialog closed
    QVERIFY(!texts.isEmpty());
    const QRegularExpression shape(QStringLiteral("^\\d+ из 95000 КБ, частей: \\d+$"));
    QVERIFY2(shape.match(texts.last()).hasMatch(), qPrintable(texts.last()));
    // 1024000 lines of 100 bytes, 358 to a part: 2861 parts in 287 folders.
    QCOMPARE(QDir(QStringLiteral("temp/big")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 287);
    QCOMPARE(main->entries().count(List::File), 10);
}

// Cancel, or the close box, while a split runs stops it after the part it
// writes: the parts so far stay, the dialog stays open and splits again.
void SplitDialogTest::cancelOrCloseStopsBetweenParts()
{
    Program p;
    SplitDialog &d = *p.split;
    MainWindow *main = p.main.get();
    FIND(QPushButton, split, &d, "SplitFile");
    FIND(QPushButton, cancel, &d, "CancelBtn");
    FIND(QProgressBar, progress, &d, "SplitProgress");
    FIND(QLabel, partSizeLabel, &d, "FilePartSizeLabel");
    FIND(QCheckBox, textToHtml, main, "TextToHtml");
    QVERIFY(writeBigText(QStringLiteral("big.txt")));
    const std::function<void()> stops[] = {[&] { QTest::mouseClick(cancel, Qt::LeftButton); }, [&] { d.close(); }};
    for (const auto &stop : stops) {
        d.setFileName(QStringLiteral("big.txt"));
        d.showOverOwner();
        // At once: the split cannot be through its 2861 parts before it looks.
        QTest::mouseClick(split, Qt::LeftButton);
        stop();
        QVERIFY(QTest::qWaitFor([&] { return !d.isSplitting(); }, 60000));
        QVERIFY(d.isVisible());
        QVERIFY(!main->isEnabled());
        QVERIFY(split->isVisible() && cancel->isVisible() && !progress->isVisible() && partSizeLabel->isVisible());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(QFile::exists(QStringLiteral("temp/big/1/part1.htm")));
        QVERIFY(!QFile::exists(QStringLiteral("temp/big/287")));
        QVERIFY(!QFile::exists(QStringLiteral("temp/big/progress")));
        QCOMPARE(main->entries().count(List::File), 0); // folder 1 is not complete
        QVERIFY(textToHtml->isEnabledTo(main));
        d.close();
        QVERIFY(!d.isVisible());
        QVERIFY(main->isEnabled());
    }
}

void SplitDialogTest::aDroppedFileBecomesTheFileToSplit()
{
    Program p;
    SplitDialog &d = *p.split;
    FIND(QLineEdit, fileName, &d, "EditFileName");
    d.show();
    const QString book = QDir::current().absoluteFilePath(QStringLiteral("book.txt"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(book)});
    for (QWidget *target : {static_cast<QWidget *>(fileName), static_cast<QWidget *>(&d)}) {
        fileName->setText(QStringLiteral("test.txt"));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(fileName->text(), book); // the path, never "file://..."
    }
    // Plain text dropped on the field stays the field's own business.
    QMimeData text;
    text.setText(QStringLiteral("typed"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &enter);
    QVERIFY(!enter.isAccepted());
    d.close();
}

void SplitDialogTest::fieldsAreNamedByLabelsAndTabGoesRowByRow()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Test\r\n[Test]\r\nFile=&Source:\r\n"));
    Program p;
    SplitDialog &d = *p.split;
    FIND(QLabel, fileLabel, &d, "Label1");
    FIND(QLabel, partSizeLabel, &d, "FilePartSizeLabel");
    FIND(QLineEdit, fileName, &d, "EditFileName");
    FIND(QSlider, partSize, &d, "FilePartSize");
    QCOMPARE(fileLabel->buddy(), fileName);
    QCOMPARE(partSizeLabel->buddy(), partSize);
    d.showOverOwner();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // Next set waits for a book split before.
    QCOMPARE(order,
             (QStringList{QStringLiteral("EditFileName"), QStringLiteral("BrowseFiles"), QStringLiteral("FilePartSize"),
                          QStringLiteral("SplitFile"), QStringLiteral("ByChapter")}));
    QTest::keyClick(&d, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), fileName);
    d.close();
}

QTEST_MAIN(SplitDialogTest)
#include "SplitDialogTest.moc"
