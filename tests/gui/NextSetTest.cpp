// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a split book set by set in the real windows, with the virtual
// phone (the built libp2kapi.so) plugged in.

#include "GuiTestSupport.h"
#include "WindowSet.h"
#include "phone/DynamicPhoneLibrary.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace quorvit::test;
using namespace Qt::Literals::StringLiterals;
using quorvit::EntryLists;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

using List = EntryLists::List;

// 1200 lines of 98 letters: 25 parts of 5 KB in three folders (10, 10, 5).
QByteArray book()
{
    QByteArray text;
    for (int line = 0; line < 1200; ++line)
        text += QByteArray(98, static_cast<char>('a' + line % 26)) + "\r\n";
    return text;
}

QStringList partsOf(int folder, int count)
{
    QStringList parts;
    for (int k = 1; k <= count; ++k)
        parts << u"temp/war/%1/part%2.htm"_s.arg(folder).arg(k);
    return parts;
}

QStringList fileRows(WindowSet &windows)
{
    const EntryLists &lists = windows.main->entries();
    QStringList rows;
    for (int i = 0; i < lists.count(List::File); ++i)
        rows << QString::fromStdString(lists.row(List::File, i));
    return rows;
}

// Splits war.txt in the split dialog as a user would, and waits for the
// split's own thread; false when that failed.
[[nodiscard]] bool splitsWar(WindowSet &windows)
{
    windows.main->openSplit();
    auto *fileName = findNamed<QLineEdit>(windows.split.get(), "EditFileName", __FILE__, __LINE__);
    auto *split = findNamed<QPushButton>(windows.split.get(), "SplitFile", __FILE__, __LINE__);
    if (!fileName || !split)
        return false;
    fileName->setText(u"war.txt"_s);
    split->click();
    return QTest::qWaitFor([&] { return !windows.split->isSplitting(); });
}

[[nodiscard]] bool uploadEnds(WindowSet &windows)
{
    return QTest::qWaitFor([&] { return !windows.main->isUploading(); });
}

} // namespace

class NextSetTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void walksABookForwardAndBackAcrossARestart();
    void aMissingPartIsShownAndTheBookStays();
    void aPartOverMaxSizeIsShownAndTheWindowGoesOn();
    void aFailedUploadKeepsTheBookWhereItWas();
    void duringAnUploadTheStepIsRefusedAndSaysWhy();
    void settingsOkAfterAStepUnlocksTheEntries();
    void stepCommandsShowTheBookAndTheSet_data();
    void stepCommandsShowTheBookAndTheSet();
    void aStepAsksBeforeItUploads_data();
    void aStepAsksBeforeItUploads();

  private:
    std::unique_ptr<WindowSet> start();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<quorvit::phone::DynamicPhoneLibrary> m_library;
};

void NextSetTest::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(writeBytes(u"war.txt"_s, book()));
    QVERIFY(QDir().mkdir(u"phone"_s));
    ::setenv("P2KAPI_PHONE_DIR", qPrintable(m_home->path() + u"/phone"_s), 1);
    auto loaded = quorvit::phone::DynamicPhoneLibrary::load(QUORVIT_BIN_DIR);
    QVERIFY2(loaded.library, loaded.error.c_str());
    m_library = std::move(loaded.library);
}

void NextSetTest::cleanup()
{
    m_library.reset();
    ::unsetenv("P2KAPI_PHONE_DIR");
    ::unsetenv("P2KAPI_CAPACITY");
    m_home.reset();
}

std::unique_ptr<WindowSet> NextSetTest::start()
{
    auto windows = std::make_unique<WindowSet>(m_library.get());
    windows->main->show();
    return windows;
}

