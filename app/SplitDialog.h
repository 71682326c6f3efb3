// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "SecondaryDialog.h"
#include "settings/CaptionTables.h"
#include "splitting/Split.h"

#include <QString>

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QThread;

#include <atomic>
#include <string>
#include <vector>

namespace quorvit {
class Workbench;
}

namespace quorvit::gui {

// The split dialog: cuts a text file into numbered HTML part files and enters
// the first ten into the file list.
class SplitDialog : public SecondaryDialog {
    Q_OBJECT
  public:
    // bench: the main window's; the split asks it, enters its parts there
    // and reports through it.
    SplitDialog(QWidget *owner, Workbench &bench);
    // A split still running is stopped after its part, and waited for.
    ~SplitDialog() override;

    // The file field, set from the main window's file field before showing.
    void setFileName(const QString &fileName);

    // True while a split runs on its own thread.
    bool isSplitting() const { return m_worker != nullptr; }

  public slots:
    void showPartSize();
    void browse();
    // Starts the split off the window's thread; the dialog shows its progress
    // and offers Cancel until it ends.
    void split();
    // Cancel, Escape and the close box: while a split runs they stop it after
    // the part it is writing and keep the dialog open; otherwise they close it.
    void reject() override;

  signals:
    // Part files were entered into the file list.
    void partsEntered();
    // The whole file was split; the dialog closes next.
    void fileSplit();
    // Next set was pressed; the dialog has closed.
    void nextSetRequested();

  protected:
    void refresh() override;
    QWidget *initialFocus() const override;
    // A file dropped on the dialog or its file field becomes the file to split.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void applyCaptionTexts(const std::vector<settings::CaptionText> &captions);
    void createSplitProgress();
    void showProgress(const splitting::SplitProgress &progress);
    void finishSplit(const splitting::SplitResult &result);
    void setRunning(bool running);
    void takeFileDrop(QDropEvent *event);
    // Next set is usable while the workbench would take it.
    void showNextSet();

    Workbench &m_bench;
    int m_benchListener = -1;

    QLabel *m_fileLabel = nullptr;
    QLineEdit *m_fileNameEdit = nullptr;
    QPushButton *m_browseButton = nullptr;
    QSlider *m_partSizeSlider = nullptr;
    QLabel *m_partSizeLabel = nullptr;
    QCheckBox *m_byChapterBox = nullptr;
    QPushButton *m_splitButton = nullptr;
    QFrame *m_nextSetLine = nullptr;
    QPushButton *m_nextSetButton = nullptr;
    QString m_nextSetCaption; // the language section's, without the book
    // While a split runs: its progress in place of the size label, Cancel in
    // place of the split button.
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QThread *m_worker = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_progressPending{false}; // one progress event in flight at a time
    std::atomic<bool> m_closing{false};         // the dialog goes: the split's calls are dropped
    // Words around the part size in the part size label (Windows-1251), read
    // at every showing.
    std::string m_partSizeStart;
    std::string m_partSizeEnd;
};

} // namespace quorvit::gui
