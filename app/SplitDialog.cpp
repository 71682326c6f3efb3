#include "SplitDialog.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "WindowCaptions.h"
#include "reading/ReadingPosition.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "splitting/Split.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace quorvit::gui {

namespace {

// The split speaks through this: lines go to the main window, boxes are owned
// by the dialog.
class DialogReporter final : public Reporter {
  public:
    DialogReporter(QWidget *dialog, Reporter &mainWindow) : m_dialog(dialog), m_main(mainWindow) {}

    void status(const std::string &text) override { m_main.status(text); }
    void console(const std::string &line) override { m_main.console(line); }
    void errorBox(const std::string &title, const std::string &text, BoxOwner owner) override
    {
        MessageBox::error(owner == BoxOwner::None ? nullptr : m_dialog, fromW1251(title), fromW1251(text));
    }

  private:
    QWidget *m_dialog;
    Reporter &m_main;
};

constexpr int kRowHeight = 23;

} // namespace

SplitDialog::SplitDialog(QWidget *owner, EntryLists &lists, const settings::Settings &settings,
                         const settings::InterfaceTexts &texts, Reporter &reporter, const QString &startDirectory)
    : SecondaryDialog(owner, QStringLiteral("TForm5"), 346, 121), m_lists(lists), m_settings(settings), m_texts(texts),
      m_reporter(reporter), m_startDirectory(startDirectory)
{
    m_fileLabel = named(new QLabel(this), "Label1");
    m_fileLabel->move(4, 6);
    m_fileNameEdit = named(new QLineEdit(QStringLiteral("test.txt"), this), "EditFileName");
    m_fileNameEdit->setGeometry(0, 6, 0, kRowHeight);
    m_browseButton = named(new QPushButton(this), "BrowseFiles");
    m_browseButton->setGeometry(264, 5, 77, kRowHeight + 2);

    m_partSizeSlider = named(new QSlider(Qt::Horizontal, this), "FilePartSize");
    m_partSizeSlider->setRange(splitting::kMinPartKb, splitting::kMaxPartKb);
    m_partSizeSlider->setValue(splitting::kMinPartKb);
    m_partSizeSlider->setTickPosition(QSlider::TicksBelow);
    m_partSizeSlider->setTickInterval(5);
    m_partSizeSlider->setPageStep(5);
    m_partSizeSlider->setGeometry(4, 36, 254, 26);
    m_partSizeLabel = named(new QLabel(this), "FilePartSizeLabel");
    // The size label's words are short; the book option shares its row.
    m_partSizeLabel->setGeometry(8, 66, 130, 20);
    m_byChapterBox = named(new QCheckBox(this), "ByChapter");
    m_byChapterBox->setGeometry(140, 66, 120, 20);
    m_splitButton = named(new QPushButton(this), "SplitFile");
    m_splitButton->setGeometry(264, 58, 77, kRowHeight + 4);
    m_nextSetButton = named(new QPushButton(this), "NextSet");
    m_nextSetButton->setGeometry(264, 31, 77, kRowHeight + 2);
    m_cancelButton = named(new QPushButton(this), "CancelBtn");
    m_cancelButton->setGeometry(264, 89, 77, kRowHeight + 4);
    applyCaptionTexts(settings::builtInCaptions(settings::CaptionWindow::Split));

    connect(m_partSizeSlider, &QSlider::valueChanged, this, &SplitDialog::showPartSize);
    connect(m_browseButton, &QPushButton::clicked, this, &SplitDialog::browse);
    connect(m_splitButton, &QPushButton::clicked, this, &SplitDialog::split);
    connect(m_nextSetButton, &QPushButton::clicked, this, [this] {
        accept();
        emit nextSetRequested();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &SplitDialog::reject);
    refresh();
}

void SplitDialog::setFileName(const QString &fileName)
{
    m_fileNameEdit->setText(fileName);
}

QWidget *SplitDialog::initialFocus() const
{
    return m_fileNameEdit;
}

void SplitDialog::applyCaptionTexts(const std::vector<settings::CaptionText> &captions)
{
    for (const settings::CaptionText &caption : captions) {
        if (caption.target == settings::kPartSizeStart)
            m_partSizeStart = caption.text;
        else if (caption.target == settings::kPartSizeEnd)
            m_partSizeEnd = caption.text;
        else
            applyCaption(this, caption.target, fromW1251(caption.text));
    }
    showPartSize();
}

void SplitDialog::refresh()
{
    applyCaptionTexts(
        settings::readCaptions(settings::SettingsFile(), m_settings.language, settings::CaptionWindow::Split));

    // The file field follows its label and ends left of the browse button.
    m_fileLabel->adjustSize();
    m_fileLabel->resize(m_fileLabel->width(), kRowHeight);
    m_fileNameEdit->setGeometry(m_fileLabel->width() + 11, m_fileNameEdit->y(), 247 - m_fileLabel->width(), kRowHeight);

    // Usable while the book split or read last has folders left.
    const reading::LoadResult book = reading::loadPosition(std::nullopt);
    m_nextSetButton->setEnabled(book.status == reading::LoadStatus::Ok && book.position.hasNext());
}

void SplitDialog::showPartSize()
{
    m_partSizeLabel->setText(
        fromW1251(settings::partSizeLabel(m_partSizeStart, m_partSizeSlider->value(), m_partSizeEnd)));
}

void SplitDialog::browse()
{
    const QString name = FileDialog::getOpenFileName(
        this, QString(), FileDialog::fileFilter(m_texts.language(), FileDialog::Filter::SplitSources));
    if (!name.isEmpty())
        m_fileNameEdit->setText(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    QDir::setCurrent(m_startDirectory);
}

void SplitDialog::split()
{
    splitting::SplitRequest request;
    request.fileName = toNative(m_fileNameEdit->text());
    request.partKb = m_partSizeSlider->value();
    request.byChapter = m_byChapterBox->isChecked();
    request.encoding = m_settings.sourceEncoding;
    request.replacement = m_settings.replacement();
    request.toEndOfPage = m_texts.toEndOfPage;
    request.language = m_settings.messageLanguage();

    DialogReporter reporter(this, m_reporter);
    const splitting::SplitResult result = splitting::split(request, reporter);
    if (result.firstDirectoryDone) {
        splitting::enterParts(m_lists, result.firstDirectory);
        emit partsEntered();
    }
    if (result.status != splitting::SplitStatus::Done)
        return; // shown already; the dialog stays open for another try

    emit fileSplit();
    accept();
}

} // namespace quorvit::gui
