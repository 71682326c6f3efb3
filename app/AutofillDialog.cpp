#include "AutofillDialog.h"

#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "WindowCaptions.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "text/Format.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <climits>
#include <vector>

namespace quorvit::gui {

namespace {

// A mask that Windows-1251 cannot hold.
constexpr Bilingual kMaskNotEncodable{
    "Маска не применена: символ «%1» (U+%2) нельзя записать в кодировке Windows-1251.",
    "The mask was not used: the character \"%1\" (U+%2) cannot be written in the Windows-1251 code page."};

constexpr int kRowHeight = 23;
constexpr int kRowStep = 27;

} // namespace

AutofillDialog::AutofillDialog(QWidget *owner, EntryLists &lists, const Settings &settings, EntryLists::List target)
    : SecondaryDialog(owner, target == EntryLists::List::Url ? QStringLiteral("TForm3") : QStringLiteral("TForm4"), 329,
                      83),
      m_lists(lists), m_settings(settings), m_target(target)
{
    m_maskLabel = named(new QLabel(this), "Label1");
    m_maskEdit = named(new QLineEdit(this), "Edit1");
    m_firstNumberLabel = named(new QLabel(this), "Label3");
    m_firstNumberBox = named(new QSpinBox(this), "SpinEdit2");
    m_firstNumberBox->setRange(INT_MIN, INT_MAX);
    m_firstNumberBox->setValue(1);
    m_rowCountLabel = named(new QLabel(this), "Label2");
    m_rowCountBox = named(new QSpinBox(this), "SpinEdit1");
    m_rowCountBox->setRange(1, EntryLists::kRows);
    m_rowCountBox->setValue(1);
    // A typed count outside 1..10 goes to the nearer bound when the field is left.
    m_rowCountBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_fillButton = named(new QPushButton(this), "Fill");
    applyBuiltInCaptions(this, captions::autofillDialog(target == EntryLists::List::Url));

    // Rows of the client area; the label heights follow the field heights.
    const int y0 = 3;
    m_maskLabel->move(4, y0);
    m_maskEdit->setGeometry(0, y0, 0, kRowHeight);
    m_firstNumberLabel->move(4, y0 + kRowStep);
    m_firstNumberBox->setGeometry(0, y0 + kRowStep, 100, kRowHeight);
    m_rowCountLabel->move(4, y0 + 2 * kRowStep);
    m_rowCountBox->setGeometry(0, y0 + 2 * kRowStep, 50, kRowHeight);
    m_fillButton->setGeometry(236, y0 + 2 * kRowStep - 1, 85, kRowHeight + 2);

    connect(m_fillButton, &QPushButton::clicked, this, &AutofillDialog::fill);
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

void AutofillDialog::refresh()
{
    const SettingsFile file;
    applyCaptions(this, captions::autofillDialog(m_target == EntryLists::List::Url), file, m_settings.Language,
                  CaptionRule::IfPresent);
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

    const auto mask = toW1251(m_maskEdit->text());
    if (!mask) {
        const QChar bad = firstUnencodable(m_maskEdit->text()).value_or(QChar(0xFFFD));
        const std::string_view utf8 =
            m_settings.messageLanguage() == MessageLanguage::English ? kMaskNotEncodable.en : kMaskNotEncodable.ru;
        MessageBox::error(this, QStringLiteral("Quorvit"),
                          QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                              .arg(bad)
                              .arg(QStringLiteral("%1").arg(bad.unicode(), 4, 16, QLatin1Char('0')).toUpper()));
        return;
    }

    const int c = m_lists.count(m_target);
    const int n = m_rowCountBox->value();
    // Wide enough that the last number after INT_MAX is still right.
    const long long s = m_firstNumberBox->value();

    // Every row is formatted before any is written, so an error writes nothing.
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        FormatResult result = formatPattern(*mask, std::to_string(s + i));
        if (!result) {
            MessageBox::error(this, QStringLiteral("Quorvit"), fromW1251(standardErrorText(result.error)));
            return;
        }
        rows.push_back(std::move(*result.text));
    }

    for (int i = 0; i < n; ++i)
        m_lists.setRow(m_target, c + i, std::move(rows[static_cast<std::size_t>(i)])); // past row 9: dropped
    for (int row = c + n; row < EntryLists::kRows; ++row)
        m_lists.setRow(m_target, row, std::string());
    m_lists.setCount(m_target, c + n);
    emit rowsFilled();
    accept();
}

} // namespace quorvit::gui
