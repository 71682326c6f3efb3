#pragma once

#include "CursorBlinkTimeout.h"
#include "PhoneModel.h"
#include "entries/EntryLists.h"
#include "entries/EntryRules.h"
#include "phone/PhoneLink.h"
#include "reading/BookReading.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QThread;
class QTimer;

namespace quorvit {
class Reporter;
}

namespace quorvit::gui {

class AboutDialog;
class AutofillDialog;
class QtReporter;
class SecondaryDialog;
class SettingsDialog;
class SplitDialog;

// The main window: the three entry lists, the generation run, the phone link,
// the console and the menus. Its controls keep the object names the program
// was designed with (EditURL, MemoURL, Timer1, ...), so that automation finds
// them.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // library: the phone access library; nullptr when none could be loaded.
    // libraryProblem: why no library could be loaded (UTF-8); the console
    // says it once.
    explicit MainWindow(phone::PhoneLibrary *library, std::string libraryProblem = {});
    ~MainWindow() override;

    // The secondary windows, made after the main window from what it shares
    // with them. The main window opens them and follows their signals.
    void setDialogs(AboutDialog *about, AutofillDialog *urlAutofill, AutofillDialog *captionAutofill,
                    SplitDialog *split, SettingsDialog *settings);

    // The set-up sequence; it runs again when the settings were saved. False
    // when a work folder could not be made (the error box has been shown).
    bool setUp();

    // What the secondary windows work on.
    EntryLists &entries() { return m_lists; }
    const settings::Settings &settings() const { return m_settings; }
    const settings::InterfaceTexts &texts() const { return m_texts; }
    Reporter &reporter();
    // The working directory captured by the set-up; file dialogs return to it.
    const QString &startDirectory() const { return m_startDirectory; }

    // Files handed over by the desktop ("Open with", a later start): added as
    // Browse adds them, and the window comes to the front. False, adding
    // nothing, while Browse is locked or a dialog is open.
    bool openFiles(const QStringList &files);

    bool consoleOpen() const { return m_consoleOpen; }
    // While an upload runs on its own thread.
    bool isUploading() const { return m_uploadWorker != nullptr; }
    // From the first entry of a generation run until Reset.
    bool generated() const { return m_generated; }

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
    // Files dropped on the window, its fields or its lists are added as
    // Browse adds them.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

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
    void applySettings();
    void applyInterfaceTexts();
    void followInterfaceLanguage();

    // Entry lists.
    void showEntries();
    void updateListButtons(EntryLists::List list);
    void reportOutcome(entries::Outcome outcome);
    void addTextRow(EntryLists::List list, QLineEdit *edit);
    void removeRow(EntryLists::List list);
    bool addOnEnter(QObject *watched, const QKeyEvent *key);
    // How each source will be read, on the status line and console.
    void tellEncoding(const std::string &fileName);
    // Files picked by Browse or dropped: the first goes into the file field,
    // all into the file list.
    void addChosenFiles(const QStringList &chosen);
    // Drags and drops of files, and the file rows' tooltips; true when the
    // event was taken.
    bool takeDesktopEvent(QObject *watched, QEvent *event);
    bool takeFileDrop(QEvent *event);
    // The upload's own thread. startUpload calls then(uploaded) on this
    // thread once the upload has ended; false when none could start.
    bool startUpload(std::function<void(bool uploaded)> then);
    // The upload's own thread.
    void createUploadCancel();
    void setUploading(bool uploading);
    void showUploadProgress(const phone::UploadProgress &progress);
    // The window goes: a running upload is stopped before its next file.
    void stopUploadWorker();

    // Generation and the splitting dialog's outcome.
    void lockEntryControls();
    void setEntryControlsEnabled(bool enabled);
    void reportFileSplit();
    void turnSet(reading::Direction direction);
    // Next and Previous set follow the current book's position.
    void updateBookActions();

    void applySavedSettings();
    bool dialogOpen() const;
    void reportText(const std::string &text);
    PhoneModel selectedModel() const;
    MessageLanguage messageLanguage() const { return m_settings.messageLanguage(); }

    // State.
    phone::PhoneLink m_phone;
    EntryLists m_lists;
    settings::Settings m_settings;
    settings::InterfaceTexts m_texts;
    QString m_startDirectory;
    bool m_consoleOpen = false;
    bool m_generated = false;
    // The file row last clicked; -1 for none.
    int m_clickedFileRow = -1;
    std::unique_ptr<QtReporter> m_reporter;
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
    QAction *m_nextSetAction = nullptr, *m_previousSetAction = nullptr;
    // The upload's thread, while one runs.
    QThread *m_uploadWorker = nullptr;
    QPushButton *m_cancelUploadButton = nullptr;
    std::atomic<bool> m_uploadCancel{false};
    std::atomic<bool> m_closing{false}; // the window goes: the upload's calls are dropped
    int m_progressBeforeUpload = 0;
    std::array<bool, 3> m_enabledBeforeUpload{}; // Generate, Upload, Delete
};

} // namespace quorvit::gui
