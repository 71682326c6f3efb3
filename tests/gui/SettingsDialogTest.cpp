// SPDX-License-Identifier: GPL-2.0-or-later
// The settings dialog on a real main window.

#include "GuiTestSupport.h"
#include "WindowSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <optional>

using namespace quorvit::test;
using quorvit::EntryLists;
using quorvit::gui::MainWindow;
using quorvit::gui::SettingsDialog;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

QStringList items(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The windows as the program makes them; open() opens the dialog from the menu.
struct Program : WindowSet {
    Program() : WindowSet(nullptr) {}

    // False when the menu item is missing (a failure of its own).
    [[nodiscard]] bool open()
    {
        auto *item = findNamed<QAction>(main.get(), "Options", __FILE__, __LINE__);
        if (!item)
            return false;
        item->trigger();
        return settings->isVisible() && !main->isEnabled();
    }
};

const char kFullOptions[] = "[Options]\r\n"
                            "Language=Russian\r\n"
                            "URL=http://x.example/\r\n"
                            "Caption=Заметки\r\n"
                            "FileName=book.txt\r\n"
                            "EnError=0\r\n"
                            "PhoneType=2\r\n"
                            "MaxSize=30000\r\n"
                            "SourceEncoding=auto\r\n"
                            "Phone=virtual\r\n";

template <typename T> bool lookUp(const QObject *parent, T *&member, const char *name)
{
    member = findNamed<T>(parent, name, __FILE__, __LINE__);
    return member != nullptr;
}

// The dialog's controls, each found by its object name.
struct Controls {
    QGroupBox *languageGroup, *messageGroup, *defaultsGroup;
    QComboBox *languageBox;
    QRadioButton *russian, *english;
    QLabel *urlLabel, *captionLabel, *fileNameLabel;
    QLineEdit *urlEdit, *captionEdit, *fileNameEdit;
    QRadioButton *c350, *c550, *c650;
    QPushButton *okButton, *cancelButton;

    // False when one is missing (a failure that names it).
    [[nodiscard]] bool find(const QObject *dialog)
    {
        return lookUp(dialog, languageGroup, "GroupBox1") && lookUp(dialog, messageGroup, "GroupBox3") &&
               lookUp(dialog, defaultsGroup, "GroupBox2") && lookUp(dialog, languageBox, "LanguageBox") &&
               lookUp(dialog, russian, "Russian") && lookUp(dialog, english, "English") &&
               lookUp(dialog, urlLabel, "Label1") && lookUp(dialog, captionLabel, "Label2") &&
               lookUp(dialog, fileNameLabel, "Label3") && lookUp(dialog, urlEdit, "EditURL") &&
               lookUp(dialog, captionEdit, "EditCaption") && lookUp(dialog, fileNameEdit, "EditFileName") &&
               lookUp(dialog, c350, "C350") && lookUp(dialog, c550, "C550") && lookUp(dialog, c650, "C650") &&
               lookUp(dialog, okButton, "OKBtn") && lookUp(dialog, cancelButton, "CancelBtn");
    }
};

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void listsEveryLanguageButOptions_data();
    void listsEveryLanguageButOptions();
    void fillsFromTheFileAndLeavesOkDisabled();
    void captionsComeFromTheMainWindowsLanguage();
    void anyChangeEnablesOk();
    void okAfterOnlyTheMessageLanguageRewritesTheKeys();
    void okStoresATypedLanguageName();
    void noLanguageKeyShowsAndStoresRussian();
    void noUrlKeyShowsAndKeepsTheBuiltInUrl();
    void unknownPhoneTypeChecksNoModelAndStaysUnwritten_data();
    void unknownPhoneTypeChecksNoModelAndStaysUnwritten();
    void missingFileIsCreatedWithAllKeys();
    void cancelStoresNothingAndTheNextShowingRefills_data();
    void cancelStoresNothingAndTheNextShowingRefills();
    void enterStoresOnceSomethingChanged();
    void okClearsTheRowsWithTheCounts();
    void okAfterGenerateUnlocksEveryEntryControl();
    void switchingLanguageChangesEveryCaptionAtOnce();
    void closeBoxStoresNothing();
    void failedWriteKeepsTheDialogOpen();
    void failedSetUpAfterStoringKeepsTheDialogOpen();
    void textOutsideWindows1251IsRefused();
    void storesPhoneAndEncodingAndKeepsATypedLibrary();

  private:
    std::optional<TempHome> m_home;
};

