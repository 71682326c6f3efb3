// The settings dialog on a real main window.

#include "DialogTestSupport.h"
#include "TForm1.h"
#include "TForm6.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace dialogtest;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

// Collects the combo texts in order, so a whole list compares in one QCOMPARE.
QStringList items(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The main window and the dialog, opened the way the main window opens it.
struct Windows {
    // main is declared first, so it exists before dialog takes main.get() as its parent. Members
    // are destroyed in reverse order, so the dialog goes first and its parent never deletes it a
    // second time.
    std::unique_ptr<TForm1> main = std::make_unique<TForm1>(nullptr);
    std::unique_ptr<TForm6> dialog = std::make_unique<TForm6>(main.get());

    // Mirrors the main window's own opening: show the dialog and then disable the main window. The
    // tests rely on the dialog refilling on show and re-enabling the main window when it closes.
    void open()
    {
        dialog->show();
        main->setEnabled(false);
    }
};

// Holds the six keys that OK writes plus MaxSize, which is not one of them. The rewrite tests
// expect MaxSize to stay in place untouched.
const char kFullOptions[] = "[Options]\r\n"
                            "Language=Russian\r\n"
                            "URL=http://x.example/\r\n"
                            "Caption=Заметки\r\n"
                            "FileName=book.txt\r\n"
                            "EnError=0\r\n"
                            "PhoneType=2\r\n"
                            "MaxSize=30000\r\n";

} // namespace

class TestForm6 : public QObject {
    Q_OBJECT
private slots:
    void listsEveryLanguageButOptions_data();
    void listsEveryLanguageButOptions();
    void fillsFromTheFileAndLeavesOkDisabled();
    void captionsComeFromTheMainWindowsLanguage();
    void anyChangeEnablesOk();
    void okAfterOnlyTheMessageLanguageRewritesTheSixKeys();
    void okStoresATypedLanguageName();
    void noLanguageKeyShowsAndStoresRussian();
    void noUrlKeyStoresAnEmptyUrl();
    void unknownPhoneTypeChecksNoModelAndStaysUnwritten_data();
    void unknownPhoneTypeChecksNoModelAndStaysUnwritten();
    void missingFileIsCreatedWithAllSixKeys();
    void cancelStoresNothingAndTheNextShowingRefills();
    void closeBoxStoresNothing();
    void failedWriteKeepsTheDialogOpen();
    void failedSetUpAfterStoringKeepsTheDialogOpen();
    void textOutsideWindows1251IsRefused();
};

void TestForm6::listsEveryLanguageButOptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("shown");
    // Section names are listed in file order, and the current text is the Options Language value.
    QTest::newRow("Options, Russian, English")
        << w1251Bytes("[Options]\r\nLanguage=English\r\n[Russian]\r\nOK=OK\r\n[English]\r\nOK=OK\r\n")
        << QStringList{QStringLiteral("Russian"), QStringLiteral("English")} << QStringLiteral("English");
    // Only the exact name is left out; lookups still treat it as Options.
    QTest::newRow("lower-case options")
        << w1251Bytes("[options]\r\nLanguage=Deutsch\r\n[Deutsch]\r\n[Русский]\r\n")
        << QStringList{QStringLiteral("options"), QStringLiteral("Deutsch"), QStringLiteral("Русский")}
        << QStringLiteral("Deutsch");
}

void TestForm6::listsEveryLanguageButOptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    QFETCH(QString, shown);
    TempHome home;
    writeBytes(QStringLiteral("quorvit.ini"), ini);
    Windows w;
    w.open();
    QCOMPARE(items(w.dialog->LanguageBox), expected);
    QCOMPARE(w.dialog->LanguageBox->currentText(), shown);
    // The box is editable, so a language with no section can be typed in.
    QVERIFY(w.dialog->LanguageBox->isEditable());
}

