// SPDX-License-Identifier: GPL-2.0-or-later
#include "SettingsDialog.h"

#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "WindowCaptions.h"
#include "Workbench.h"
#include "phone/PhoneChoice.h"
#include "settings/CaptionTables.h"
#include "settings/Settings.h"
#include "settings/SettingsDialogOptions.h"
#include "settings/SettingsFile.h"
#include "text/SourceEncoding.h"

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

SettingsDialog::SettingsDialog(QWidget *owner, Workbench &bench)
    : SecondaryDialog(owner, QStringLiteral("TForm6"), 217, 432), m_bench(bench)
{
    buildControls();
    m_designedSize = size();

    connect(m_languageBox, &QComboBox::editTextChanged, this, &SettingsDialog::enableOk);
    connect(m_languageBox, &QComboBox::currentIndexChanged, this, &SettingsDialog::enableOk);
    connect(m_encodingBox, &QComboBox::currentIndexChanged, this, &SettingsDialog::enableOk);
    for (QRadioButton *button : {m_russianButton, m_englishButton, m_c350Button, m_c550Button, m_c650Button,
                                 m_virtualPhoneButton, m_usbPhoneButton})
        connect(button, &QRadioButton::clicked, this, &SettingsDialog::enableOk);
    for (QLineEdit *edit : {m_urlEdit, m_captionEdit, m_fileNameEdit})
        connect(edit, &QLineEdit::textChanged, this, &SettingsDialog::enableOk);
    connect(m_okButton, &QPushButton::clicked, this, &SettingsDialog::store);
    connect(m_cancelButton, &QPushButton::clicked, this, &SettingsDialog::reject);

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
    m_c350Button = named(new QRadioButton(QStringLiteral("С&350"), defaultsGroup), "C350");
    m_c550Button = named(new QRadioButton(QStringLiteral("С&550"), defaultsGroup), "C550");
    m_c650Button = named(new QRadioButton(QStringLiteral("С&650"), defaultsGroup), "C650");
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

    auto *encodingGroup = named(new QGroupBox(this), "GroupBox4");
    m_encodingBox = named(new QComboBox(encodingGroup), "SourceEncoding");
    using text::SourceEncoding;
    for (SourceEncoding choice : {SourceEncoding::Auto, SourceEncoding::Utf8, SourceEncoding::Utf16,
                                  SourceEncoding::Utf16Le, SourceEncoding::Utf16Be, SourceEncoding::Windows1251,
                                  SourceEncoding::Koi8R, SourceEncoding::Cp866, SourceEncoding::Iso88595})
        m_encodingBox->addItem(QString::fromLatin1(text::encodingName(choice)));
    (new QVBoxLayout(encodingGroup))->addWidget(m_encodingBox);
    layout->addWidget(encodingGroup);

    // Its own group, apart from the models and the message language.
    auto *phoneGroup = named(new QGroupBox(this), "GroupBox5");
    m_virtualPhoneButton = named(new QRadioButton(phoneGroup), "PhoneVirtual");
    m_usbPhoneButton = named(new QRadioButton(phoneGroup), "PhoneUsb");
    // One above the other: side by side their captions do not fit the width.
    auto *phones = new QVBoxLayout(phoneGroup);
    phones->addWidget(m_virtualPhoneButton);
    phones->addWidget(m_usbPhoneButton);
    layout->addWidget(phoneGroup);
    layout->addStretch(1);

    m_okButton = named(new QPushButton(this), "OKBtn");
    m_cancelButton = named(new QPushButton(this), "CancelBtn");
    // Enter in any field stores, once something was changed.
    m_okButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
}