void NextSetTest::walksABookForwardAndBackAcrossARestart()
{
    auto windows = start();
    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    FIND(QAction, previousItem, windows->main.get(), "PreviousSet");
    FIND(QPushButton, nextButton, windows->split.get(), "NextSet");
    QVERIFY(!nextItem->isEnabled());
    QVERIFY(!previousItem->isEnabled());

    // Split: set 1 is entered, and the book has folders left.
    windows->main->openSplit();
    QVERIFY(!nextButton->isEnabled());
    FIND(QLineEdit, splitFileName, windows->split.get(), "EditFileName");
    FIND(QPushButton, splitButton, windows->split.get(), "SplitFile");
    splitFileName->setText(u"war.txt"_s);
    splitButton->click();
    QVERIFY(QTest::qWaitFor([&] { return !windows->split->isSplitting(); })); // the split runs on its own thread
    QVERIFY(!windows->split->isVisible());
    QCOMPARE(fileRows(*windows), partsOf(1, 10));
    QVERIFY(nextItem->isEnabled());
    QVERIFY(!previousItem->isEnabled());

    // The dialog's button: set 2 is entered, generated and uploaded (a C350
    // keeps its set at the root).
    windows->main->openSplit();
    QVERIFY(nextButton->isEnabled());
    nextButton->click();
    QVERIFY(!windows->split->isVisible());
    QVERIFY(windows->main->isEnabled());
    // The upload runs on its own thread; the position moves once it is done.
    QVERIFY(windows->main->isUploading());
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=1\n"));
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=2\n"));
    QCOMPARE(fileRows(*windows), partsOf(2, 10));
    FIND(QStatusBar, statusLine, windows->main.get(), "StatusBar1");
    QCOMPARE(statusLine->currentMessage(), u"war: набор 2 из 3"_s);
    FIND(QPushButton, generateButton, windows->main.get(), "MakeFiles");
    FIND(QCheckBox, textToHtml, windows->main.get(), "TextToHtml");
    QVERIFY(windows->main->generated());
    QVERIFY(!generateButton->isEnabled());
    QVERIFY(!textToHtml->isChecked());
    QCOMPARE(readBytes(u"phone/l_p9"_s), readBytes(u"upload/l_p9"_s));
    FIND(QPlainTextEdit, console, windows->main.get(), "Console");
    QVERIFY(console->toPlainText().contains(u"Файл l_p9 успешно загружен"_s));
    QVERIFY(previousItem->isEnabled());

    // A new start finds the book where it was.
    windows.reset();
    windows = start();
    FIND(QAction, nextAgain, windows->main.get(), "NextSet");
    FIND(QAction, previousAgain, windows->main.get(), "PreviousSet");
    QVERIFY(nextAgain->isEnabled());
    QVERIFY(previousAgain->isEnabled());
    nextAgain->trigger();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(fileRows(*windows), partsOf(3, 5));
    QCOMPARE(readBytes(u"phone/l_p4"_s), readBytes(u"upload/l_p4"_s));
    QVERIFY(!QFile::exists(u"phone/l_p5"_s));
    QVERIFY(!nextAgain->isEnabled());
    windows->main->openSplit();
    FIND(QPushButton, lastButton, windows->split.get(), "NextSet");
    QVERIFY(!lastButton->isEnabled());
    windows->split->close();

    previousAgain->trigger();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(fileRows(*windows), partsOf(2, 10));
    previousAgain->trigger();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(fileRows(*windows), partsOf(1, 10));
    FIND(QStatusBar, statusAgain, windows->main.get(), "StatusBar1");
    QCOMPARE(statusAgain->currentMessage(), u"war: набор 1 из 3"_s);
    QVERIFY(!previousAgain->isEnabled());
    QVERIFY(nextAgain->isEnabled());
    QVERIFY(MessageBox::shown().isEmpty());
}