void TestForm6::fillsFromTheFileAndLeavesOkDisabled()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nURL=http://u/\r\nCaption=Глава\r\nFileName=f.txt\r\n"
                                              "EnError=1\r\nPhoneType=3\r\n");
    Windows w;
    TForm6 &d = *w.dialog;
    QCOMPARE(d.objectName(), QStringLiteral("TForm6"));
    QCOMPARE(d.size(), QSize(217, 338));
    QCOMPARE(d.EditURL->text(), QStringLiteral("http://u/"));
    QCOMPARE(d.EditCaption->text(), QStringLiteral("Глава"));
    QCOMPARE(d.EditFileName->text(), QStringLiteral("f.txt"));
    QVERIFY(d.English->isChecked());
    QVERIFY(!d.Russian->isChecked());
    QVERIFY(d.C650->isChecked());
    QVERIFY(!d.C350->isChecked() && !d.C550->isChecked());
    QVERIFY(!d.OKBtn->isEnabled());
    QVERIFY(d.CancelBtn->isEnabled());
    // The model names begin with the Cyrillic capital Es.
    QCOMPARE(d.C350->text(), QStringLiteral("С350"));
    // Comparing the code point 0x0421 makes a Latin C lookalike fail.
    QCOMPARE(d.C550->text().at(0), QChar(0x0421));
    QCOMPARE(d.C650->text().at(0), QChar(0x0421));
    // Every named control is found by its name.
    for (const char *name : {"GroupBox1", "GroupBox2", "GroupBox3", "LanguageBox", "Russian", "English", "Label1",
                             "Label2", "Label3", "EditURL", "EditCaption", "EditFileName", "C350", "C550", "C650",
                             "OKBtn", "CancelBtn"})
        QVERIFY2(d.findChild<QWidget *>(QLatin1String(name)), name);

    // Every showing refills from the file.
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nURL=http://v/\r\nEnError=0\r\nPhoneType=1\r\n");
    // The second showing rereads the changed file: URL v, EnError 0 checks Russian, PhoneType 1
    // checks C350, and OK is disabled again.
    w.open();
    QCOMPARE(d.EditURL->text(), QStringLiteral("http://v/"));
    QVERIFY(d.Russian->isChecked());
    QVERIFY(d.C350->isChecked());
    QVERIFY(!d.OKBtn->isEnabled());
}

// Captions come from the section named by the main window's Language. A key that is present but
// empty, like Russian=, gives an empty caption rather than the built-in text.
void TestForm6::captionsComeFromTheMainWindowsLanguage()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=English\r\n"
                                              "[English]\r\nOptions=Settings\r\nOK=Apply\r\nRussian=\r\n"
                                              "Defaults=Defaults\r\nURL=Address:\r\n");
    Windows w;
    w.open();
    TForm6 &d = *w.dialog;
    QCOMPARE(d.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(d.OKBtn->text(), QStringLiteral("Apply"));
    QCOMPARE(d.Russian->text(), QString()); // present and empty
    QCOMPARE(d.GroupBox2->title(), QStringLiteral("Defaults"));
    QCOMPARE(d.Label1->text(), QStringLiteral("Address:"));
    // Absent keys give the built-in texts, not the designed ones.
    QCOMPARE(d.GroupBox1->title(), QStringLiteral("Язык:"));
    QCOMPARE(d.Label3->text(), QStringLiteral("Имя файла:"));
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("Отмена"));
    QCOMPARE(d.English->text(), QStringLiteral("Английский"));
    QCOMPARE(d.GroupBox3->title(), QStringLiteral("Язык сообщений об ошибках"));
}

void TestForm6::anyChangeEnablesOk()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), kFullOptions);
    Windows w;
    w.open();
    TForm6 &d = *w.dialog;
    // Closing and reopening refills the dialog and disables OK again, so each change is tested
    // from a clean showing.
    const auto check = [&](const char *what, const std::function<void()> &change) {
        d.close();
        w.open();
        QVERIFY(!d.OKBtn->isEnabled());
        change();
        QVERIFY2(d.OKBtn->isEnabled(), what);
    };
    check("typed url", [&] { QTest::keyClicks(d.EditURL, QStringLiteral("a")); });
    check("typed caption", [&] { QTest::keyClicks(d.EditCaption, QStringLiteral("a")); });
    check("typed file name", [&] { QTest::keyClicks(d.EditFileName, QStringLiteral("a")); });
    check("typed language", [&] { QTest::keyClicks(d.LanguageBox->lineEdit(), QStringLiteral("x")); });
    check("English clicked", [&] { QTest::mouseClick(d.English, Qt::LeftButton); });
    check("C650 clicked", [&] { QTest::mouseClick(d.C650, Qt::LeftButton); });
}

