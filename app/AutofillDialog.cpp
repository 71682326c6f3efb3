// SPDX-License-Identifier: GPL-2.0-or-later
#include "AutofillDialog.h"

#include "MessageBox.h"
#include "QtText.h"
#include "WindowCaptions.h"
#include "Workbench.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <climits>

namespace quorvit::gui {

namespace {

constexpr int kRowHeight = 23;
constexpr int kRowStep = 27;

} // namespace

AutofillDialog::AutofillDialog(QWidget *owner, Workbench &bench, EntryLists::List target)
    : SecondaryDialog(owner, target == EntryLists::List::Url ? QStringLiteral("TForm3") : QStringLiteral("TForm4"), 329,
                      114),
      m_bench(bench), m_target(target)
{
    m_maskLabel = named(new QLabel(this), "Label1");
    m_maskEdit = named(new QLineEdit(this), "Edit1");
    m_firstNumberLabel = named(new QLabel(this), "Label3");
    m_firstNumberBox = named(new QSpinBox(this), "SpinEdit2");
    m_firstNumberBox->setRange(INT_MIN, INT_MAX);
    m_firstNumberBox->setValue(1);
    // Text that is no number ("", "-") reads as 0, the nearest value to none.
    m_firstNumberBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_rowCountLabel = named(new QLabel(this), "Label2");
    m_rowCountBox = named(new QSpinBox(this), "SpinEdit1");
    m_rowCountBox->setRange(1, EntryLists::kRows);
    m_rowCountBox->setValue(1);
    // A typed count outside 1..10 goes to the nearer bound when the field is left.
    m_rowCountBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_fillButton = named(new QPushButton(this), "Fill");
    // Fields named by their labels for screen readers; a caption's '&' is a mnemonic.
    m_maskLabel->setBuddy(m_maskEdit);
    m_firstNumberLabel->setBuddy(m_firstNumberBox);
    m_rowCountLabel->setBuddy(m_rowCountBox);
    m_cancelButton = named(new QPushButton(this), "CancelBtn");
    applyCaptions(this, settings::builtInCaptions(captionWindow()));

    // Rows of the client area; the label heights follow the field heights.
    const int y0 = 3;
    m_maskLabel->move(4, y0);
    m_maskEdit->setGeometry(0, y0, 0, kRowHeight);
    m_firstNumberLabel->move(4, y0 + kRowStep);
    m_firstNumberBox->setGeometry(0, y0 + kRowStep, 100, kRowHeight);
    m_rowCountLabel->move(4, y0 + 2 * kRowStep);
    m_rowCountBox->setGeometry(0, y0 + 2 * kRowStep, 50, kRowHeight);
    m_fillButton->setGeometry(147, y0 + 3 * kRowStep - 1, 85, kRowHeight + 2);
    m_cancelButton->setGeometry(236, y0 + 3 * kRowStep - 1, 85, kRowHeight + 2);

    connect(m_fillButton, &QPushButton::clicked, this, &AutofillDialog::fill);
    connect(m_cancelButton, &QPushButton::clicked, this, &AutofillDialog::reject);
    refresh();
}

void AutofillDialog::setMask(const QString &mask)
{
    m_maskEdit->setText(mask);
}

QWidget *AutofillDialog::initialFocus() const
{
    return m_maskEdit;
}

settings::CaptionWindow AutofillDialog::captionWindow() const
{
    return m_target == EntryLists::List::Url ? settings::CaptionWindow::AutofillUrl
                                             : settings::CaptionWindow::AutofillCaption;
}

void AutofillDialog::refresh()
{
    applyCaptions(this, settings::readCaptions(settings::SettingsFile(), m_bench.settings().language, captionWindow()));
    layOutFields();
}

void AutofillDialog::layOutFields()
{
    // The fields follow their labels, whose widths follow their texts.
    for (QLabel *label : {m_maskLabel, m_rowCountLabel, m_firstNumberLabel}) {
        label->adjustSize();
        label->resize(label->width(), kRowHeight);
    }
    m_maskEdit->setGeometry(m_maskLabel->width() + 11, m_maskEdit->y(), 310 - m_maskLabel->width(), kRowHeight);
    m_rowCountBox->move(m_rowCountLabel->width() + 11, m_rowCountBox->y());
    m_firstNumberBox->move(m_firstNumberLabel->width() + 11, m_firstNumberBox->y());
}

void AutofillDialog::fill()
{
    // What was typed counts, as when the field loses the focus.
    m_rowCountBox->interpretText();
    m_firstNumberBox->interpretText();

    const settings::Windows1251Text mask =
        settings::toWindows1251(m_bench.messageLanguage(), m_maskEdit->text().toStdString());
    if (!mask.text) {
        MessageBox::error(this, QStringLiteral("Quorvit"), QString::fromStdString(mask.problem));
        return;
    }
    if (auto error = m_bench.autofill(m_target, *mask.text, m_firstNumberBox->value(), m_rowCountBox->value())) {
        MessageBox::error(this, QStringLiteral("Quorvit"), fromW1251(*error));
        return;
    }
    emit rowsFilled();
    accept();
}

} // namespace quorvit::gui