void SettingsDialogTest::listsEveryLanguageButOptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Options, Russian, English")
        << w1251Bytes("[Options]\r\nLanguage=English\r\n[Russian]\r\nOK=OK\r\n[English]\r\nOK=OK\r\n")
        << QStringList{QStringLiteral("Russian"), QStringLiteral("English")} << QStringLiteral("English");
    // Only the exact name is left out; lookups still treat it as Options.
    QTest::newRow("lower-case options") << w1251Bytes("[options]\r\nLanguage=Deutsch\r\n[Deutsch]\r\n[Русский]\r\n")
                                        << QStringList{QStringLiteral("Russian"), QStringLiteral("English"),
                                                       QStringLiteral("options"), QStringLiteral("Deutsch"),
                                                       QStringLiteral("Русский")}
                                        << QStringLiteral("Deutsch");
}

void SettingsDialogTest::listsEveryLanguageButOptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    QFETCH(QString, shown);
    QVERIFY(writeBytes(QStringLiteral("quorvit.ini"), ini));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    QCOMPARE(items(c.languageBox), expected);
    QCOMPARE(c.languageBox->currentText(), shown);
    QVERIFY(c.languageBox->isEditable());
}

void SettingsDialogTest::fillsFromTheFileAndLeavesOkDisabled()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"),
                       "[Options]\r\nURL=http://u/\r\nCaption=Глава\r\nFileName=f.txt\r\n"
                       "EnError=1\r\nPhoneType=3\r\n"));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QCOMPARE(w.settings->objectName(), QStringLiteral("TForm6"));
    // The designed size at least, more where the font needs it: no control squeezed or cut.
    QVERIFY(w.settings->width() >= 217 && w.settings->height() >= 432);
    w.settings->show();
    for (QWidget *control : w.settings->findChildren<QWidget *>()) {
        if (control->objectName().isEmpty())
            continue; // parts of a control, such as the language box's own field
        if (qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control))
            QVERIFY2(control->height() >= control->sizeHint().height(), qPrintable(control->objectName()));
        if (auto *radio = qobject_cast<QRadioButton *>(control))
            QVERIFY2(radio->width() >= radio->sizeHint().width(), qPrintable(radio->objectName()));
    }
    w.settings->hide();
    QCOMPARE(c.urlEdit->text(), QStringLiteral("http://u/"));
    QCOMPARE(c.captionEdit->text(), QStringLiteral("Глава"));
    QCOMPARE(c.fileNameEdit->text(), QStringLiteral("f.txt"));
    QVERIFY(c.english->isChecked());
    QVERIFY(!c.russian->isChecked());
    QVERIFY(c.c650->isChecked());
    QVERIFY(!c.c350->isChecked() && !c.c550->isChecked());
    QVERIFY(!c.okButton->isEnabled());
    QVERIFY(c.cancelButton->isEnabled());
    // The model names begin with the Cyrillic capital Es.
    QCOMPARE(c.c350->text(), QStringLiteral("С&350"));
    QCOMPARE(c.c550->text().at(0), QChar(0x0421));
    QCOMPARE(c.c650->text().at(0), QChar(0x0421));
    // Every showing refills from the file.
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nURL=http://v/\r\nEnError=0\r\nPhoneType=1\r\n"));
    QVERIFY(w.open());
    QCOMPARE(c.urlEdit->text(), QStringLiteral("http://v/"));
    QVERIFY(c.russian->isChecked());
    QVERIFY(c.c350->isChecked());
    QVERIFY(!c.okButton->isEnabled());
}

