// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "CursorBlinkTimeout.h"
#include "Workbench.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <array>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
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

namespace quorvit::gui {

class AboutDialog;
class AutofillDialog;
class FileDrops;
class QtReporter;
class SettingsDialog;
class SplitDialog;
class GenerationController;
class UploadController;

// The main window: the three entry lists, the commands, the console and the
// menus. It shows the workbench's state and hands what the user does to it;
// the rules are the workbench's. Its controls keep the object names the
// program was designed with (EditURL, MemoURL, Timer1, ...), so that
// automation finds them.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // library: the phone access library; nullptr when none could be loaded.
    // libraryProblem: why no library could be loaded (UTF-8); the console
    // says it once.
    explicit MainWindow(phone::PhoneLibrary *library, std::string libraryProblem = {});
    ~MainWindow() override;

    // The secondary windows, made after the main window on its workbench.
    // The main window opens them.
    void setDialogs(AboutDialog *about, AutofillDialog *urlAutofill, AutofillDialog *captionAutofill,
                    SplitDialog *split, SettingsDialog *settings);

    // The set-up sequence; it runs again when the settings were saved. False
    // when a work folder could not be made (the error box has been shown).
    bool setUp();

    Workbench &workbench() { return *m_bench; }
    const EntryLists &entries() const { return m_bench->lists(); }
    const settings::Settings &settings() const { return m_bench->settings(); }
    const settings::InterfaceTexts &texts() const { return m_bench->texts(); }
    Reporter &reporter();
    // The working directory captured by the set-up; file dialogs return to it.
    QString startDirectory() const;

    // Files handed over by the desktop ("Open with", a later start): added as
    // Browse adds them, and the window comes to the front. False, adding
    // nothing, while Browse is locked or a dialog is open.
    bool openFiles(const QStringList &files);

    bool consoleOpen() const { return m_consoleOpen; }
    // While an upload runs on its own thread.
    bool isUploading() const;
    bool isGenerating() const;
    // From the first entry of a generation run until Reset.
    bool generated() const { return m_bench->locked(); }

  public slots:
    // Entry lists and generation.
    void addUrl();
    void addCaption();
    void addFile();
    void removeUrl();
    void removeCaption();
    void removeFile();
    void browse();
    // A picture of the page Generate makes of the file row under the cursor,
    // else of the last file entry.
    void openPreview();
    void resetAll();
    void generate();
    // Phone link. The upload runs on a thread of its own, its progress on
    // the progress bar; Cancel stops it before its next file.
    void upload();
    void cancelUpload();
    void deleteFromPhone();
    void pollPhone();
    // Frame and console. The console's timer (10 ms) runs only while it
    // slides, so that an idle window wakes only for the phone.
    void slideConsole();
    void toggleConsole();
    void openManual();
    // Secondary windows.
    void openSettings();
    void openAbout();
    void openUrlAutofill();
    void openCaptionAutofill();
    // From the file field, or (the menu) with the dialog's last file name.
    void openSplitForFileField();
    void openSplit();
    // The next or previous ten parts of the book split or read last.
    void nextSet();
    void previousSet();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    // Building the window.
    void createEntryControls(QWidget *area);
    void createCommandControls(QWidget *area);
    void createStatusLinesAndConsole(QWidget *area);
    void layOutControls(QWidget *area);
    void connectControls();
    void createMenus();
    void createTimers();
    void fitClientArea();
    // The desktop's ways in: standard keys, names for screen readers, a tab
    // order from top left to bottom right, dropped files.
    void setUpDesktopAccess();

    // Set-up steps.
    void showSettings();
    void applyInterfaceTexts();
    void followInterfaceLanguage();