// Only the EnError value changes. Key order and the MaxSize line stay byte for byte.
void TestForm6::okAfterOnlyTheMessageLanguageRewritesTheSixKeys()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), kFullOptions);
    Windows w;
    w.main->EditURL->setText(QStringLiteral("typed but not added"));
    w.open();
    QTest::mouseClick(w.dialog->English, Qt::LeftButton);
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);

    QByteArray expected = w1251Bytes(kFullOptions);
    expected.replace("EnError=0", "EnError=1");
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), expected);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(!w.dialog->isVisible());
    QVERIFY(w.main->isEnabled());
    // The main window set itself up again.
    QVERIFY(w.main->settings().EnError);
    // The main window's typed URL is replaced by the stored one, and C550 follows PhoneType=2.
    // This shows the main window reread its settings.
    QCOMPARE(w.main->EditURL->text(), QStringLiteral("http://x.example/"));
    QVERIFY(w.main->C550->isChecked());
}

// The typed name is stored even though it has no section. The five missing keys are inserted after
// Language with the dialog's defaults, and C350 gives PhoneType=1. Both sections stay after them.
void TestForm6::okStoresATypedLanguageName()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Russian\r\n[Russian]\r\n[English]\r\n");
    Windows w;
    w.open();
    QComboBox *box = w.dialog->LanguageBox;
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(QStringLiteral("Українська"));
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")),
             w1251Bytes("[Options]\r\nLanguage=Українська\r\nURL=\r\nCaption=\r\nFileName=\r\nEnError=0\r\n"
                        "PhoneType=1\r\n[Russian]\r\n[English]\r\n"));
    QCOMPARE(w.main->settings().Language, quorvit::w1251("Українська"));
    // A typed name is not added to the list.
    QCOMPARE(box->count(), 2);
}

// With no Language key, the main window holds an empty language. The dialog still shows Russian,
// and OK stores Russian.
void TestForm6::noLanguageKeyShowsAndStoresRussian()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nEnError=0\r\n");
    Windows w;
    QCOMPARE(w.main->settings().Language, std::string());
    w.open();
    QCOMPARE(w.dialog->LanguageBox->currentText(), QStringLiteral("Russian"));
    QTest::mouseClick(w.dialog->English, Qt::LeftButton);
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);
    QCOMPARE(w.main->settings().Language, std::string("Russian"));
}

void TestForm6::noUrlKeyStoresAnEmptyUrl()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nCaption=c\r\n");
    Windows w;
    QCOMPARE(w.main->EditURL->text(), QStringLiteral("http://"));
    w.open();
    QCOMPARE(w.dialog->EditURL->text(), QString());
    QTest::keyClicks(w.dialog->EditCaption, QStringLiteral("d"));
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).contains("\r\nURL=\r\n"));
    QCOMPARE(w.main->EditURL->text(), QString());
    QCOMPARE(w.main->EditCaption->text(), QStringLiteral("cd"));
}

void TestForm6::unknownPhoneTypeChecksNoModelAndStaysUnwritten_data()
{
    QTest::addColumn<int>("phoneType");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
}

// PhoneType 0 or 4 checks no model. The stored line stays as it was, and the other five keys are
// appended after it.
void TestForm6::unknownPhoneTypeChecksNoModelAndStaysUnwritten()
{
    QFETCH(int, phoneType);
    TempHome home;
    const QByteArray before = "[Options]\r\nPhoneType=" + QByteArray::number(phoneType) + "\r\n";
    writeBytes(QStringLiteral("quorvit.ini"), before);
    Windows w;
    w.open();
    QVERIFY(!w.dialog->C350->isChecked() && !w.dialog->C550->isChecked() && !w.dialog->C650->isChecked());
    QTest::keyClicks(w.dialog->EditFileName, QStringLiteral("x.txt"));
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")),
             before + "Language=Russian\r\nURL=\r\nCaption=\r\nFileName=x.txt\r\nEnError=0\r\n");

    // A model chosen afterwards is stored.
    w.open();
    // Choosing C550 afterwards rewrites PhoneType in place as 2.
    QTest::mouseClick(w.dialog->C550, Qt::LeftButton);
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).startsWith("[Options]\r\nPhoneType=2\r\n"));
}