void NextSetTest::aMissingPartIsShownAndTheBookStays()
{
    auto windows = start();
    QVERIFY(splitsWar(*windows));
    QVERIFY(QFile::remove(u"temp/war/2/part3.htm"_s));

    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    nextItem->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].title, u"Quorvit"_s);
    QCOMPARE(MessageBox::shown()[0].text,
             u"Файл части temp/war/2/part3.htm отсутствует. Книга war остаётся на наборе 1 из 3."_s);
    QCOMPARE(fileRows(*windows), partsOf(1, 10));
    QVERIFY(!windows->main->generated());
    QVERIFY(nextItem->isEnabled());
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=1\n"));
}

// A part made too large by hand is a mistake like any other: it is told, the
// book stays where it was and the window goes on.
void NextSetTest::aPartOverMaxSizeIsShownAndTheWindowGoesOn()
{
    auto windows = start();
    QVERIFY(splitsWar(*windows));
    QVERIFY(writeBytes(u"temp/war/2/part3.htm"_s, QByteArray(66000, 'x')));

    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    nextItem->trigger();
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown()[0].title, u"Ошибка!"_s);
    QCOMPARE(MessageBox::shown()[0].text,
             u"Элемент 3: страница из файла «temp/war/2/part3.htm» занимает 66000 байт, а предел (MaxSize) - 65000 "
             u"байт. Разрежьте файл на части и повторите. Файлы не созданы."_s);
    QVERIFY2(MessageBox::shown()[1].text.endsWith(u"Книга war остаётся на наборе 1 из 3."_s),
             qPrintable(MessageBox::shown()[1].text));
    QCOMPARE(fileRows(*windows), partsOf(2, 10));
    QVERIFY(!windows->main->generated());
    QVERIFY(windows->main->isVisible());
    QVERIFY(nextItem->isEnabled());
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=1\n"));
}

// A phone too small for the set: the set is entered and generated, the
// upload refuses, and the book stays where it was.
void NextSetTest::aFailedUploadKeepsTheBookWhereItWas()
{
    m_library.reset();
    ::setenv("P2KAPI_CAPACITY", "1000", 1); // read when the window starts the library
    auto loaded = quorvit::phone::DynamicPhoneLibrary::load(QUORVIT_BIN_DIR);
    QVERIFY2(loaded.library, loaded.error.c_str());
    m_library = std::move(loaded.library);
    auto windows = start();
    QVERIFY(splitsWar(*windows));

    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    nextItem->trigger();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(fileRows(*windows), partsOf(2, 10));
    QVERIFY(!QFile::exists(u"phone/l_p0"_s));
    QVERIFY(!MessageBox::shown().isEmpty());
    QVERIFY2(MessageBox::shown().last().text.endsWith(u"Книга war остаётся на наборе 1 из 3."_s),
             qPrintable(MessageBox::shown().last().text));
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=1\n"));
    QVERIFY(nextItem->isEnabled());
    FIND(QStatusBar, statusLine, windows->main.get(), "StatusBar1");
    QVERIFY(statusLine->currentMessage() != u"war: набор 2 из 3"_s);
}

// While an upload runs, the dialog's Next set is unusable and the menu's step
// is refused with a word on the status line; nothing changes.
void NextSetTest::duringAnUploadTheStepIsRefusedAndSaysWhy()
{
    auto windows = start();
    QVERIFY(splitsWar(*windows));
    FIND(QPushButton, generate, windows->main.get(), "MakeFiles");
    FIND(QPushButton, upload, windows->main.get(), "Upload");
    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    FIND(QPushButton, nextButton, windows->split.get(), "NextSet");
    FIND(QStatusBar, statusLine, windows->main.get(), "StatusBar1");
    generate->click();
    windows->main->pollPhone();
    QVERIFY(upload->isEnabled());

    upload->click();
    QVERIFY(windows->main->isUploading());
    QVERIFY(!nextItem->isEnabled());
    windows->main->openSplit();
    QVERIFY(!nextButton->isEnabled());
    windows->split->close();
    windows->main->nextSet(); // as a shortcut or a script would
    QCOMPARE(statusLine->currentMessage(), u"Идёт загрузка в телефон: дождитесь её окончания или нажмите «Отмена»."_s);
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(fileRows(*windows), partsOf(1, 10));
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=1\n"));
    // Once it has ended, the step is there again, in the menu and the dialog.
    QVERIFY(nextItem->isEnabled());
    windows->main->openSplit();
    QVERIFY(nextButton->isEnabled());
    windows->split->close();
    QVERIFY(MessageBox::shown().isEmpty());
}