void SettingsDialogTest::captionsComeFromTheMainWindowsLanguage()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Deutsch\r\n"
                                                      "[Deutsch]\r\nOptions=Settings\r\nOK=Apply\r\nRussian=\r\n"
                                                      "Defaults=Defaults\r\nURL=Address:\r\n"));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    QCOMPARE(w.settings->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(c.okButton->text(), QStringLiteral("Apply"));
    QCOMPARE(c.russian->text(), QString()); // present and empty
    QCOMPARE(c.defaultsGroup->title(), QStringLiteral("Defaults"));
    QCOMPARE(c.urlLabel->text(), QStringLiteral("Address:"));
    // Absent keys give the built-in texts, not the designed ones.
    QCOMPARE(c.languageGroup->title(), QStringLiteral("Язык:"));
    QCOMPARE(c.fileNameLabel->text(), QStringLiteral("Имя файла:"));
    QCOMPARE(c.cancelButton->text(), QStringLiteral("Отм&ена"));
    QCOMPARE(c.english->text(), QStringLiteral("&Английский"));
    QCOMPARE(c.messageGroup->title(), QStringLiteral("Язык сообщений об ошибках"));
    w.settings->reject();

    // The language English falls back on the built-in English texts.
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=English\r\n[English]\r\nOK=Apply\r\n"));
    Program english;
    QVERIFY(c.find(english.settings.get()));
    QVERIFY(english.open());
    QCOMPARE(c.okButton->text(), QStringLiteral("Apply"));
    QCOMPARE(c.languageGroup->title(), QStringLiteral("Language:"));
    QCOMPARE(c.cancelButton->text(), QStringLiteral("&Cancel"));
}

void SettingsDialogTest::anyChangeEnablesOk()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), kFullOptions));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"typed url", [&] { QTest::keyClicks(c.urlEdit, QStringLiteral("a")); }},
        {"typed caption", [&] { QTest::keyClicks(c.captionEdit, QStringLiteral("a")); }},
        {"typed file name", [&] { QTest::keyClicks(c.fileNameEdit, QStringLiteral("a")); }},
        {"typed language", [&] { QTest::keyClicks(c.languageBox->lineEdit(), QStringLiteral("x")); }},
        {"English clicked", [&] { QTest::mouseClick(c.english, Qt::LeftButton); }},
        {"C650 clicked", [&] { QTest::mouseClick(c.c650, Qt::LeftButton); }},
    };
    for (const auto &change : changes) {
        w.settings->close();
        QVERIFY(w.open());
        QVERIFY2(!c.okButton->isEnabled(), change.what);
        change.change();
        QVERIFY2(c.okButton->isEnabled(), change.what);
    }
}

void SettingsDialogTest::okAfterOnlyTheMessageLanguageRewritesTheKeys()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), kFullOptions));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    FIND(QLineEdit, mainUrl, w.main.get(), "EditURL");
    FIND(QRadioButton, mainC550, w.main.get(), "C550");
    mainUrl->setText(QStringLiteral("typed but not added"));
    QVERIFY(w.open());
    QTest::mouseClick(c.english, Qt::LeftButton);
    QTest::mouseClick(c.okButton, Qt::LeftButton);

    QByteArray expected = w1251Bytes(kFullOptions);
    expected.replace("EnError=0", "EnError=1");
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), expected);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(!w.settings->isVisible());
    QVERIFY(w.main->isEnabled());
    // The main window set itself up again.
    QVERIFY(w.main->settings().englishMessages);
    QCOMPARE(mainUrl->text(), QStringLiteral("http://x.example/"));
    QVERIFY(mainC550->isChecked());
}

void SettingsDialogTest::okStoresATypedLanguageName()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Russian\r\n[Russian]\r\n[English]\r\n"));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    QComboBox *box = c.languageBox;
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(QStringLiteral("Українська"));
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")),
             w1251Bytes("[Options]\r\nLanguage=Українська\r\nURL=http://\r\nCaption=\r\nFileName=\r\nEnError=0\r\n"
                        "PhoneType=1\r\nSourceEncoding=auto\r\nPhone=virtual\r\n[Russian]\r\n[English]\r\n"));
    QCOMPARE(w.main->settings().language, quorvit::w1251("Українська"));
    // A typed name is not added to the list.
    QCOMPARE(box->count(), 2);
}

void SettingsDialogTest::noLanguageKeyShowsAndStoresRussian()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nEnError=0\r\n"));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QCOMPARE(w.main->settings().language, std::string());
    QVERIFY(w.open());
    QCOMPARE(c.languageBox->currentText(), QStringLiteral("Russian"));
    QTest::mouseClick(c.english, Qt::LeftButton);
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QCOMPARE(w.main->settings().language, std::string("Russian"));
}

