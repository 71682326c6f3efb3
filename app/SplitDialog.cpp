// SPDX-License-Identifier: GPL-2.0-or-later
#include "SplitDialog.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Report.h"
#include "WindowCaptions.h"
#include "Workbench.h"
#include "WorkerReporter.h"
#include "settings/SettingsFile.h"
#include "splitting/Split.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>

#include <algorithm>
#include <memory>

namespace quorvit::gui {

namespace {

constexpr int kRowHeight = 23;
constexpr int kButtonColumnX = 264;
constexpr int kButtonWidth = 77;
constexpr int kRightMargin = 5;
// Next set has a row of its own under a line, apart from Split, so that a
// click meant for one never lands on the other.
constexpr int kNextSetRowY = 98;
constexpr int kDialogHeight = kNextSetRowY + kRowHeight + 4 + 6;

// The width a button needs to show its whole caption: the text plus the
// style's frame and margins around it. Not the size hint, which some styles
// round up to a minimum wider than the designed column.
int widthForCaption(const QPushButton &button, const QString &text)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    option.rect = QRect(0, 0, kButtonWidth, button.height());
    const int frame =
        kButtonWidth - button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    return button.fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + frame;
}

} // namespace

SplitDialog::SplitDialog(QWidget *owner, Workbench &bench)
    : SecondaryDialog(owner, QStringLiteral("TForm5"), kButtonColumnX + kButtonWidth + kRightMargin, kDialogHeight),
      m_bench(bench)
{
    m_fileLabel = named(new QLabel(this), "Label1");
    m_fileLabel->move(4, 6);
    m_fileNameEdit = named(new QLineEdit(QStringLiteral("test.txt"), this), "EditFileName");
    m_fileNameEdit->setGeometry(0, 6, 0, kRowHeight);
    m_browseButton = named(new QPushButton(this), "BrowseFiles");
    m_browseButton->setGeometry(kButtonColumnX, 5, kButtonWidth, kRowHeight + 2);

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
    m_splitButton->setGeometry(kButtonColumnX, 31, kButtonWidth, kRowHeight + 4);
    m_cancelButton = named(new QPushButton(this), "CancelBtn");
    m_cancelButton->setGeometry(kButtonColumnX, 62, kButtonWidth, kRowHeight + 4);
    m_nextSetLine = named(new QFrame(this), "NextSetLine");
    m_nextSetLine->setFrameShape(QFrame::HLine);
    m_nextSetLine->setFrameShadow(QFrame::Sunken);
    m_nextSetButton = named(new QPushButton(this), "NextSet");
    m_nextSetButton->setAutoDefault(false);
    createSplitProgress();
    applyCaptionTexts(settings::builtInCaptions(settings::CaptionWindow::Split));

    connect(m_partSizeSlider, &QSlider::valueChanged, this, &SplitDialog::showPartSize);
    connect(m_browseButton, &QPushButton::clicked, this, &SplitDialog::browse);
    connect(m_splitButton, &QPushButton::clicked, this, &SplitDialog::split);
    connect(m_nextSetButton, &QPushButton::clicked, this, [this] {
        // Refused (an upload runs, say): the dialog stays, the status line says why.
        if (!m_bench.allowed(Action::NextSet))
            return;
        accept();
        emit nextSetRequested();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &SplitDialog::reject);
    m_benchListener = m_bench.addListener([this] { showNextSet(); });
    refresh();
}

void SplitDialog::showNextSet()
{
    m_nextSetButton->setEnabled(!m_worker && m_bench.may(Action::NextSet));
    // The book and the set it goes to; a long book name is cut in its middle.
    const std::optional<std::string> target = m_bench.stepText(reading::Direction::Next);
    const int room = m_nextSetButton->width() - widthForCaption(*m_nextSetButton, m_nextSetCaption) -
                     m_nextSetButton->fontMetrics().horizontalAdvance(QStringLiteral(" \u2014 "));
    QString shown = stepTarget(reading::Direction::Next, target);
    shown = m_nextSetButton->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(room, 0));
    m_nextSetButton->setText(target ? m_nextSetCaption + QStringLiteral(" \u2014 ") + shown : m_nextSetCaption);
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
        else if (caption.target == "NextSet")
            m_nextSetCaption = fromW1251(caption.text);
        else
            applyCaption(this, caption.target, fromW1251(caption.text));
    }
    showPartSize();
}

void SplitDialog::refresh()
{
    applyCaptionTexts(
        settings::readCaptions(settings::SettingsFile(), m_bench.settings().language, settings::CaptionWindow::Split));

    // The file field follows its label and ends left of the browse button.
    m_fileLabel->adjustSize();
    m_fileLabel->resize(m_fileLabel->width(), kRowHeight);
    m_fileNameEdit->setGeometry(m_fileLabel->width() + 11, m_fileNameEdit->y(), 247 - m_fileLabel->width(), kRowHeight);

    // The buttons keep their designed width unless a caption needs more; the
    // dialog widens with them.
    int buttonWidth = kButtonWidth;
    for (const QPushButton *button : {m_browseButton, m_splitButton, m_cancelButton})
        buttonWidth = std::max(buttonWidth, widthForCaption(*button, button->text()));
    for (QPushButton *button : {m_browseButton, m_splitButton, m_cancelButton})
        button->resize(buttonWidth, button->height());
    // Next set's row: the caption and the book, as wide as the dialog, or wider
    // where the caption alone needs it.
    const int rowWidth = std::max(kButtonColumnX + buttonWidth - 4,
                                  widthForCaption(*m_nextSetButton, m_nextSetCaption + QStringLiteral(" \u2014 ")));
    setFixedSize(4 + rowWidth + kRightMargin, height());
    m_nextSetLine->setGeometry(4, kNextSetRowY - 6, rowWidth, 2);
    m_nextSetButton->setGeometry(4, kNextSetRowY, rowWidth, kRowHeight + 4);

    // Usable while the book split or read last has folders left, and
    // nothing else runs.
    m_bench.refreshBook();
    showNextSet();
}