// A set step locks the entries as Generate does; Settings OK unlocks them
// with the lists it empties.
void NextSetTest::settingsOkAfterAStepUnlocksTheEntries()
{
    auto windows = start();
    QVERIFY(splitsWar(*windows));
    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    nextItem->trigger();
    QVERIFY(uploadEnds(*windows));
    QVERIFY(windows->main->generated());
    FIND(QPushButton, addFile, windows->main.get(), "AddFile");
    FIND(QPushButton, delFile, windows->main.get(), "DelFile");
    FIND(QLineEdit, fileName, windows->main.get(), "EditFileName");
    QVERIFY(!addFile->isEnabled() && !fileName->isEnabled());

    FIND(QAction, options, windows->main.get(), "Options");
    options->trigger();
    FIND(QLineEdit, caption, windows->settings.get(), "EditCaption");
    FIND(QPushButton, ok, windows->settings.get(), "OKBtn");
    QTest::keyClicks(caption, u"x"_s);
    ok->click();
    QVERIFY(!windows->settings->isVisible());
    QVERIFY(!windows->main->generated());
    QVERIFY(addFile->isEnabled() && fileName->isEnabled());
    QVERIFY(!delFile->isEnabled());
    QCOMPARE(windows->main->entries().count(List::File), 0);
    // The book stays where the step left it.
    QVERIFY(nextItem->isEnabled());
    QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=2\n"));
}

void NextSetTest::stepCommandsShowTheBookAndTheSet_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("nextAfterStep");
    QTest::addColumn<QString>("previousAfterStep");
    QTest::newRow("Russian") << QByteArray() << u"Следующий набор — war: набор 2 из 3 →"_s
                             << u"Следующий набор — war: набор 3 из 3 →"_s
                             << u"Предыдущий набор — ← war: набор 1 из 3"_s;
    QTest::newRow("English") << QByteArray("[Options]\r\nLanguage=English\r\n") << u"Next set — war: set 2 of 3 →"_s
                             << u"Next set — war: set 3 of 3 →"_s << u"Previous set — ← war: set 1 of 3"_s;
}

// The dialog's button and the menu say where a step goes, as the workbench
// knows the book's position; with nowhere to go they say only what they are.
void NextSetTest::stepCommandsShowTheBookAndTheSet()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, next);
    QFETCH(QString, nextAfterStep);
    QFETCH(QString, previousAfterStep);
    if (!ini.isEmpty())
        QVERIFY(writeBytes(u"quorvit.ini"_s, ini));
    auto windows = start();
    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    FIND(QAction, previousItem, windows->main.get(), "PreviousSet");
    FIND(QPushButton, nextButton, windows->split.get(), "NextSet");
    const auto plain = [](QString text) { return text.remove(u'&'); };
    const QString bareNext = plain(nextItem->text());
    const QString barePrevious = plain(previousItem->text());
    QVERIFY(!bareNext.contains(u"war"_s));
    QVERIFY(splitsWar(*windows));

    windows->main->openSplit();
    QCOMPARE(plain(nextButton->text()), next);
    QCOMPARE(plain(nextItem->text()), next);
    QCOMPARE(plain(previousItem->text()), barePrevious);
    // The whole text shows: the row is as wide as it needs.
    QStyleOptionButton option;
    option.initFrom(nextButton);
    const QRect contents = nextButton->style()->subElementRect(QStyle::SE_PushButtonContents, &option, nextButton);
    QVERIFY(contents.width() >= nextButton->fontMetrics().horizontalAdvance(plain(nextButton->text())));
    nextButton->click();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(plain(nextItem->text()), nextAfterStep);
    QCOMPARE(plain(previousItem->text()), previousAfterStep);

    // At the last set the items say only what they are.
    nextItem->trigger();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(plain(nextItem->text()), bareNext);
    windows->main->openSplit();
    QCOMPARE(plain(nextButton->text()), bareNext);
    QVERIFY(!nextButton->isEnabled());
    windows->split->close();
}