void SettingsDialogTest::noUrlKeyShowsAndKeepsTheBuiltInUrl()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nCaption=c\r\n"));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    FIND(QLineEdit, mainUrl, w.main.get(), "EditURL");
    FIND(QLineEdit, mainCaption, w.main.get(), "EditCaption");
    QCOMPARE(mainUrl->text(), QStringLiteral("http://"));
    // The dialog shows the URL in force, so an OK stores what was already used.
    QVERIFY(w.open());
    QCOMPARE(c.urlEdit->text(), QStringLiteral("http://"));
    QTest::keyClicks(c.captionEdit, QStringLiteral("d"));
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).contains("\r\nURL=http://\r\n"));
    QCOMPARE(mainUrl->text(), QStringLiteral("http://"));
    QCOMPARE(mainCaption->text(), QStringLiteral("cd"));
}

void SettingsDialogTest::unknownPhoneTypeChecksNoModelAndStaysUnwritten_data()
{
    QTest::addColumn<int>("phoneType");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
}

void SettingsDialogTest::unknownPhoneTypeChecksNoModelAndStaysUnwritten()
{
    QFETCH(int, phoneType);
    const QByteArray before = "[Options]\r\nPhoneType=" + QByteArray::number(phoneType) + "\r\n";
    QVERIFY(writeBytes(QStringLiteral("quorvit.ini"), before));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    QVERIFY(!c.c350->isChecked() && !c.c550->isChecked() && !c.c650->isChecked());
    QTest::keyClicks(c.fileNameEdit, QStringLiteral("x.txt"));
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")),
             before + "Language=Russian\r\nURL=http://\r\nCaption=\r\nFileName=x.txt\r\nEnError=0\r\n"
                      "SourceEncoding=auto\r\nPhone=virtual\r\n");

    // A model chosen afterwards is stored.
    QVERIFY(w.open());
    QTest::mouseClick(c.c550, Qt::LeftButton);
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).startsWith("[Options]\r\nPhoneType=2\r\n"));
}

void SettingsDialogTest::missingFileIsCreatedWithAllKeys()
{
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    // Both built-in languages are offered without a file.
    QCOMPARE(items(c.languageBox), (QStringList{QStringLiteral("Russian"), QStringLiteral("English")}));
    QCOMPARE(c.languageBox->currentText(), QStringLiteral("Russian"));
    QVERIFY(c.russian->isChecked());
    QVERIFY(c.c350->isChecked());
    QCOMPARE(c.urlEdit->text(), QStringLiteral("http://"));
    QTest::mouseClick(c.russian, Qt::LeftButton);
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")),
             QByteArray("[Options]\r\nLanguage=Russian\r\nURL=http://\r\nCaption=\r\nFileName=\r\nEnError=0\r\n"
                        "PhoneType=1\r\nSourceEncoding=auto\r\nPhone=virtual\r\n"));
}

void SettingsDialogTest::cancelStoresNothingAndTheNextShowingRefills_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void SettingsDialogTest::cancelStoresNothingAndTheNextShowingRefills()
{
    QFETCH(bool, byEscape);
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), kFullOptions));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    QTest::keyClicks(c.urlEdit, QStringLiteral("changed"));
    QTest::mouseClick(c.english, Qt::LeftButton);
    QTest::mouseClick(c.c350, Qt::LeftButton);
    if (byEscape)
        QTest::keyClick(c.urlEdit, Qt::Key_Escape);
    else
        QTest::mouseClick(c.cancelButton, Qt::LeftButton);
    QVERIFY(!w.settings->isVisible());
    QVERIFY(w.main->isEnabled());
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));
    QVERIFY(w.open());
    QCOMPARE(c.urlEdit->text(), QStringLiteral("http://x.example/"));
    QVERIFY(c.russian->isChecked());
    QVERIFY(c.c550->isChecked());
    QVERIFY(!c.okButton->isEnabled());
}

void SettingsDialogTest::enterStoresOnceSomethingChanged()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), kFullOptions));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    FIND(QLineEdit, mainUrl, w.main.get(), "EditURL");
    QVERIFY(w.open());
    QVERIFY(c.okButton->isDefault());
    QVERIFY(!c.cancelButton->isDefault());
    // Unchanged: OK is disabled, so Enter does nothing.
    QTest::keyClick(c.urlEdit, Qt::Key_Return);
    QVERIFY(w.settings->isVisible());
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));

    QTest::keyClicks(c.urlEdit, QStringLiteral("more"));
    QTest::keyClick(c.captionEdit, Qt::Key_Return);
    QVERIFY(!w.settings->isVisible());
    QVERIFY(w.main->isEnabled());
    QCOMPARE(mainUrl->text(), QStringLiteral("http://x.example/more"));
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).contains("URL=http://x.example/more\r\n"));
}