// With no settings file, the language list is empty, yet Russian and C350 are preselected. OK then
// creates the file with exactly the six keys in this order.
void TestForm6::missingFileIsCreatedWithAllSixKeys()
{
    TempHome home;
    Windows w;
    w.open();
    TForm6 &d = *w.dialog;
    QCOMPARE(d.LanguageBox->count(), 0);
    QCOMPARE(d.LanguageBox->currentText(), QStringLiteral("Russian"));
    QVERIFY(d.Russian->isChecked());
    QVERIFY(d.C350->isChecked());
    QVERIFY(d.EditURL->text().isEmpty());
    QTest::mouseClick(d.Russian, Qt::LeftButton);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")),
             QByteArray("[Options]\r\nLanguage=Russian\r\nURL=\r\nCaption=\r\nFileName=\r\nEnError=0\r\n"
                        "PhoneType=1\r\n"));
}

// Cancel discards the typed URL, English and C350. The next showing refills from the unchanged
// file.
void TestForm6::cancelStoresNothingAndTheNextShowingRefills()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), kFullOptions);
    Windows w;
    w.open();
    TForm6 &d = *w.dialog;
    QTest::keyClicks(d.EditURL, QStringLiteral("changed"));
    QTest::mouseClick(d.English, Qt::LeftButton);
    QTest::mouseClick(d.C350, Qt::LeftButton);
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QVERIFY(w.main->isEnabled());
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));
    w.open();
    QCOMPARE(d.EditURL->text(), QStringLiteral("http://x.example/"));
    QVERIFY(d.Russian->isChecked());
    QVERIFY(d.C550->isChecked());
    QVERIFY(!d.OKBtn->isEnabled());
}

void TestForm6::closeBoxStoresNothing()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), kFullOptions);
    Windows w;
    w.open();
    QTest::keyClicks(w.dialog->EditCaption, QStringLiteral("changed"));
    QVERIFY(!w.main->isEnabled());
    w.dialog->close();
    QVERIFY(w.main->isEnabled());
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));
}

// A directory at the settings path makes the write fail. The dialog stays open with OK enabled for
// another try. The main window is not set up again, so its typed URL and false EnError remain.
void TestForm6::failedWriteKeepsTheDialogOpen()
{
    TempHome home;
    // A directory in the place of the settings file: every write fails.
    QVERIFY(QDir().mkdir(QStringLiteral("quorvit.ini")));
    Windows w;
    w.main->EditURL->setText(QStringLiteral("typed"));
    w.open();
    QTest::mouseClick(w.dialog->English, Qt::LeftButton);
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.title, QStringLiteral("Quorvit"));
    QCOMPARE(box.text, QStringLiteral("Unable to write to ./quorvit.ini."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned);
    QVERIFY(w.dialog->isVisible());
    QVERIFY(w.dialog->OKBtn->isEnabled());
    QVERIFY(!w.main->isEnabled());
    // The main window did not set itself up again.
    QCOMPARE(w.main->EditURL->text(), QStringLiteral("typed"));
    QVERIFY(!w.main->settings().EnError);
    QVERIFY(QFileInfo(QStringLiteral("quorvit.ini")).isDir());
}

// The store succeeds, shown by EnError=1 in the file, but the set-up that follows fails. The
// dialog stays open, and closing it still re-enables the main window.
void TestForm6::failedSetUpAfterStoringKeepsTheDialogOpen()
{
    TempHome home;
    Windows w;
    // A file in the place of upload/: the set-up after the store fails.
    QVERIFY(QDir(QStringLiteral("upload")).removeRecursively());
    writeBytes(QStringLiteral("upload"), QByteArray("in the way"));
    w.open();
    QTest::mouseClick(w.dialog->English, Qt::LeftButton);
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);

    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")).contains("EnError=1"), true);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Quorvit"));
    QVERIFY(w.dialog->isVisible());
    QVERIFY(!w.main->isEnabled());
    w.dialog->close();
    QVERIFY(w.main->isEnabled());
}

// A check mark has no Windows-1251 form. The box names the code point and the encoding, the file
// is left unchanged, and the dialog stays open with OK enabled.
void TestForm6::textOutsideWindows1251IsRefused()
{
    TempHome home;
    writeW1251(QStringLiteral("quorvit.ini"), kFullOptions);
    Windows w;
    w.open();
    w.dialog->EditCaption->setText(QStringLiteral("Глава ✓"));
    QTest::mouseClick(w.dialog->OKBtn, Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Quorvit"));
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("U+2713")),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("Windows-1251")));
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));
    QVERIFY(w.dialog->isVisible());
    QVERIFY(w.dialog->OKBtn->isEnabled());
}

QTEST_MAIN(TestForm6)
#include "tst_form6.moc"
