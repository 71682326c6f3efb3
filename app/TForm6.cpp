#include "TForm6.h"

#include "DialogSupport.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "TForm1.h"
#include "settings/SettingsFile.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using quorvit::gui::captionWithDefault;
using quorvit::gui::fromW1251;

namespace {

constexpr std::string_view kOptions = "Options";

// Texts the user typed that the settings file cannot keep.
constexpr quorvit::Bilingual kNotStorableCharacter{
    "Текст не сохранен: символ «%1» (U+%2) нельзя записать в кодировке Windows-1251.",
    "Nothing was stored: the character \"%1\" (U+%2) cannot be written in the Windows-1251 code page."};
constexpr quorvit::Bilingual kNotStorableLine{
    "Текст не сохранен: значение настройки не может содержать перевод строки.",
    "Nothing was stored: a setting cannot hold a line break."};

QString message(quorvit::MessageLanguage language, const quorvit::Bilingual &text)
{
    const std::string_view utf8 = language == quorvit::MessageLanguage::English ? text.en : text.ru;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TForm6::TForm6(TForm1 *mainWindow) : m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TForm6"));
    quorvit::gui::setUpDialogFrame(this, 217, 338);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    LanguageBox = named(new QComboBox(GroupBox1), "LanguageBox");
    LanguageBox->setEditable(true);
    LanguageBox->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(GroupBox1))->addWidget(LanguageBox);
    layout->addWidget(GroupBox1);

    GroupBox3 = named(new QGroupBox(this), "GroupBox3");
    Russian = named(new QRadioButton(GroupBox3), "Russian");
    English = named(new QRadioButton(GroupBox3), "English");
    auto *languages = new QHBoxLayout(GroupBox3);
    languages->addWidget(Russian);
    languages->addWidget(English);
    Russian->setChecked(true);
    layout->addWidget(GroupBox3);

    GroupBox2 = named(new QGroupBox(this), "GroupBox2");
    auto *defaults = new QVBoxLayout(GroupBox2);
    defaults->setSpacing(2);
    Label1 = named(new QLabel(GroupBox2), "Label1");
    EditURL = named(new QLineEdit(GroupBox2), "EditURL");
    Label2 = named(new QLabel(GroupBox2), "Label2");
    EditCaption = named(new QLineEdit(GroupBox2), "EditCaption");
    Label3 = named(new QLabel(GroupBox2), "Label3");
    EditFileName = named(new QLineEdit(GroupBox2), "EditFileName");
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(EditURL),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(EditCaption),
                       static_cast<QWidget *>(Label3), static_cast<QWidget *>(EditFileName)})
        defaults->addWidget(w);
    // The model names begin with the Cyrillic Es, as the window was designed.
    C350 = named(new QRadioButton(QStringLiteral("С350"), GroupBox2), "C350");
    C550 = named(new QRadioButton(QStringLiteral("С550"), GroupBox2), "C550");
    C650 = named(new QRadioButton(QStringLiteral("С650"), GroupBox2), "C650");
    auto *models = new QHBoxLayout;
    models->addWidget(C350);
    models->addWidget(C550);
    models->addWidget(C650);
    defaults->addSpacing(4);
    defaults->addLayout(models);
    // Its own group, apart from the message language; as designed none of
    // the three is checked before the first filling.
    m_models = new QButtonGroup(this);
    m_models->addButton(C350);
    m_models->addButton(C550);
    m_models->addButton(C650);
    layout->addWidget(GroupBox2);
    layout->addStretch(1);

    OKBtn = named(new QPushButton(this), "OKBtn");
    CancelBtn = named(new QPushButton(this), "CancelBtn");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(LanguageBox, &QComboBox::editTextChanged, this, &TForm6::LanguageBoxChange);
    connect(LanguageBox, &QComboBox::currentIndexChanged, this, &TForm6::LanguageBoxChange);
    connect(Russian, &QRadioButton::clicked, this, &TForm6::LanguageBoxChange);
    connect(English, &QRadioButton::clicked, this, &TForm6::LanguageBoxChange);
    connect(EditURL, &QLineEdit::textChanged, this, &TForm6::LanguageBoxChange);
    connect(EditCaption, &QLineEdit::textChanged, this, &TForm6::LanguageBoxChange);
    connect(EditFileName, &QLineEdit::textChanged, this, &TForm6::LanguageBoxChange);
    connect(C350, &QRadioButton::clicked, this, &TForm6::C350Click);
    connect(C550, &QRadioButton::clicked, this, &TForm6::C550Click);
    connect(C650, &QRadioButton::clicked, this, &TForm6::C650Click);
    connect(OKBtn, &QPushButton::clicked, this, &TForm6::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TForm6::CancelBtnClick);

    FormCreate();
}