// The set-up that OK runs again empties the lists: rows left on screen would
// otherwise be generated into a list naming files that were never written.
void SettingsDialogTest::okClearsTheRowsWithTheCounts()
{
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    MainWindow *main = w.main.get();
    FIND(QLineEdit, fileName, main, "EditFileName");
    FIND(QPushButton, addFile, main, "AddFile");
    FIND(QPushButton, delFile, main, "DelFile");
    FIND(QPushButton, addUrl, main, "AddURL");
    FIND(QPushButton, delUrl, main, "DelURL");
    FIND(QPushButton, generate, main, "MakeFiles");
    FIND(QPlainTextEdit, fileList, main, "MemoFileName");
    FIND(QPlainTextEdit, urlList, main, "MemoURL");
    QVERIFY(writeBytes(QStringLiteral("a.txt"), "x"));
    fileName->setText(QStringLiteral("a.txt"));
    addFile->click();
    addUrl->click();
    QVERIFY(delFile->isEnabled() && delUrl->isEnabled());

    QVERIFY(w.open());
    QTest::keyClicks(c.captionEdit, QStringLiteral("new"));
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QVERIFY(!w.settings->isVisible());
    for (auto list : {EntryLists::List::Url, EntryLists::List::Caption, EntryLists::List::File}) {
        QCOMPARE(main->entries().count(list), 0);
        QVERIFY(main->entries().row(list, 0).empty());
    }
    QVERIFY(fileList->toPlainText().isEmpty());
    QVERIFY(urlList->toPlainText().isEmpty());
    QVERIFY(!delFile->isEnabled() && !delUrl->isEnabled());

    generate->click();
    QVERIFY(!QFile::exists(QStringLiteral("upload/c350.lst")));
    QVERIFY(QDir(QStringLiteral("upload")).isEmpty());
}

// After Generate every entry control is locked; OK empties the lists, and
// locked controls over empty lists would leave nothing to do but restart: the
// fields and their buttons come back together, as after Reset.
void SettingsDialogTest::okAfterGenerateUnlocksEveryEntryControl()
{
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    MainWindow *main = w.main.get();
    FIND(QLineEdit, fileName, main, "EditFileName");
    FIND(QLineEdit, urlEdit, main, "EditURL");
    FIND(QPushButton, addFile, main, "AddFile");
    FIND(QPushButton, addUrl, main, "AddURL");
    FIND(QPushButton, addCaption, main, "AddCaption");
    FIND(QPushButton, delFile, main, "DelFile");
    FIND(QPushButton, browse, main, "Browse");
    FIND(QPushButton, generate, main, "MakeFiles");
    FIND(QCheckBox, textToHtml, main, "TextToHtml");
    FIND(QPushButton, resetButton, main, "ResetAll");
    QVERIFY(writeBytes(QStringLiteral("a.txt"), "x"));
    fileName->setText(QStringLiteral("a.txt"));
    addFile->click();
    generate->click();
    QVERIFY(main->generated());
    QVERIFY(!addFile->isEnabled() && !fileName->isEnabled() && !delFile->isEnabled());

    QVERIFY(w.open());
    QTest::keyClicks(c.captionEdit, QStringLiteral("new"));
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QVERIFY(!w.settings->isVisible());
    QVERIFY(!main->generated());
    for (QWidget *open :
         std::initializer_list<QWidget *>{fileName, urlEdit, addFile, addUrl, addCaption, browse, generate, textToHtml})
        QVERIFY2(open->isEnabled(), qPrintable(open->objectName()));
    QVERIFY(!delFile->isEnabled()); // the lists are empty
    QVERIFY(!resetButton->isEnabled());
    fileName->setText(QStringLiteral("a.txt"));
    addFile->click();
    QCOMPARE(main->entries().count(EntryLists::List::File), 1);
    QVERIFY(delFile->isEnabled());
}