void SplitDialog::showPartSize()
{
    m_partSizeLabel->setText(
        fromW1251(settings::partSizeLabel(m_partSizeStart, m_partSizeSlider->value(), m_partSizeEnd)));
}

void SplitDialog::browse()
{
    const QString name = FileDialog::getOpenFileName(
        this, QString(), FileDialog::fileFilter(m_bench.texts().language(), FileDialog::Filter::SplitSources));
    if (!name.isEmpty())
        m_fileNameEdit->setText(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    QDir::setCurrent(fromNative(m_bench.folder().string()));
}

void SplitDialog::split()
{
    if (m_worker)
        return;
    std::optional<splitting::SplitRequest> asked =
        m_bench.beginSplit(toNative(m_fileNameEdit->text()), m_partSizeSlider->value(), m_byChapterBox->isChecked());
    if (!asked)
        return; // the status line says why
    splitting::SplitRequest request = std::move(*asked);
    request.progress = [this](const splitting::SplitProgress &progress) {
        // A burst of small parts must not flood the window's event queue.
        if (!m_progressPending.exchange(true))
            QMetaObject::invokeMethod(
                this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
        return !m_cancel;
    };

    m_cancel = false;
    setRunning(true);
    auto result = std::make_shared<splitting::SplitResult>();
    // Lines go to the main window, boxes are owned by the dialog.
    auto reporter = std::make_shared<WorkerReporter>(
        this, m_bench.reporter(),
        [this](const std::string &title, const std::string &text, BoxOwner owner) {
            MessageBox::error(owner == BoxOwner::None ? nullptr : this, fromW1251(title), fromW1251(text));
        },
        m_closing);
    m_worker = QThread::create([request, result, reporter] { *result = splitting::split(request, *reporter); });
    connect(m_worker, &QThread::finished, this, [this, result] {
        m_worker->deleteLater();
        m_worker = nullptr;
        finishSplit(*result);
    });
    m_worker->start();
}

// ---------------------------------------------------------------- long work

void SplitDialog::createSplitProgress()
{
    m_progressBar = named(new QProgressBar(this), "SplitProgress");
    m_progressBar->setGeometry(4, 64, 254, 22);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setAccessibleName(QStringLiteral("Split progress"));
    m_progressBar->hide();
    setAcceptDrops(true);
    m_fileNameEdit->installEventFilter(this);

    // Fields named by their labels for screen readers; a caption's '&' is a
    // mnemonic. Tab goes row by row.
    m_fileLabel->setBuddy(m_fileNameEdit);
    m_partSizeLabel->setBuddy(m_partSizeSlider);
    QWidget *const order[] = {m_fileNameEdit, m_browseButton, m_partSizeSlider, m_splitButton,
                              m_byChapterBox, m_cancelButton, m_nextSetButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

SplitDialog::~SplitDialog()
{
    m_bench.removeListener(m_benchListener);
    if (!m_worker)
        return;
    disconnect(m_worker, nullptr, this, nullptr);
    m_closing = true;
    m_cancel = true;
    // The split may wait for a call it sent here: answer those (dropped) until it ends.
    WorkerReporter::answerUntil(this, [this] { return m_worker->isFinished(); });
    m_worker->wait();
    delete m_worker;
}

void SplitDialog::reject()
{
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
    m_progressBar->setValue(static_cast<int>(share * m_progressBar->maximum()));
    m_progressBar->setFormat(fromW1251(splitting::progressText(progress, m_bench.messageLanguage())));
}

void SplitDialog::setRunning(bool running)
{
    for (QWidget *control : std::initializer_list<QWidget *>{m_fileNameEdit, m_browseButton, m_partSizeSlider,
                                                             m_byChapterBox, m_nextSetButton})
        control->setEnabled(!running);
    if (!running)
        refresh(); // Next set follows the position the split stored
    m_splitButton->setVisible(!running);
    m_partSizeLabel->setVisible(!running);
    m_byChapterBox->setVisible(!running);
    m_progressBar->setValue(0);
    m_progressBar->setFormat(QString());
    m_progressBar->setVisible(running);
    (running ? m_cancelButton : m_splitButton)->setFocus();
}

void SplitDialog::finishSplit(const splitting::SplitResult &result)
{
    const Workbench::SplitEnd end = m_bench.endSplit(result);
    setRunning(false);
    if (end.partsEntered)
        emit partsEntered();
    if (!end.done)
        return; // failed (shown already) or cancelled: the dialog stays open
    emit fileSplit();
    accept();
}

// ---------------------------------------------------------------- drops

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

} // namespace quorvit::gui
