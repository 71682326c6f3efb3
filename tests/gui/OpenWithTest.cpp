// SPDX-License-Identifier: GPL-2.0-or-later
// Files handed to the program from the desktop: a later start in the same
// work folder gives its files to the window already open; the window adds
// them as Browse does. Also what a first start on an English desktop shows,
// and the box for a manual nothing can open.

#include "GuiTestSupport.h"
#include "SingleInstance.h"
#include "WindowSet.h"

#include "settings/StartLanguage.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace quorvit::test;
using namespace Qt::Literals::StringLiterals;
using quorvit::gui::SingleInstance;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

struct Program : WindowSet {
    Program() : WindowSet(nullptr) {}
};

// A later start: its own thread, as its own process would be, blocking
// until the window took the files or nothing answered.
bool handOverFromAnotherStart(const QString &folder, const QStringList &files)
{
    std::atomic<bool> done{false};
    bool handed = false;
    std::thread start([&] {
        handed = SingleInstance(folder).handOver(files);
        done = true;
    });
    // The window's side answers from this thread's event loop meanwhile.
    (void)QTest::qWaitFor([&] { return done.load(); }, 10000);
    start.join();
    return handed;
}

} // namespace

class OpenWithTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void aLaterStartHandsItsFilesToTheWindow();
    void noWindowTakesNothing();
    void aSocketLeftBehindIsReplaced();
    void aLockedWindowTakesNoFiles();
    void anEnglishDesktopStartsEnglish();
    void aManualNothingOpensIsNamedInABox();

  private:
    std::unique_ptr<TempHome> m_home;
};

void OpenWithTest::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
}

void OpenWithTest::cleanup()
{
    quorvit::settings::setStartLanguage(std::nullopt);
    m_home.reset();
}

void OpenWithTest::aLaterStartHandsItsFilesToTheWindow()
{
    QVERIFY(writeW1251(u"first.txt"_s, "Текст"));
    Program program;
    SingleInstance instance(m_home->path());
    QVERIFY(instance.listen());
    connect(&instance, &SingleInstance::filesArrived, program.main.get(),
            [&](const QStringList &files) { program.main->openFiles(files); });
    QSignalSpy arrived(&instance, &SingleInstance::filesArrived);

    // Names with any byte but NUL: a line break, letters beyond Latin.
    const QStringList files = {m_home->path() + u"/first.txt"_s, m_home->path() + u"/книга\nвторая.fb2"_s};
    QVERIFY(handOverFromAnotherStart(m_home->path(), files));
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first().first().toStringList(), files);
    FIND(QPlainTextEdit, fileList, program.main.get(), "MemoFileName");
    FIND(QLineEdit, fileField, program.main.get(), "EditFileName");
    QCOMPARE(fileField->text(), files.first());
    QCOMPARE(fileList->toPlainText().split(u'\n').first(), u"first.txt"_s);

    // A start without files only brings the window forward.
    QVERIFY(handOverFromAnotherStart(m_home->path(), {}));
    QTRY_COMPARE(arrived.size(), 2);
    QCOMPARE(arrived.last().first().toStringList(), QStringList());
    QCOMPARE(fileField->text(), files.first());
}

void OpenWithTest::noWindowTakesNothing()
{
    QVERIFY(!SingleInstance(m_home->path()).handOver({u"/a.txt"_s}));
    // A window in another folder is another program's.
    TempFolder other{"quorvit-other"};
    SingleInstance elsewhere(QString::fromStdString(other.path().string()));
    QVERIFY(elsewhere.listen());
    QVERIFY(elsewhere.serverName() != SingleInstance(m_home->path()).serverName());
    QVERIFY(!handOverFromAnotherStart(m_home->path(), {u"/a.txt"_s}));
}

void OpenWithTest::aSocketLeftBehindIsReplaced()
{
    SingleInstance instance(m_home->path());
    QFile leftBehind(instance.serverName());
    QVERIFY(leftBehind.open(QIODevice::WriteOnly));
    leftBehind.close();
    QVERIFY(instance.listen());
    QSignalSpy arrived(&instance, &SingleInstance::filesArrived);
    QVERIFY(handOverFromAnotherStart(m_home->path(), {u"/a.txt"_s}));
    QTRY_COMPARE(arrived.size(), 1);
}

void OpenWithTest::aLockedWindowTakesNoFiles()
{
    QVERIFY(writeW1251(u"first.txt"_s, "Текст"));
    Program program;
    program.main->openSettings();
    QVERIFY(!program.main->openFiles({m_home->path() + u"/first.txt"_s}));
    FIND(QPlainTextEdit, fileList, program.main.get(), "MemoFileName");
    QCOMPARE(fileList->toPlainText().trimmed(), QString());
    program.settings->reject();
    QTRY_VERIFY(program.main->isEnabled());
    QVERIFY(program.main->openFiles({m_home->path() + u"/first.txt"_s}));
    QCOMPARE(fileList->toPlainText().split(u'\n').first(), u"first.txt"_s);
}

void OpenWithTest::anEnglishDesktopStartsEnglish()
{
    // What the program sets from an English locale when quorvit.ini names no language.
    quorvit::settings::setStartLanguage(quorvit::settings::StartLanguage{"English", false});
    Program program;
    FIND(QPushButton, generate, program.main.get(), "MakeFiles");
    FIND(QStatusBar, status, program.main.get(), "StatusBar1");
    QCOMPARE(generate->text(), u"&Generate"_s);
    QCOMPARE(status->currentMessage(), u"Enter the data and press \"Generate\""_s);
    program.main->openSettings();
    FIND(QComboBox, languages, program.settings.get(), "LanguageBox");
    QCOMPARE(languages->currentText(), u"English"_s);
    QStringList offered;
    for (int i = 0; i < languages->count(); ++i)
        offered << languages->itemText(i);
    QCOMPARE(offered, (QStringList{u"Russian"_s, u"English"_s}));
    program.settings->reject();
    QVERIFY(!QFile::exists(u"quorvit.ini"_s));
}

void OpenWithTest::aManualNothingOpensIsNamedInABox()
{
    Program program;
    FIND(QAction, manual, program.main.get(), "Manual");
    // No handler and no desktop services: nothing can open it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray());
    manual->trigger();
    qputenv("PATH", path);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(u"manual.chm"_s) ||
                 MessageBox::shown().first().text.contains(u"manual-ru.html"_s),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(MessageBox::shown().first().text.startsWith(u"Нет программы"_s));
    QVERIFY(MessageBox::shown().first().owned);
}

QTEST_MAIN(OpenWithTest)
#include "OpenWithTest.moc"