    // The workbench's state on the controls.
    void showState();
    void showEntries();
    void addTextRow(EntryLists::List list, QLineEdit *edit);
    bool addOnEnter(QObject *watched, const QKeyEvent *key);
    // Files picked by Browse or dropped: the first goes into the file field,
    // all into the file list.
    void addChosenFiles(const QStringList &chosen);
    bool showFileRowTip(QObject *watched, QEvent *event);
    void turnSet(reading::Direction direction);
    // Asks before a step uploads; false when the user said No.
    bool confirmTurn(reading::Direction direction);
    void keepStepCaptions();
    void applySavedSettings();
    bool dialogOpen() const;

    std::unique_ptr<QtReporter> m_reporter;
    std::unique_ptr<Workbench> m_bench;
    bool m_consoleOpen = false;
    // The file row last clicked; -1 for none.
    int m_clickedFileRow = -1;
    // The rows each list shows, so that a change elsewhere leaves them be.
    std::array<QStringList, 3> m_shownRows;
    QTranslator m_qtTranslator; // Qt's own Russian texts
    CursorBlinkTimeout m_cursorBlink{std::chrono::seconds(10), this};

    // The secondary windows; owned elsewhere.
    AboutDialog *m_about = nullptr;
    AutofillDialog *m_urlAutofill = nullptr;
    AutofillDialog *m_captionAutofill = nullptr;
    SplitDialog *m_split = nullptr;
    SettingsDialog *m_settingsDialog = nullptr;

    // Entry controls, one column for each list.
    QLabel *m_urlLabel = nullptr, *m_captionLabel = nullptr, *m_fileLabel = nullptr;
    QLineEdit *m_urlEdit = nullptr, *m_captionEdit = nullptr, *m_fileNameEdit = nullptr;
    QPushButton *m_addUrlButton = nullptr, *m_addCaptionButton = nullptr, *m_addFileButton = nullptr;
    QPushButton *m_removeUrlButton = nullptr, *m_removeCaptionButton = nullptr, *m_removeFileButton = nullptr;
    QPushButton *m_urlAutofillButton = nullptr, *m_captionAutofillButton = nullptr, *m_splitButton = nullptr;
    QPlainTextEdit *m_urlList = nullptr, *m_captionList = nullptr, *m_fileList = nullptr;
    QPushButton *m_resetButton = nullptr, *m_browseButton = nullptr, *m_previewButton = nullptr;
    // Commands.
    QCheckBox *m_textToHtmlBox = nullptr;
    QFrame *m_modelPanel = nullptr;
    QRadioButton *m_c350Button = nullptr, *m_c550Button = nullptr, *m_c650Button = nullptr;
    QPushButton *m_generateButton = nullptr, *m_uploadButton = nullptr, *m_deleteButton = nullptr;
    QPushButton *m_cancelUploadButton = nullptr;
    QProgressBar *m_progressBar = nullptr;
    // Status lines, console, timers.
    QStatusBar *m_statusBar = nullptr, *m_phoneStatusBar = nullptr;
    QPlainTextEdit *m_console = nullptr;
    QTimer *m_phoneTimer = nullptr, *m_consoleTimer = nullptr;
    // Menus.
    QMenu *m_fileMenu = nullptr, *m_phoneMenu = nullptr, *m_helpMenu = nullptr;
    QAction *m_splitAction = nullptr, *m_consoleAction = nullptr, *m_settingsAction = nullptr;
    QAction *m_exitAction = nullptr, *m_phoneDeleteAction = nullptr, *m_phoneUploadAction = nullptr;
    QAction *m_manualAction = nullptr, *m_aboutAction = nullptr;
    QAction *m_nextSetAction = nullptr, *m_previousSetAction = nullptr, *m_newSetAction = nullptr;
    // The next and previous set items' captions, without where they go.
    std::array<QString, 2> m_stepCaptions;

    FileDrops *m_drops = nullptr;
    // Last, so that it goes first: a running upload ends before the controls go.
    std::unique_ptr<UploadController> m_upload;
    std::unique_ptr<GenerationController> m_generation;
};

} // namespace quorvit::gui
