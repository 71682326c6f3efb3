// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "SecondaryDialog.h"
#include "entries/EntryLists.h"
#include "settings/CaptionTables.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvit {
class Workbench;
}

namespace quorvit::gui {

// An autofill dialog: fills a run of rows of one entry list from a mask and a
// running number. One class serves the URL list (object name "TForm3") and the
// caption list ("TForm4").
class AutofillDialog : public SecondaryDialog {
    Q_OBJECT
  public:
    // target: EntryLists::List::Url or EntryLists::List::Caption. bench: the
    // main window's, which fills the rows and gives the languages.
    AutofillDialog(QWidget *owner, Workbench &bench, EntryLists::List target);

    EntryLists::List target() const { return m_target; }
    // The mask field, set from the main window's entry field before showing.
    void setMask(const QString &mask);

  public slots:
    void fill();

  signals:
    // Rows of the target list were written and its count changed.
    void rowsFilled();

  protected:
    void refresh() override;
    QWidget *initialFocus() const override;

  private:
    settings::CaptionWindow captionWindow() const;
    void layOutFields();

    Workbench &m_bench;
    EntryLists::List m_target;

    QLabel *m_maskLabel = nullptr;
    QLineEdit *m_maskEdit = nullptr;
    QLabel *m_firstNumberLabel = nullptr;
    QSpinBox *m_firstNumberBox = nullptr;
    QLabel *m_rowCountLabel = nullptr;
    QSpinBox *m_rowCountBox = nullptr;
    QPushButton *m_fillButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace quorvit::gui