void TForm6::FormCreate()
{
    const quorvit::SettingsFile file;
    const std::string &language = m_mainWindow->settings().Language;

    LanguageBox->clear();
    for (const std::string &section : file.SectionNames()) {
        // Exact comparison: an "options" section in other letter case stays listed.
        if (section != kOptions)
            LanguageBox->addItem(fromW1251(section));
    }
    LanguageBox->setEditText(fromW1251(file.ReadText(kOptions, "Language", "Russian")));

    setWindowTitle(captionWithDefault(file, language, "Options", "Настройки"));
    GroupBox1->setTitle(captionWithDefault(file, language, "Language", "Язык:"));
    GroupBox2->setTitle(captionWithDefault(file, language, "Defaults", "Значения по-умолчанию"));
    GroupBox3->setTitle(captionWithDefault(file, language, "ErrLang", "Язык сообщений об ошибках"));
    Russian->setText(captionWithDefault(file, language, "Russian", "Русский"));
    English->setText(captionWithDefault(file, language, "English", "Английский"));

    (file.ReadFlag(kOptions, "EnError", false) ? English : Russian)->setChecked(true);

    Label1->setText(captionWithDefault(file, language, "URL", "URL:"));
    Label2->setText(captionWithDefault(file, language, "Caption", "Описание:"));
    Label3->setText(captionWithDefault(file, language, "File", "Имя файла:"));

    EditURL->setText(fromW1251(file.ReadText(kOptions, "URL", "")));
    EditCaption->setText(fromW1251(file.ReadText(kOptions, "Caption", "")));
    EditFileName->setText(fromW1251(file.ReadText(kOptions, "FileName", "")));

    OKBtn->setText(captionWithDefault(file, language, "OK", "OK"));
    CancelBtn->setText(captionWithDefault(file, language, "Cancel", "Отмена"));

    switch (file.ReadInteger(kOptions, "PhoneType", 1)) {
    case 1: C350->setChecked(true); break;
    case 2: C550->setChecked(true); break;
    case 3: C650->setChecked(true); break;
    default: break; // no model button changes
    }

    // Last: the filling itself fired the change handlers.
    OKBtn->setEnabled(false);
}

void TForm6::LanguageBoxChange()
{
    OKBtn->setEnabled(true);
}

void TForm6::C350Click()
{
    OKBtn->setEnabled(true);
}

void TForm6::C550Click()
{
    OKBtn->setEnabled(true);
}

void TForm6::C650Click()
{
    OKBtn->setEnabled(true);
}

bool TForm6::checkStorable()
{
    const quorvit::MessageLanguage language = m_mainWindow->settings().messageLanguage();
    for (const QString &text : {LanguageBox->currentText(), EditURL->text(), EditCaption->text(),
                                EditFileName->text()}) {
        if (auto bad = quorvit::gui::firstUnencodable(text)) {
            const QString code = QStringLiteral("%1").arg(bad->unicode(), 4, 16, QLatin1Char('0')).toUpper();
            quorvit::gui::MessageBox::error(this, QStringLiteral("Quorvit"),
                                            message(language, kNotStorableCharacter).arg(*bad, code));
            return false;
        }
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            quorvit::gui::MessageBox::error(this, QStringLiteral("Quorvit"), message(language, kNotStorableLine));
            return false;
        }
    }
    return true;
}

void TForm6::OKBtnClick()
{
    if (!checkStorable())
        return;

    quorvit::SettingsFile file;
    const auto text = [](const QString &s) { return *quorvit::gui::toW1251(s); };
    // Each write stops the storing when it fails; the keys before it stay.
    const auto stored = [this](const std::optional<std::string> &error) {
        if (!error)
            return true;
        quorvit::gui::MessageBox::error(this, QStringLiteral("Quorvit"),
                                        fromW1251(quorvit::standardErrorText(*error)));
        return false;
    };
    if (!stored(file.WriteText(kOptions, "Language", text(LanguageBox->currentText()))) ||
        !stored(file.WriteText(kOptions, "URL", text(EditURL->text()))) ||
        !stored(file.WriteText(kOptions, "Caption", text(EditCaption->text()))) ||
        !stored(file.WriteText(kOptions, "FileName", text(EditFileName->text()))) ||
        !stored(file.WriteFlag(kOptions, "EnError", English->isChecked())))
        return;
    int phoneType = 0;
    if (C350->isChecked())
        phoneType = 1;
    else if (C550->isChecked())
        phoneType = 2;
    else if (C650->isChecked())
        phoneType = 3;
    if (phoneType != 0 && !stored(file.WriteInteger(kOptions, "PhoneType", phoneType)))
        return;

    // The settings are stored; a failed set-up has shown its error, and the
    // dialog stays open until the user closes it.
    if (!m_mainWindow->MainWindowSetUp())
        return;
    close();
}

void TForm6::CancelBtnClick()
{
    OKBtn->setEnabled(false);
    close();
}

void TForm6::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        FormCreate();
        quorvit::gui::centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void TForm6::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm6::FormClose()
{
    m_mainWindow->setEnabled(true);
}
