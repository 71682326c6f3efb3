#include "TForm5.h"

#include "AppHooks.h"
#include "DialogSupport.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "TForm1.h"
#include "settings/SettingsFile.h"
#include "splitting/Split.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The split speaks through this: lines go to the main window, boxes are owned
// by the dialog that is open, and a fatal error ends the program in order.
class DialogReporter final : public quorvit::Reporter {
public:
    DialogReporter(QWidget *dialog, quorvit::Reporter &mainWindow) : m_dialog(dialog), m_main(mainWindow) {}

    void status(const std::string &text) override { m_main.status(text); }
    void console(const std::string &line) override { m_main.console(line); }
    void errorBox(const std::string &title, const std::string &text, quorvit::BoxOwner owner) override
    {
        quorvit::gui::MessageBox::error(owner == quorvit::BoxOwner::None ? nullptr : m_dialog,
                                        quorvit::gui::fromW1251(title), quorvit::gui::fromW1251(text));
    }
    void fatalStop() override { quorvit::gui::fatalStop(); }

private:
    QWidget *m_dialog;
    quorvit::Reporter &m_main;
};

constexpr int kRowHeight = 23;

} // namespace

TForm5::TForm5(TForm1 *mainWindow) : m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Разрезание файла"));
    quorvit::gui::setUpDialogFrame(this, 346, 90);

    Label1 = named(new QLabel(QStringLiteral("Файл:"), this), "Label1");
    Label1->move(4, 6);
    EditFileName = named(new QLineEdit(QStringLiteral("test.txt"), this), "EditFileName");
    EditFileName->setGeometry(0, 6, 0, kRowHeight);
    BrowseFiles = named(new QPushButton(QStringLiteral("Обзор..."), this), "BrowseFiles");
    BrowseFiles->setGeometry(264, 5, 77, kRowHeight + 2);

    FilePartSize = named(new QSlider(Qt::Horizontal, this), "FilePartSize");
    FilePartSize->setRange(quorvit::splitting::kMinPartKb, quorvit::splitting::kMaxPartKb);
    FilePartSize->setValue(quorvit::splitting::kMinPartKb);
    FilePartSize->setTickPosition(QSlider::TicksBelow);
    FilePartSize->setTickInterval(5);
    FilePartSize->setPageStep(5);
    FilePartSize->setGeometry(4, 36, 254, 26);
    FilePartSizeLabel = named(new QLabel(this), "FilePartSizeLabel");
    FilePartSizeLabel->setGeometry(8, 66, 250, 20);
    SplitFile = named(new QPushButton(QStringLiteral("Разрезать"), this), "SplitFile");
    SplitFile->setGeometry(264, 58, 77, kRowHeight + 4);

    connect(FilePartSize, &QSlider::valueChanged, this, &TForm5::FilePartSizeChange);
    connect(BrowseFiles, &QPushButton::clicked, this, &TForm5::BrowseFilesClick);
    connect(SplitFile, &QPushButton::clicked, this, &TForm5::SplitFileClick);
    FormCreate();
}

void TForm5::FormCreate()
{
    {
        const quorvit::SettingsFile file;
        const std::string &language = m_mainWindow->settings().Language;
        using quorvit::gui::captionIfPresent;
        captionIfPresent(file, language, "SplitFileForm", [this](const QString &t) { setWindowTitle(t); });
        captionIfPresent(file, language, "File", [this](const QString &t) { Label1->setText(t); });
        captionIfPresent(file, language, "Browse", [this](const QString &t) { BrowseFiles->setText(t); });
        captionIfPresent(file, language, "Split", [this](const QString &t) { SplitFile->setText(t); });
        SizeLabelStart = quorvit::gui::captionWithDefault(file, language, "PartSize1", "Размер части:");
        SizeLabelEnd = quorvit::gui::captionWithDefault(file, language, "PartSize2", "Кб");
    }
    FilePartSizeChange();

    // The file field follows its label and ends left of BrowseFiles.
    Label1->adjustSize();
    Label1->resize(Label1->width(), kRowHeight);
    EditFileName->setGeometry(Label1->width() + 11, EditFileName->y(), 247 - Label1->width(), kRowHeight);
}

void TForm5::FilePartSizeChange()
{
    FilePartSizeLabel->setText(SizeLabelStart + QLatin1Char(' ') + QString::number(FilePartSize->value()) +
                               QLatin1Char(' ') + SizeLabelEnd);
}

void TForm5::BrowseFilesClick()
{
    const QString name = quorvit::gui::FileDialog::getOpenFileName(
        this, QString(), QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!name.isEmpty())
        EditFileName->setText(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    // The dialog may move the working directory, where the program keeps its files.
    QDir::setCurrent(m_mainWindow->startDirectory());
}

void TForm5::SplitFileClick()
{
    TForm1 &main = *m_mainWindow;
    quorvit::splitting::SplitRequest request;
    request.fileName = quorvit::gui::toNative(EditFileName->text());
    request.partKb = FilePartSize->value();
    request.toEndOfPage = main.texts().ToEndOfPage;
    request.language = main.settings().messageLanguage();

    DialogReporter reporter(this, main.reporter());
    const quorvit::splitting::SplitResult result = quorvit::splitting::split(request, reporter);
    if (result.status == quorvit::splitting::SplitStatus::Halted)
        return; // the program is ending; nothing else may run

    if (result.firstDirectoryDone) {
        const auto buttons = quorvit::splitting::enterParts(main.entries(), result.firstDirectory);
        if (buttons.enableDelFile)
            main.DelFile->setEnabled(true);
        if (buttons.disableAddFile)
            main.AddFile->setEnabled(false);
        main.showEntries();
    }
    if (result.status == quorvit::splitting::SplitStatus::Failed)
        return; // shown already; the dialog stays open

    // The parts hold HTML already.
    main.TextToHtml->setChecked(false);
    main.TextToHtml->setEnabled(false);
    main.reportText(main.texts().Message8);
    close();
}

void TForm5::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        FormCreate();
        quorvit::gui::centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void TForm5::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm5::FormClose()
{
    m_mainWindow->setEnabled(true);
}
