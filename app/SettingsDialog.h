// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "SecondaryDialog.h"

#include <QSize>

#include <string>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorvit {
class Workbench;
}

namespace quorvit::gui {

// The settings dialog, the only writer of the settings file. It edits eight
// keys of Options; every showing fills it from the file again.
class SettingsDialog : public SecondaryDialog {
    Q_OBJECT
  public:
    // bench: the main window's, for the language of captions and messages,
    // and whether the settings may be applied now.
    SettingsDialog(QWidget *owner, Workbench &bench);

  public slots:
    void enableOk();
    // OK: stores the eight keys and emits settingsSaved().
    void store();
    // Cancel, Escape and the close box: nothing is stored.
    void reject() override;

  signals:
    // The keys are stored. The window that applies them closes the dialog
    // once they took effect; until then it stays open.
    void settingsSaved();

  protected:
    void refresh() override;

  private:
    void buildControls();
    // Fields named by their labels for screen readers (and their captions'
    // '&' made mnemonics); the language field by its group's title.
    void nameFieldsByTheirLabels();

    Workbench &m_bench;

    QComboBox *m_languageBox = nullptr;
    QRadioButton *m_russianButton = nullptr;
    QRadioButton *m_englishButton = nullptr;
    QLineEdit *m_urlEdit = nullptr;
    QLineEdit *m_captionEdit = nullptr;
    QLineEdit *m_fileNameEdit = nullptr;
    QRadioButton *m_c350Button = nullptr;
    QRadioButton *m_c550Button = nullptr;
    QRadioButton *m_c650Button = nullptr;
    QButtonGroup *m_models = nullptr;
    QComboBox *m_encodingBox = nullptr;
    QRadioButton *m_virtualPhoneButton = nullptr;
    QRadioButton *m_usbPhoneButton = nullptr;
    // Phone as read: a library path typed into the file checks neither
    // button and is stored again unless one is clicked.
    std::string m_storedPhone;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QSize m_designedSize;
};

} // namespace quorvit::gui