// Every caption follows the language chosen, also back to the built-in Russian
// one, and also in the dialogs opened afterwards.
void SettingsDialogTest::switchingLanguageChangesEveryCaptionAtOnce()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=English\r\n"
                                                      "[Russian]\r\n"
                                                      "[English]\r\nGenerate=Generate\r\nAddURL=Add URL\r\n"
                                                      "MenuFile=&File\r\nMenuAbout=&About...\r\nMask=Mask:\r\n"
                                                      "Fill=Fill\r\nSplit=Split\r\nOK=OK\r\n"
                                                      "MenuNextSet=&Next set\r\nPreview=Preview\r\n"
                                                      "ByChapter=By chapter\r\nEncoding=Encoding:\r\n"
                                                      "PhoneVirtual=Virtual\r\n"));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    MainWindow *main = w.main.get();
    FIND(QPushButton, generate, main, "MakeFiles");
    FIND(QPushButton, addUrl, main, "AddURL");
    FIND(QMenu, fileMenu, main, "A1");
    FIND(QAction, aboutItem, main, "About");
    FIND(QPushButton, autoUrl, main, "AutoURL");
    FIND(QLabel, maskLabel, w.urlAutofill.get(), "Label1");
    FIND(QPushButton, fill, w.urlAutofill.get(), "Fill");
    FIND(QPushButton, split, w.split.get(), "SplitFile");
    // The controls of the next set, the preview, the book split, the source
    // encoding and the phone library follow the switch too.
    FIND(QAction, nextSetItem, main, "NextSet");
    FIND(QPushButton, preview, main, "Preview");
    FIND(QCheckBox, byChapter, w.split.get(), "ByChapter");
    FIND(QGroupBox, encodingGroup, w.settings.get(), "GroupBox4");
    FIND(QRadioButton, virtualPhone, w.settings.get(), "PhoneVirtual");
    QCOMPARE(generate->text(), QStringLiteral("Generate"));
    QCOMPARE(aboutItem->text(), QStringLiteral("&About..."));

    const auto choose = [&](const QString &language) {
        QVERIFY(w.open());
        c.languageBox->setCurrentIndex(c.languageBox->findText(language));
        QTest::mouseClick(c.okButton, Qt::LeftButton);
        QVERIFY(!w.settings->isVisible());
    };
    const struct {
        QString language, generate, addUrl, fileMenu, about, mask, fill, split;
        QString nextSet, preview, byChapter, encoding, virtualPhone;
    } steps[] = {
        {QStringLiteral("Russian"), QStringLiteral("&Сгенерировать"), QStringLiteral("&Добавить URL"),
         QStringLiteral("&Файл"), QStringLiteral("&О программе..."), QStringLiteral("Маска автозаполнения:"),
         QStringLiteral("&Заполнить"), QStringLiteral("&Разрезать"), QStringLiteral("&Следующий набор"),
         QStringLiteral("Прос&мотр"), QStringLiteral("По &главам"), QStringLiteral("Кодировка текстов:"),
         QStringLiteral("&Виртуальный")},
        {QStringLiteral("English"), QStringLiteral("Generate"), QStringLiteral("Add URL"), QStringLiteral("&File"),
         QStringLiteral("&About..."), QStringLiteral("Mask:"), QStringLiteral("Fill"), QStringLiteral("Split"),
         QStringLiteral("&Next set"), QStringLiteral("Preview"), QStringLiteral("By chapter"),
         QStringLiteral("Encoding:"), QStringLiteral("Virtual")},
    };
    for (const auto &step : steps) {
        choose(step.language);
        QCOMPARE(generate->text(), step.generate);
        QCOMPARE(addUrl->text(), step.addUrl);
        QCOMPARE(fileMenu->title(), step.fileMenu);
        QCOMPARE(aboutItem->text(), step.about);
        autoUrl->click();
        QCOMPARE(maskLabel->text(), step.mask);
        QCOMPARE(fill->text(), step.fill);
        w.urlAutofill->reject();
        w.split->showOverOwner();
        QCOMPARE(split->text(), step.split);
        QCOMPARE(byChapter->text(), step.byChapter);
        w.split->reject();
        QCOMPARE(nextSetItem->text(), step.nextSet);
        QCOMPARE(preview->text(), step.preview);
        QVERIFY(w.open());
        QCOMPARE(encodingGroup->title(), step.encoding);
        QCOMPARE(virtualPhone->text(), step.virtualPhone);
        w.settings->reject();
    }
}

