#include "TForm3.h"

#include "DialogSupport.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "TForm1.h"
#include "settings/SettingsFile.h"
#include "text/Format.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <climits>
#include <vector>

using quorvit::EntryLists;

namespace {

// A mask that Windows-1251 cannot hold.
constexpr quorvit::Bilingual kMaskNotEncodable{
    "Маска не применена: символ «%1» (U+%2) нельзя записать в кодировке Windows-1251.",
    "The mask was not used: the character \"%1\" (U+%2) cannot be written in the Windows-1251 code page."};

template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

constexpr int kRowHeight = 23;
constexpr int kRowStep = 27;

} // namespace

TForm3::TForm3(TForm1 *mainWindow, EntryLists::List target) : m_mainWindow(mainWindow), m_target(target)
{
    const bool urls = target == EntryLists::List::Url;
    setObjectName(urls ? QStringLiteral("TForm3") : QStringLiteral("TForm4"));
    setWindowTitle(urls ? QStringLiteral("Автозаполнение: URL") : QStringLiteral("Автозаполнение: Описание"));
    quorvit::gui::setUpDialogFrame(this, 329, 83);

    Label1 = named(new QLabel(QStringLiteral("Маска автозаполнения:"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Label3 = named(new QLabel(QStringLiteral("Начать нумерацию с номера:"), this), "Label3");
    SpinEdit2 = named(new QSpinBox(this), "SpinEdit2");
    SpinEdit2->setRange(INT_MIN, INT_MAX);
    SpinEdit2->setValue(1);
    Label2 = named(new QLabel(QStringLiteral("Количество записей:"), this), "Label2");
    SpinEdit1 = named(new QSpinBox(this), "SpinEdit1");
    SpinEdit1->setRange(1, EntryLists::kRows);
    SpinEdit1->setValue(1);
    // A typed count outside 1..10 goes to the nearer bound when the field is left.
    SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    Fill = named(new QPushButton(QStringLiteral("Заполнить"), this), "Fill");

    // Rows of the client area; the label heights follow the field heights.
    const int y0 = 3;
    Label1->move(4, y0);
    Edit1->setGeometry(0, y0, 0, kRowHeight);
    Label3->move(4, y0 + kRowStep);
    SpinEdit2->setGeometry(0, y0 + kRowStep, 100, kRowHeight);
    Label2->move(4, y0 + 2 * kRowStep);
    SpinEdit1->setGeometry(0, y0 + 2 * kRowStep, 50, kRowHeight);
    Fill->setGeometry(236, y0 + 2 * kRowStep - 1, 85, kRowHeight + 2);

    connect(Fill, &QPushButton::clicked, this, &TForm3::FillClick);
    FormCreate();
}

QPushButton *TForm3::addButton() const
{
    return m_target == EntryLists::List::Url ? m_mainWindow->AddURL : m_mainWindow->AddCaption;
}

QPushButton *TForm3::delButton() const
{
    return m_target == EntryLists::List::Url ? m_mainWindow->DelURL : m_mainWindow->DelCaption;
}

void TForm3::FormCreate()
{
    {
        const quorvit::SettingsFile file;
        const std::string &language = m_mainWindow->settings().Language;
        const char *titleKey = m_target == EntryLists::List::Url ? "AutofillURL" : "AutofillCaption";
        quorvit::gui::captionIfPresent(file, language, titleKey, [this](const QString &t) { setWindowTitle(t); });
        quorvit::gui::captionIfPresent(file, language, "Mask", [this](const QString &t) { Label1->setText(t); });
        quorvit::gui::captionIfPresent(file, language, "Num1", [this](const QString &t) { Label3->setText(t); });
        quorvit::gui::captionIfPresent(file, language, "Num2", [this](const QString &t) { Label2->setText(t); });
        quorvit::gui::captionIfPresent(file, language, "Fill", [this](const QString &t) { Fill->setText(t); });
    }

    // The fields follow their labels, whose widths follow their texts.
    for (QLabel *label : {Label1, Label2, Label3}) {
        label->adjustSize();
        label->resize(label->width(), kRowHeight);
    }
    Edit1->setGeometry(Label1->width() + 11, Edit1->y(), 310 - Label1->width(), kRowHeight);
    SpinEdit1->move(Label2->width() + 11, SpinEdit1->y());
    SpinEdit2->move(Label3->width() + 11, SpinEdit2->y());
}

void TForm3::FillClick()
{
    // What was typed counts, as when the field loses the focus.
    SpinEdit1->interpretText();
    SpinEdit2->interpretText();

    const auto mask = quorvit::gui::toW1251(Edit1->text());
    if (!mask) {
        const QChar bad = quorvit::gui::firstUnencodable(Edit1->text()).value_or(QChar(0xFFFD));
        const quorvit::MessageLanguage language = m_mainWindow->settings().messageLanguage();
        const std::string_view utf8 =
            language == quorvit::MessageLanguage::English ? kMaskNotEncodable.en : kMaskNotEncodable.ru;
        quorvit::gui::MessageBox::error(
            this, QStringLiteral("Quorvit"),
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                .arg(bad)
                .arg(QStringLiteral("%1").arg(bad.unicode(), 4, 16, QLatin1Char('0')).toUpper()));
        return;
    }

    EntryLists &lists = m_mainWindow->entries();
    const int c = lists.count(m_target);
    const int n = SpinEdit1->value();
    // Wide enough that the last number after INT_MAX is still right.
    const long long s = SpinEdit2->value();

    // Every row is formatted before any is written, so an error writes nothing.
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        quorvit::FormatResult result = quorvit::formatPattern(*mask, std::to_string(s + i));
        if (!result) {
            quorvit::gui::MessageBox::error(this, QStringLiteral("Quorvit"),
                                            quorvit::gui::fromW1251(quorvit::standardErrorText(result.error)));
            return;
        }
        rows.push_back(std::move(*result.text));
    }

    for (int i = 0; i < n; ++i)
        lists.setRow(m_target, c + i, std::move(rows[static_cast<std::size_t>(i)])); // past row 9: dropped
    for (int row = c + n; row < EntryLists::kRows; ++row)
        lists.setRow(m_target, row, std::string());
    if (m_target == EntryLists::List::Url)
        lists.NumURL(c + n);
    else
        lists.NumCaption(c + n);
    delButton()->setEnabled(true);
    m_mainWindow->showEntries();
    close();
}

void TForm3::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        FormCreate();
        quorvit::gui::centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void TForm3::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm3::FormClose()
{
    m_mainWindow->setEnabled(true);
    if (m_mainWindow->entries().count(m_target) == EntryLists::kRows)
        addButton()->setEnabled(false);
}
