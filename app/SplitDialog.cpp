#include "SplitDialog.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "WindowCaptions.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "splitting/Split.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>

namespace quorvit::gui {

namespace {

// The split speaks through this from its own thread: every call is carried to
// the window's thread and waits there, so that a box is shown, owned by the
// dialog, before the split goes on or ends.
class DialogReporter final : public Reporter {
  public:
    DialogReporter(QWidget *dialog, Reporter &mainWindow) : m_dialog(dialog), m_main(mainWindow) {}
    void status(const std::string &text) override
    {
        onWindowThread([&] { m_main.status(text); });
    }
    void console(const std::string &line) override
    {
        onWindowThread([&] { m_main.console(line); });
    }
    void errorBox(const std::string &title, const std::string &text, BoxOwner owner) override
    {
        onWindowThread([&] {
            MessageBox::error(owner == BoxOwner::None ? nullptr : m_dialog, fromW1251(title), fromW1251(text));
        });
    }
    void fatalStop() override
    {
        onWindowThread([&] { m_main.fatalStop(); });
    }

  private:
    template <typename F> void onWindowThread(F &&call)
    {
        if (QThread::currentThread() == m_dialog->thread())
            call();
        else
            QMetaObject::invokeMethod(m_dialog, std::forward<F>(call), Qt::BlockingQueuedConnection);
    }

    QWidget *m_dialog;
    Reporter &m_main;
};

constexpr int kRowHeight = 23;

} // namespace

SplitDialog::SplitDialog(QWidget *owner, EntryLists &lists, const settings::Settings &settings,
                         const settings::InterfaceTexts &texts, Reporter &reporter, const QString &startDirectory)
    : SecondaryDialog(owner, QStringLiteral("TForm5"), 346, 90), m_lists(lists), m_settings(settings), m_texts(texts),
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
    m_partSizeLabel->setGeometry(8, 66, 250, 20);
    m_splitButton = named(new QPushButton(this), "SplitFile");
    m_splitButton->setGeometry(264, 58, 77, kRowHeight + 4);
    // While a split runs, its progress takes the place of the part size label
    // and Cancel the place of the split button.
    m_progressBar = named(new QProgressBar(this), "SplitProgress");
    m_progressBar->setGeometry(4, 64, 254, 22);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setAccessibleName(QStringLiteral("Split progress"));
    m_progressBar->hide();
    m_cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "SplitCancel");
    m_cancelButton->setGeometry(264, 58, 77, kRowHeight + 4);
    m_cancelButton->hide();
    applyCaptionTexts(settings::builtInCaptions(settings::CaptionWindow::Split));

    connect(m_partSizeSlider, &QSlider::valueChanged, this, &SplitDialog::showPartSize);
    connect(m_browseButton, &QPushButton::clicked, this, &SplitDialog::browse);
    connect(m_splitButton, &QPushButton::clicked, this, &SplitDialog::split);
    connect(m_cancelButton, &QPushButton::clicked, this, &SplitDialog::cancelSplit);
    // A file dropped on the dialog or its field becomes the file to split.
    setAcceptDrops(true);
    m_fileNameEdit->installEventFilter(this);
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
}

void SplitDialog::showPartSize()
{
    m_partSizeLabel->setText(
        fromW1251(settings::partSizeLabel(m_partSizeStart, m_partSizeSlider->value(), m_partSizeEnd)));
}

void SplitDialog::browse()
{
    const QString name =
        FileDialog::getOpenFileName(this, QString(), QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!name.isEmpty())
        m_fileNameEdit->setText(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    QDir::setCurrent(m_startDirectory);
}

bool SplitDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_fileNameEdit && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        !droppedFiles(static_cast<QDropEvent *>(event)->mimeData()).isEmpty()) {
        takeFileDrop(static_cast<QDropEvent *>(event));
        return true;
    }
    return SecondaryDialog::eventFilter(watched, event);
}

void SplitDialog::dragEnterEvent(QDragEnterEvent *event)
{
    takeFileDrop(event);
}

void SplitDialog::dropEvent(QDropEvent *event)
{
    takeFileDrop(event);
}

void SplitDialog::takeFileDrop(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty() || m_worker) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        m_fileNameEdit->setText(QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()));
}

bool SplitDialog::isSplitting() const
{
    return m_worker != nullptr;
}

void SplitDialog::split()
{
    if (m_worker)
        return;
    splitting::SplitRequest request;
    request.fileName = toNative(m_fileNameEdit->text());
    request.partKb = m_partSizeSlider->value();
    request.toEndOfPage = m_texts.toEndOfPage;
    request.language = m_settings.messageLanguage();
    request.progress = [this](const splitting::SplitProgress &progress) {
        // A burst of small parts must not flood the window's event queue.
        if (!m_progressPending) {
            m_progressPending = true;
            QMetaObject::invokeMethod(
                this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
        }
        return !m_cancel.load();
    };
    m_cancel = false;
    setRunning(true);
    auto result = std::make_shared<splitting::SplitResult>();
    auto reporter = std::make_shared<DialogReporter>(this, m_reporter);
    m_worker = QThread::create([request, result, reporter] { *result = splitting::split(request, *reporter); });
    connect(m_worker, &QThread::finished, this, [this, result] {
        m_worker->deleteLater();
        m_worker = nullptr;
        finishSplit(*result);
    });
    m_worker->start();
}

void SplitDialog::cancelSplit()
{
    m_cancel = true;
}

void SplitDialog::reject()
{
    // Closing stops a running split; its parts so far stay, as after Cancel.
    if (m_worker) {
        m_cancel = true;
        return;
    }
    SecondaryDialog::reject();
}

void SplitDialog::showProgress(const splitting::SplitProgress &progress)
{
    m_progressPending = false;
    if (!m_worker)
        return;
    const double share =
        progress.sourceBytes > 0 ? double(progress.sourceBytesRead) / double(progress.sourceBytes) : 1.0;
    m_progressBar->setValue(static_cast<int>(share * 1000));
    m_progressBar->setFormat(fromW1251(splitting::progressText(progress, m_settings.messageLanguage())));
}

void SplitDialog::setRunning(bool running)
{
    for (QWidget *control : std::initializer_list<QWidget *>{m_fileNameEdit, m_browseButton, m_partSizeSlider})
        control->setEnabled(!running);
    m_splitButton->setVisible(!running);
    m_partSizeLabel->setVisible(!running);
    m_progressBar->setValue(0);
    m_progressBar->setFormat(QString());
    m_progressBar->setVisible(running);
    m_cancelButton->setVisible(running);
    if (running)
        m_cancelButton->setFocus();
    else
        m_splitButton->setFocus();
}

void SplitDialog::finishSplit(const splitting::SplitResult &result)
{
    setRunning(false);
    if (result.status == splitting::SplitStatus::Halted)
        return; // the program is ending; nothing else may run
    if (result.firstDirectoryDone) {
        splitting::enterParts(m_lists, result.firstDirectory);
        emit partsEntered();
    }
    if (result.status != splitting::SplitStatus::Done)
        return; // failed (shown already) or cancelled: the dialog stays open
    emit fileSplit();
    accept();
}

} // namespace quorvit::gui