void SettingsDialogTest::closeBoxStoresNothing()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), kFullOptions));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    QTest::keyClicks(c.captionEdit, QStringLiteral("changed"));
    QVERIFY(!w.main->isEnabled());
    w.settings->close();
    QVERIFY(w.main->isEnabled());
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));
}

void SettingsDialogTest::failedWriteKeepsTheDialogOpen()
{
    // A directory in the place of the settings file: every write fails.
    QVERIFY(QDir().mkdir(QStringLiteral("quorvit.ini")));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    FIND(QLineEdit, mainUrl, w.main.get(), "EditURL");
    mainUrl->setText(QStringLiteral("typed"));
    QVERIFY(w.open());
    QTest::mouseClick(c.english, Qt::LeftButton);
    QTest::mouseClick(c.okButton, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.title, QStringLiteral("Quorvit"));
    QCOMPARE(box.text, QStringLiteral("Unable to write to ./quorvit.ini."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned);
    QVERIFY(w.settings->isVisible());
    QVERIFY(c.okButton->isEnabled());
    QVERIFY(!w.main->isEnabled());
    // The main window did not set itself up again.
    QCOMPARE(mainUrl->text(), QStringLiteral("typed"));
    QVERIFY(!w.main->settings().englishMessages);
    QVERIFY(QFileInfo(QStringLiteral("quorvit.ini")).isDir());
}

void SettingsDialogTest::failedSetUpAfterStoringKeepsTheDialogOpen()
{
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    // A file in the place of upload/: the set-up after the store fails.
    QVERIFY(QDir(QStringLiteral("upload")).removeRecursively());
    QVERIFY(writeBytes(QStringLiteral("upload"), QByteArray("in the way")));
    QVERIFY(w.open());
    QTest::mouseClick(c.english, Qt::LeftButton);
    QTest::mouseClick(c.okButton, Qt::LeftButton);

    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")).contains("EnError=1"), true);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Quorvit"));
    QVERIFY(w.settings->isVisible());
    QVERIFY(!w.main->isEnabled());
    w.settings->close();
    QVERIFY(w.main->isEnabled());
}

void SettingsDialogTest::textOutsideWindows1251IsRefused()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), kFullOptions));
    Program w;
    Controls c;
    QVERIFY(c.find(w.settings.get()));
    QVERIFY(w.open());
    c.captionEdit->setText(QStringLiteral("Глава ✓"));
    QTest::mouseClick(c.okButton, Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Quorvit"));
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("U+2713")),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("Windows-1251")));
    QCOMPARE(readBytes(QStringLiteral("quorvit.ini")), w1251Bytes(kFullOptions));
    QVERIFY(w.settings->isVisible());
    QVERIFY(c.okButton->isEnabled());
}

void SettingsDialogTest::storesPhoneAndEncodingAndKeepsATypedLibrary()
{
    QVERIFY(writeBytes(QStringLiteral("quorvit.ini"), "[Options]\r\nPhone=/opt/p2k/libmine.so\r\n"));
    Program w;
    FIND(QComboBox, encoding, w.settings.get(), "SourceEncoding");
    FIND(QRadioButton, virtualPhone, w.settings.get(), "PhoneVirtual");
    FIND(QRadioButton, usbPhone, w.settings.get(), "PhoneUsb");
    FIND(QPushButton, ok, w.settings.get(), "OKBtn");
    QVERIFY(w.open());
    QCOMPARE(encoding->currentText(), QStringLiteral("auto"));
    QCOMPARE(usbPhone->text(), QStringLiteral("&USB-кабель"));
    // A library typed into the file is neither choice and survives an OK.
    QVERIFY(!virtualPhone->isChecked() && !usbPhone->isChecked());
    encoding->setCurrentText(QStringLiteral("koi8-r"));
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).contains("\r\nSourceEncoding=koi8-r\r\n"));
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).contains("\r\nPhone=/opt/p2k/libmine.so\r\n"));
    QCOMPARE(w.main->settings().sourceEncoding, quorvit::text::SourceEncoding::Koi8R);

    QVERIFY(w.open());
    QTest::mouseClick(usbPhone, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(readBytes(QStringLiteral("quorvit.ini")).contains("\r\nPhone=usb\r\n"));
    QCOMPARE(w.main->settings().phone, std::string("usb"));
    QVERIFY(w.open());
    QVERIFY(usbPhone->isChecked() && !virtualPhone->isChecked());
}

QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