void NextSetTest::aStepAsksBeforeItUploads_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("dontAsk");
    QTest::addColumn<int>("questions"); // over two steps
    QTest::addColumn<bool>("stored");
    QTest::newRow("yes, asked again") << QByteArray() << true << true << false << 2 << false;
    QTest::newRow("yes, don't ask again") << QByteArray() << true << true << true << 1 << true;
    QTest::newRow("no") << QByteArray() << true << false << false << 2 << false;
    QTest::newRow("no, box ticked") << QByteArray() << true << false << true << 2 << false;
    QTest::newRow("stored before") << QByteArray("[Options]\r\nConfirmSetStep=0\r\n") << true << true << false << 0
                                   << true;
    QTest::newRow("no phone") << QByteArray() << false << true << false << 0 << false;
}

// With a phone connected, a step asks first, from the dialog's button and the
// menu alike; No changes nothing, the lists and the phone included. The
// check box stores ConfirmSetStep=0, and then no step asks again.
void NextSetTest::aStepAsksBeforeItUploads()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, phone);
    QFETCH(bool, yes);
    QFETCH(bool, dontAsk);
    QFETCH(int, questions);
    QFETCH(bool, stored);
    if (!ini.isEmpty())
        QVERIFY(writeBytes(u"quorvit.ini"_s, ini));
    if (!phone)
        QVERIFY(QDir().rename(u"phone"_s, u"phone.off"_s));
    auto windows = start();
    QVERIFY(splitsWar(*windows));
    MessageBox::setAnswer({yes, dontAsk});
    FIND(QPushButton, nextButton, windows->split.get(), "NextSet");
    FIND(QAction, nextItem, windows->main.get(), "NextSet");
    FIND(QStatusBar, statusLine, windows->main.get(), "StatusBar1");

    windows->main->openSplit();
    nextButton->click();
    QVERIFY(uploadEnds(*windows));
    if (!yes) {
        QCOMPARE(fileRows(*windows), partsOf(1, 10));
        QVERIFY(!windows->main->generated());
        QCOMPARE(QDir(u"phone"_s).entryList(QDir::Files), QStringList());
        QCOMPARE(readBytes(u"temp/war/progress"_s), QByteArray("sets=3\nparts=25\nset=1\n"));
        QCOMPARE(statusLine->currentMessage(), u"Переход к другому набору отменён."_s);
    } else {
        QCOMPARE(fileRows(*windows), partsOf(2, 10));
        QCOMPARE(QFile::exists(u"phone/l_p9"_s), phone);
    }
    nextItem->trigger();
    QVERIFY(uploadEnds(*windows));
    QCOMPARE(fileRows(*windows), partsOf(yes ? 3 : 1, yes ? 5 : 10));

    QCOMPARE(MessageBox::asked().size(), questions);
    for (const MessageBox::Shown &question : MessageBox::asked()) {
        QVERIFY(question.owned);
        QVERIFY2(question.text.startsWith(u"war: набор "_s), qPrintable(question.text));
    }
    if (questions > 0)
        QVERIFY(MessageBox::asked()[0].text.startsWith(u"war: набор 2 из 3 →"_s));
    QCOMPARE(readBytes(u"quorvit.ini"_s).contains("ConfirmSetStep=0"), stored);
    QVERIFY(MessageBox::shown().isEmpty());
}

QTEST_MAIN(NextSetTest)
#include "NextSetTest.moc"