void SettingsDialog::refresh()
{
    const settings::SettingsFile file;
    const settings::SettingsDialogOptions options = settings::SettingsDialogOptions::load(file);

    m_languageBox->clear();
    for (const std::string &language : settings::languageChoices(file))
        m_languageBox->addItem(fromW1251(language));
    m_languageBox->setEditText(fromW1251(options.language));

    applyCaptions(this, settings::readCaptions(file, m_bench.settings().language, settings::CaptionWindow::Settings));
    (options.englishMessages ? m_englishButton : m_russianButton)->setChecked(true);

    m_urlEdit->setText(fromW1251(options.url));
    m_captionEdit->setText(fromW1251(options.caption));
    m_fileNameEdit->setText(fromW1251(options.fileName));

    if (options.model) {
        switch (*options.model) {
        case PhoneModel::C350: m_c350Button->setChecked(true); break;
        case PhoneModel::C550: m_c550Button->setChecked(true); break;
        case PhoneModel::C650: m_c650Button->setChecked(true); break;
        }
    }

    m_encodingBox->setCurrentText(QString::fromLatin1(text::encodingName(options.sourceEncoding)));
    m_storedPhone = options.phone;
    const phone::PhoneChoice::Kind phoneKind = phone::PhoneChoice::parse(options.phone).kind;
    // Unchecking both needs the buttons out of their exclusive group for a moment.
    m_virtualPhoneButton->setAutoExclusive(false);
    m_usbPhoneButton->setAutoExclusive(false);
    m_virtualPhoneButton->setChecked(phoneKind == phone::PhoneChoice::Kind::Virtual);
    m_usbPhoneButton->setChecked(phoneKind == phone::PhoneChoice::Kind::Usb);
    m_virtualPhoneButton->setAutoExclusive(true);
    m_usbPhoneButton->setAutoExclusive(true);

    nameFieldsByTheirLabels();
    // The designed size, or what the captions just read need in the user's
    // font, so that no field is squeezed and no caption cut.
    setFixedSize(m_designedSize.expandedTo(sizeHint()));
    // Last: the filling itself fired the change handlers.
    m_okButton->setEnabled(false);
}

void SettingsDialog::nameFieldsByTheirLabels()
{
    const std::pair<const char *, QWidget *> fields[] = {
        {"Label1", m_urlEdit}, {"Label2", m_captionEdit}, {"Label3", m_fileNameEdit}};
    for (const auto &[label, field] : fields) {
        if (auto *shown = findChild<QLabel *>(QLatin1String(label)))
            shown->setBuddy(field);
    }
    // A combo box is named by its text; the language's is typed into.
    if (auto *group = findChild<QGroupBox *>(QStringLiteral("GroupBox1")); group && m_languageBox->lineEdit())
        m_languageBox->lineEdit()->setAccessibleName(QString(group->title()).remove(u'&'));
}

void SettingsDialog::enableOk()
{
    m_okButton->setEnabled(true);
}

void SettingsDialog::store()
{
    // Nothing is stored while the set or the phone is being worked on.
    if (!m_bench.allowed(Action::ApplySettings))
        return;
    settings::SettingsDialogOptions options;
    options.englishMessages = m_englishButton->isChecked();
    if (m_c350Button->isChecked())
        options.model = PhoneModel::C350;
    else if (m_c550Button->isChecked())
        options.model = PhoneModel::C550;
    else if (m_c650Button->isChecked())
        options.model = PhoneModel::C650;
    options.sourceEncoding =
        text::encodingFromName(m_encodingBox->currentText().toStdString()).value_or(text::SourceEncoding::Auto);
    if (m_virtualPhoneButton->isChecked())
        options.phone = phone::PhoneChoice{phone::PhoneChoice::Kind::Virtual, {}}.text();
    else if (m_usbPhoneButton->isChecked())
        options.phone = phone::PhoneChoice{phone::PhoneChoice::Kind::Usb, {}}.text();
    else
        options.phone = m_storedPhone;

    const std::string language = m_languageBox->currentText().toStdString();
    const std::string url = m_urlEdit->text().toStdString();
    const std::string caption = m_captionEdit->text().toStdString();
    const std::string fileName = m_fileNameEdit->text().toStdString();
    if (auto problem =
            settings::takeTypedOptions(m_bench.messageLanguage(), {language, url, caption, fileName}, options)) {
        MessageBox::error(this, QStringLiteral("Quorvit"), QString::fromStdString(*problem));
        return;
    }
    settings::SettingsFile file;
    if (auto error = options.save(file)) {
        MessageBox::error(this, QStringLiteral("Quorvit"), fromW1251(standardErrorText(*error)));
        return;
    }
    emit settingsSaved();
}

void SettingsDialog::reject()
{
    m_okButton->setEnabled(false);
    SecondaryDialog::reject();
}

} // namespace quorvit::gui
