#include "SettingsDialog.h"

#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "WindowCaptions.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvit::gui {

namespace {

constexpr std::string_view kOptions = "Options";

// Texts the user typed that the settings file cannot keep.
constexpr Bilingual kNotStorableCharacter{
    "Текст не сохранен: символ «%1» (U+%2) нельзя записать в кодировке Windows-1251.",
    "Nothing was stored: the character \"%1\" (U+%2) cannot be written in the Windows-1251 code page."};
constexpr Bilingual kNotStorableLine{"Текст не сохранен: значение настройки не может содержать перевод строки.",
                                     "Nothing was stored: a setting cannot hold a line break."};

QString message(MessageLanguage language, const Bilingual &text)
{
    const std::string_view utf8 = language == MessageLanguage::English ? text.en : text.ru;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *owner, const Settings &settings)
    : SecondaryDialog(owner, QStringLiteral("TForm6"), 217, 338), m_settings(settings)
{
    buildControls();

    connect(m_languageBox, &QComboBox::editTextChanged, this, &SettingsDialog::enableOk);
    connect(m_languageBox, &QComboBox::currentIndexChanged, this, &SettingsDialog::enableOk);
    for (QRadioButton *button : {m_russianButton, m_englishButton, m_c350Button, m_c550Button, m_c650Button})
        connect(button, &QRadioButton::clicked, this, &SettingsDialog::enableOk);
    for (QLineEdit *edit : {m_urlEdit, m_captionEdit, m_fileNameEdit})
        connect(edit, &QLineEdit::textChanged, this, &SettingsDialog::enableOk);
    connect(m_okButton, &QPushButton::clicked, this, &SettingsDialog::store);
    connect(m_cancelButton, &QPushButton::clicked, this, &SettingsDialog::cancel);

    refresh();
}

void SettingsDialog::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto *languageGroup = named(new QGroupBox(this), "GroupBox1");
    m_languageBox = named(new QComboBox(languageGroup), "LanguageBox");
    m_languageBox->setEditable(true);
    m_languageBox->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(languageGroup))->addWidget(m_languageBox);
    layout->addWidget(languageGroup);

    auto *messageGroup = named(new QGroupBox(this), "GroupBox3");
    m_russianButton = named(new QRadioButton(messageGroup), "Russian");
    m_englishButton = named(new QRadioButton(messageGroup), "English");
    auto *languages = new QHBoxLayout(messageGroup);
    languages->addWidget(m_russianButton);
    languages->addWidget(m_englishButton);
    m_russianButton->setChecked(true);
    layout->addWidget(messageGroup);

    auto *defaultsGroup = named(new QGroupBox(this), "GroupBox2");
    auto *defaults = new QVBoxLayout(defaultsGroup);
    defaults->setSpacing(2);
    defaults->addWidget(named(new QLabel(defaultsGroup), "Label1"));
    defaults->addWidget(m_urlEdit = named(new QLineEdit(defaultsGroup), "EditURL"));
    defaults->addWidget(named(new QLabel(defaultsGroup), "Label2"));
    defaults->addWidget(m_captionEdit = named(new QLineEdit(defaultsGroup), "EditCaption"));
    defaults->addWidget(named(new QLabel(defaultsGroup), "Label3"));
    defaults->addWidget(m_fileNameEdit = named(new QLineEdit(defaultsGroup), "EditFileName"));
    // The model names begin with the Cyrillic Es, as the window was designed.
    m_c350Button = named(new QRadioButton(QStringLiteral("С350"), defaultsGroup), "C350");
    m_c550Button = named(new QRadioButton(QStringLiteral("С550"), defaultsGroup), "C550");
    m_c650Button = named(new QRadioButton(QStringLiteral("С650"), defaultsGroup), "C650");
    auto *models = new QHBoxLayout;
    // Their own group, apart from the message language; as designed none of
    // the three is checked before the first filling.
    m_models = new QButtonGroup(this);
    for (QRadioButton *model : {m_c350Button, m_c550Button, m_c650Button}) {
        models->addWidget(model);
        m_models->addButton(model);
    }
    defaults->addSpacing(4);
    defaults->addLayout(models);
    layout->addWidget(defaultsGroup);
    layout->addStretch(1);

    m_okButton = named(new QPushButton(this), "OKBtn");
    m_cancelButton = named(new QPushButton(this), "CancelBtn");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
}

