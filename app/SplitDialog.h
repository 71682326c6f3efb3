#pragma once

#include "SecondaryDialog.h"
#include "settings/CaptionTables.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

#include <string>
#include <vector>

namespace quorvit {
class EntryLists;
class Reporter;
} // namespace quorvit

namespace quorvit::settings {
struct InterfaceTexts;
struct Settings;
} // namespace quorvit::settings

namespace quorvit::gui {

// The split dialog: cuts a text file into numbered HTML part files and enters
// the first ten into the file list.
class SplitDialog : public SecondaryDialog {
    Q_OBJECT
  public:
    // reporter: the main window's, for console and status lines.
    // startDirectory: where the program keeps its files; the file dialog may
    // leave the working directory elsewhere.
    SplitDialog(QWidget *owner, EntryLists &lists, const settings::Settings &settings,
                const settings::InterfaceTexts &texts, Reporter &reporter, const QString &startDirectory);

    // The file field, set from the main window's file field before showing.
    void setFileName(const QString &fileName);

  public slots:
    void showPartSize();
    void browse();
    void split();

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

  private:
    void applyCaptionTexts(const std::vector<settings::CaptionText> &captions);

    EntryLists &m_lists;
    const settings::Settings &m_settings;
    const settings::InterfaceTexts &m_texts;
    Reporter &m_reporter;
    const QString &m_startDirectory;

    QLabel *m_fileLabel = nullptr;
    QLineEdit *m_fileNameEdit = nullptr;
    QPushButton *m_browseButton = nullptr;
    QSlider *m_partSizeSlider = nullptr;
    QLabel *m_partSizeLabel = nullptr;
    QCheckBox *m_byChapterBox = nullptr;
    QPushButton *m_splitButton = nullptr;
    QPushButton *m_nextSetButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    // Words around the part size in the part size label (Windows-1251), read
    // at every showing.
    std::string m_partSizeStart;
    std::string m_partSizeEnd;
};

} // namespace quorvit::gui
