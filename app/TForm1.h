#pragma once

#include "PhoneModel.h"
#include "entries/EntryLists.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;

namespace quorvit {
class PhoneLibrary;
class Reporter;
} // namespace quorvit

class TForm2;
class TForm3;
class TForm5;
class TForm6;
using TForm4 = TForm3;

// The main window. Every named control is a public member of that name and has
// it as its Qt object name.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // phone: the phone access library; nullptr when none could be loaded.
    // libraryProblem: why no library could be loaded (UTF-8); the console
    // says it once.
    explicit TForm1(quorvit::PhoneLibrary *phone, QWidget *parent = nullptr, std::string libraryProblem = {});
    ~TForm1() override;

    // The secondary windows, created after the main window.
    void setDialogs(TForm2 *about, TForm3 *autoUrl, TForm4 *autoCaption, TForm5 *split, TForm6 *options);

    // Set-up sequence; the settings dialog's OK runs it again. False when a
    // work directory could not be made (the error box has been shown).
    bool MainWindowSetUp();

    // The entry lists; after changing rows or counts call showEntries().
    quorvit::EntryLists &entries();
    void showEntries();

    const quorvit::Settings &settings() const;
    const quorvit::InterfaceTexts &texts() const;
    // To report a text: status line, then console line (Windows-1251).
    void reportText(const std::string &text);
    // The reporter through which core code speaks to this window.
    quorvit::Reporter &reporter();

    // The working directory captured by the set-up; file dialogs return to it.
    QString startDirectory() const;
    bool consoleOpen() const;
    // Generated state: from the first entry of a generation run until Reset.
    bool generated() const;

public slots:
    // Generation and entry lists.
    void MakeFilesClick();
    void AddURLClick();
    void AddCaptionClick();
    void AddFileClick();
    void DelURLClick();
    void DelCaptionClick();
    void DelFileClick();
    void BrowseClick();
    void ResetAllClick();
    // Enter in an entry field adds its text; other keys go to the field.
    void EditURLKeyDown(QKeyEvent *event);
    void EditCaptionKeyDown(QKeyEvent *event);
    void EditFileNameKeyDown(QKeyEvent *event);
    // Phone link.
    void UploadClick();
    void DeleteClick();
    void Timer1Timer();
    // Frame, menus, console.
    void Timer2Timer();
    void ConsClick();
    void OptionsClick();
    void AboutClick();
    void ExitClick();
    void ManualClick();
    // Secondary windows.
    void AutoURLClick();
    void AutoCaptionClick();
    void SplitFileClick();
    void SplitClick();

public:
    // Controls.
    QPlainTextEdit *Console = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit *EditURL = nullptr, *EditCaption = nullptr, *EditFileName = nullptr;
    QPushButton *ResetAll = nullptr, *Browse = nullptr;
    QPushButton *AddURL = nullptr, *AddCaption = nullptr, *AddFile = nullptr;
    QPushButton *DelURL = nullptr, *DelCaption = nullptr, *DelFile = nullptr;
    QPushButton *AutoURL = nullptr, *AutoCaption = nullptr, *SplitFile = nullptr;
    QPlainTextEdit *MemoURL = nullptr, *MemoCaption = nullptr, *MemoFileName = nullptr;
    QCheckBox *TextToHtml = nullptr;
    QPushButton *Upload = nullptr, *MakeFiles = nullptr, *Delete = nullptr;
    QRadioButton *C350 = nullptr, *C550 = nullptr, *c650 = nullptr;
    QProgressBar *Progress = nullptr;
    QStatusBar *StatusBar1 = nullptr, *StatusBar2 = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;
    // Menus and items.
    QMenu *A1 = nullptr, *PhoneMenu = nullptr, *N2 = nullptr;
    QAction *Split = nullptr, *Cons = nullptr, *Options = nullptr, *Exit = nullptr;
    QAction *PhoneDelete = nullptr, *PhoneUpload = nullptr, *Manual = nullptr, *About = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void applyBuiltInCaptions();
    void applyCaption(const std::string &objectName, const QString &caption);
    bool makeWorkDirectories();
    void applySettings();
    void applyInterfaceTexts();
    void addTextRow(quorvit::EntryLists::List list, QLineEdit *edit);
    void removeRow(quorvit::EntryLists::List list);
    void updateListButtons(quorvit::EntryLists::List list);
    void reportOutcome(int outcome);
    void lockEntryControls();
    bool returnToStartDirectory();
    void openSecondary(QWidget *window, QWidget *focus);
    quorvit::PhoneModel selectedModel() const;
    quorvit::MessageLanguage messageLanguage() const;

    struct Private;
    std::unique_ptr<Private> d;
};