void SettingsDialog::refresh()
{
    const SettingsFile file;

    m_languageBox->clear();
    for (const std::string &section : file.SectionNames()) {
        // Exact comparison: an "options" section in other letter case stays listed.
        if (section != kOptions)
            m_languageBox->addItem(fromW1251(section));
    }
    m_languageBox->setEditText(fromW1251(file.ReadText(kOptions, "Language", "Russian")));

    applyCaptions(this, captions::settingsDialog(), file, m_settings.Language, CaptionRule::WithDefault);
    (file.ReadFlag(kOptions, "EnError", false) ? m_englishButton : m_russianButton)->setChecked(true);

    m_urlEdit->setText(fromW1251(file.ReadText(kOptions, "URL", "")));
    m_captionEdit->setText(fromW1251(file.ReadText(kOptions, "Caption", "")));
    m_fileNameEdit->setText(fromW1251(file.ReadText(kOptions, "FileName", "")));

    switch (file.ReadInteger(kOptions, "PhoneType", 1)) {
    case 1: m_c350Button->setChecked(true); break;
    case 2: m_c550Button->setChecked(true); break;
    case 3: m_c650Button->setChecked(true); break;
    default: break; // no model button changes
    }

    // Last: the filling itself fired the change handlers.
    m_okButton->setEnabled(false);
}

void SettingsDialog::enableOk()
{
    m_okButton->setEnabled(true);
}

bool SettingsDialog::checkStorable()
{
    const MessageLanguage language = m_settings.messageLanguage();
    for (const QString &text :
         {m_languageBox->currentText(), m_urlEdit->text(), m_captionEdit->text(), m_fileNameEdit->text()}) {
        if (auto bad = firstUnencodable(text)) {
            const QString code = QStringLiteral("%1").arg(bad->unicode(), 4, 16, QLatin1Char('0')).toUpper();
            MessageBox::error(this, QStringLiteral("Quorvit"),
                              message(language, kNotStorableCharacter).arg(*bad, code));
            return false;
        }
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            MessageBox::error(this, QStringLiteral("Quorvit"), message(language, kNotStorableLine));
            return false;
        }
    }
    return true;
}

void SettingsDialog::store()
{
    if (!checkStorable())
        return;

    SettingsFile file;
    const auto text = [](const QString &s) { return *toW1251(s); };
    // Each write stops the storing when it fails; the keys before it stay.
    const auto stored = [this](const std::optional<std::string> &error) {
        if (!error)
            return true;
        MessageBox::error(this, QStringLiteral("Quorvit"), fromW1251(standardErrorText(*error)));
        return false;
    };
    if (!stored(file.WriteText(kOptions, "Language", text(m_languageBox->currentText()))) ||
        !stored(file.WriteText(kOptions, "URL", text(m_urlEdit->text()))) ||
        !stored(file.WriteText(kOptions, "Caption", text(m_captionEdit->text()))) ||
        !stored(file.WriteText(kOptions, "FileName", text(m_fileNameEdit->text()))) ||
        !stored(file.WriteFlag(kOptions, "EnError", m_englishButton->isChecked())))
        return;
    int phoneType = 0;
    if (m_c350Button->isChecked())
        phoneType = 1;
    else if (m_c550Button->isChecked())
        phoneType = 2;
    else if (m_c650Button->isChecked())
        phoneType = 3;
    if (phoneType != 0 && !stored(file.WriteInteger(kOptions, "PhoneType", phoneType)))
        return;

    emit settingsSaved();
}

void SettingsDialog::cancel()
{
    m_okButton->setEnabled(false);
    reject();
}

} // namespace quorvit::gui
