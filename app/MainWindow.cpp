// SPDX-License-Identifier: GPL-2.0-or-later
#include "MainWindow.h"

#include "AboutDialog.h"
#include "AutofillDialog.h"
#include "FileDialog.h"
#include "FileDrops.h"
#include "GenerationController.h"
#include "MessageBox.h"
#include "PreviewWindow.h"
#include "QtReporter.h"
#include "QtText.h"
#include "SettingsDialog.h"
#include "SplitDialog.h"
#include "UploadController.h"
#include "WindowCaptions.h"

#include "ManualFile.h"
#include "PagePreview.h"
#include "WorkFolders.h"
#include "WorkbenchMessages.h"
#include "phone/DynamicPhoneLibrary.h"
#include "settings/CaptionTables.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <filesystem>

using namespace Qt::Literals::StringLiterals;

namespace quorvit::gui {

namespace {

using List = EntryLists::List;

constexpr int kConsoleHeight = 200;
constexpr int kConsoleStep = 10;

// %1 the manual's path.
constexpr Bilingual kNoManualViewer{"Нет программы, которая открыла бы руководство. Оно лежит здесь:\n%1",
                                    "No program to open the manual was found. The manual is here:\n%1"};

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

void MainWindow::setDialogs(AboutDialog *about, AutofillDialog *urlAutofill, AutofillDialog *captionAutofill,
                            SplitDialog *split, SettingsDialog *settings)
{
    if (m_split)
        disconnect(m_split, nullptr, this, nullptr);
    m_about = about;
    m_urlAutofill = urlAutofill;
    m_captionAutofill = captionAutofill;
    m_split = split;
    m_settingsDialog = settings;
    if (split)
        connect(split, &SplitDialog::nextSetRequested, this, &MainWindow::nextSet);
    if (settings)
        connect(settings, &SettingsDialog::settingsSaved, this, &MainWindow::applySavedSettings);
}

// ---------------------------------------------------------------- set-up

bool MainWindow::setUp()
{
    m_consoleOpen = false;
    if (m_consoleTimer && m_console->height() > 0)
        m_consoleTimer->start();
    m_progressBar->setValue(0);
    if (!m_bench->setUp())
        return false;
    showSettings();
    applyInterfaceTexts();
    return true;
}

void MainWindow::showSettings()
{
    const settings::Settings &settings = m_bench->settings();
    m_urlEdit->setText(fromW1251(settings.url));
    m_captionEdit->setText(fromW1251(settings.caption));
    m_fileNameEdit->setText(fromW1251(settings.fileName));
    m_resetButton->setVisible(settings.enableReset);
    m_manualAction->setVisible(settings.manual);
}

void MainWindow::applyInterfaceTexts()
{
    followInterfaceLanguage();
    applyCaptions(this, settings::readCaptions(settings::SettingsFile(), m_bench->settings().language,
                                               settings::CaptionWindow::Main));
    keepStepCaptions();
    // Cancel beside Upload says what the settings dialog's Cancel says.
    for (const settings::CaptionText &caption : settings::readCaptions(
             settings::SettingsFile(), m_bench->settings().language, settings::CaptionWindow::Settings)) {
        if (caption.target == "CancelBtn")
            m_cancelUploadButton->setText(fromW1251(caption.text));
    }
}

void MainWindow::followInterfaceLanguage()
{
    // Qt's own texts (file dialogs, standard buttons) speak the interface's
    // language; without Qt's translations installed they stay English.
    QCoreApplication::removeTranslator(&m_qtTranslator);
    if (m_bench->texts().language() != MessageLanguage::Russian)
        return;
    if (m_qtTranslator.isEmpty() &&
        !m_qtTranslator.load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(&m_qtTranslator);
}

Reporter &MainWindow::reporter()
{
    return *m_reporter;
}

QString MainWindow::startDirectory() const
{
    return fromNative(m_bench->folder().string());
}

bool MainWindow::isUploading() const
{
    return m_upload && m_upload->running();
}

bool MainWindow::isGenerating() const
{
    return m_generation && m_generation->running();
}

// ---------------------------------------------------------------- state

void MainWindow::showState()
{
    const Workbench &bench = *m_bench;
    showEntries();
    const std::array<std::pair<QPushButton *, QPushButton *>, 3> listButtons = {
        std::pair{m_addUrlButton, m_removeUrlButton}, std::pair{m_addCaptionButton, m_removeCaptionButton},
        std::pair{m_addFileButton, m_removeFileButton}};
    for (int list = 0; list < 3; ++list) {
        const entries::ListButtons buttons = bench.listButtons(static_cast<List>(list));
        listButtons[static_cast<std::size_t>(list)].first->setEnabled(buttons.add);
        listButtons[static_cast<std::size_t>(list)].second->setEnabled(buttons.del);
    }

    const bool open = bench.may(Action::EditEntries);
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_browseButton, m_urlEdit, m_captionEdit, m_fileNameEdit, m_urlList, m_captionList, m_fileList,
             m_urlAutofillButton, m_captionAutofillButton, m_splitButton, m_c350Button, m_c550Button, m_c650Button})
        control->setEnabled(open);
    m_splitAction->setEnabled(open);
    m_textToHtmlBox->setChecked(bench.textToHtml());
    m_textToHtmlBox->setEnabled(bench.htmlChangeable());
    QRadioButton *model = bench.model() == PhoneModel::C350   ? m_c350Button
                          : bench.model() == PhoneModel::C550 ? m_c550Button
                                                              : m_c650Button;
    model->setChecked(true);

    m_generateButton->setEnabled(bench.may(Action::Generate));
    m_resetButton->setEnabled(bench.resettable());
    m_newSetAction->setEnabled(bench.resettable());
    m_uploadButton->setEnabled(bench.phoneButtons());
    m_deleteButton->setEnabled(bench.phoneButtons());
    m_settingsAction->setEnabled(bench.may(Action::ApplySettings));
    m_nextSetAction->setEnabled(bench.may(Action::NextSet));
    m_previousSetAction->setEnabled(bench.may(Action::PreviousSet));
    m_nextSetAction->setText(
        stepCaption(m_stepCaptions[0], reading::Direction::Next, bench.stepText(reading::Direction::Next)));
    m_previousSetAction->setText(
        stepCaption(m_stepCaptions[1], reading::Direction::Previous, bench.stepText(reading::Direction::Previous)));
}

void MainWindow::showEntries()
{
    // Up to the last filled row: empty rows below it would only bring up a
    // vertical scroll bar.
    const auto show = [this](QPlainTextEdit *view, List list) {
        QStringList rows;
        for (int i = 0; i < EntryLists::kRows; ++i) {
            const std::string &row = m_bench->lists().row(list, i);
            // A file row shows the name; its tooltip, the whole path.
            rows << (list == List::File ? fromNative(entries::fileRowName(row)) : fromW1251(row));
        }
        while (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        QStringList &shown = m_shownRows[static_cast<std::size_t>(list)];
        if (rows != shown || view->toPlainText() != rows.join(u'\n'))
            view->setPlainText(rows.join(u'\n'));
        shown = rows;
    };
    show(m_urlList, List::Url);
    show(m_captionList, List::Caption);
    show(m_fileList, List::File);
}

// ---------------------------------------------------------------- entry lists

void MainWindow::addTextRow(List list, QLineEdit *edit)
{
    // The lists hold Windows-1251; a character it lacks would be lost.
    const settings::Windows1251Text text =
        settings::toWindows1251(m_bench->messageLanguage(), edit->text().toStdString());
    if (!text.text) {
        MessageBox::error(this, u"Quorvit"_s, QString::fromStdString(text.problem));
        return;
    }
    m_bench->addText(list, *text.text);
}

void MainWindow::addUrl()
{
    addTextRow(List::Url, m_urlEdit);
}

void MainWindow::addCaption()
{
    addTextRow(List::Caption, m_captionEdit);
}

void MainWindow::addFile()
{
    m_bench->addFile(toNative(m_fileNameEdit->text()));
}

void MainWindow::removeUrl()
{
    m_bench->removeLast(List::Url);
}

void MainWindow::removeCaption()
{
    m_bench->removeLast(List::Caption);
}

void MainWindow::removeFile()
{
    m_bench->removeLast(List::File);
}

void MainWindow::openPreview()
{
    const auto page = m_bench->previewPage(m_clickedFileRow);
    if (!page)
        return;
    const QImage image = preview::renderPage(page->body, {m_bench->model(), 2, true});
    auto *window = new PreviewWindow(this, fromNative(m_bench->lists().row(List::File, page->row)), image);
    window->show();
}

void MainWindow::browse()
{
    const QStringList chosen = FileDialog::getOpenFileNames(
        this, QString(), FileDialog::fileFilter(m_bench->texts().language(), FileDialog::Filter::EntryFiles));
    addChosenFiles(chosen);
    returnToFolder(m_bench->folder(), *m_reporter);
}

void MainWindow::addChosenFiles(const QStringList &chosen)
{
    if (chosen.isEmpty() || !m_bench->allowed(Action::EditEntries))
        return;
    m_fileNameEdit->setText(chosen.first());
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString &name : chosen)
        paths.push_back(toNative(name));
    m_bench->addFiles(paths);
}

bool MainWindow::openFiles(const QStringList &files)
{
    if (!isMinimized())
        raise();
    else
        showNormal();
    activateWindow();
    if (!m_bench->may(Action::EditEntries) || dialogOpen())
        return false;
    addChosenFiles(files);
    return true;
}

void MainWindow::resetAll()
{
    m_bench->reset();
    if (!m_bench->locked())
        m_progressBar->setValue(0);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (showFileRowTip(watched, event))
        return true;
    if (event->type() == QEvent::KeyPress)
        addOnEnter(watched, static_cast<const QKeyEvent *>(event));
    if (watched == m_fileList->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<const QMouseEvent *>(event)->position().toPoint();
        m_clickedFileRow = m_fileList->cursorForPosition(at).blockNumber();
        if (event->type() == QEvent::MouseButtonDblClick && m_clickedFileRow < m_bench->lists().count(List::File))
            openPreview();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::addOnEnter(QObject *watched, const QKeyEvent *key)
{
    // Whatever shift keys are held; other keys are left to the field.
    if (!isEnter(key))
        return false;
    const struct {
        QLineEdit *edit;
        QPushButton *add;
        void (MainWindow::*action)();
    } fields[] = {
        {m_urlEdit, m_addUrlButton, &MainWindow::addUrl},
        {m_captionEdit, m_addCaptionButton, &MainWindow::addCaption},
        {m_fileNameEdit, m_addFileButton, &MainWindow::addFile},
    };
    for (const auto &field : fields) {
        if (watched == field.edit && !field.edit->text().isEmpty() && field.add->isEnabled()) {
            (this->*field.action)();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- generation

void MainWindow::generate()
{
    // A book or a large text is read on a thread of its own, with Cancel.
    if (m_bench->generationIsLong())
        m_generation->generate();
    else
        m_bench->generate([this](int entriesDone) { m_progressBar->setValue(entriesDone); });
}

void MainWindow::nextSet()
{
    turnSet(reading::Direction::Next);
}

void MainWindow::previousSet()
{
    turnSet(reading::Direction::Previous);
}

void MainWindow::keepStepCaptions()
{
    // The set items' captions, before showState adds where they go.
    m_stepCaptions = {m_nextSetAction->text(), m_previousSetAction->text()};
    showState();
}

bool MainWindow::confirmTurn(reading::Direction direction)
{
    const MessageLanguage language = m_bench->texts().language();
    const std::optional<std::string> target = m_bench->stepText(direction);
    bool dontAsk = false;
    if (!MessageBox::confirm(this, fromW1251(localized(language, msg::ConfirmStepTitle)),
                             fromW1251(localized(language, msg::ConfirmStep)).arg(stepTarget(direction, target)),
                             fromW1251(localized(language, msg::DontAskAgain)), dontAsk)) {
        report(*m_reporter, localized(m_bench->messageLanguage(), msg::StepDeclined));
        return false;
    }
    if (dontAsk)
        m_bench->stopConfirmingSteps();
    return true;
}

void MainWindow::turnSet(reading::Direction direction)
{
    // Asked before anything changes: a No leaves the lists and the phone be.
    if (!m_bench->allowed(direction == reading::Direction::Next ? Action::NextSet : Action::PreviousSet))
        return;
    const bool asked = m_bench->stepNeedsConfirmation();
    if (asked && !confirmTurn(direction))
        return;
    reading::TurnHooks hooks;
    hooks.listsFilled = [this] { m_progressBar->setValue(0); };
    hooks.entryDone = [this](int entriesDone) { m_progressBar->setValue(entriesDone); };
    if (!m_bench->beginTurn(direction, hooks))
        return;
    // The set goes to the phone as Upload sends it, with its progress and
    // Cancel; the position moves only after a good upload.
    if (!m_bench->turnWantsUpload())
        m_bench->endTurn(reading::SetUpload::NoPhone);
    else if (!asked && m_bench->stepNeedsConfirmation() && !confirmTurn(direction))
        m_bench->endTurn(reading::SetUpload::Failed); // plugged in meanwhile, and declined
    else if (!m_upload->uploadTurn([this](bool uploaded) {
                 m_bench->endTurn(uploaded ? reading::SetUpload::Uploaded : reading::SetUpload::Failed);
             }))
        m_bench->endTurn(reading::SetUpload::Failed);
}

// ---------------------------------------------------------------- phone

void MainWindow::upload()
{
    m_upload->upload();
}

void MainWindow::cancelUpload()
{
    m_upload->cancel();
}

void MainWindow::deleteFromPhone()
{
    // The bar showed the generation; after a removal it would count nothing.
    if (m_bench->removeSet())
        m_progressBar->setValue(0);
}

void MainWindow::pollPhone()
{
    if (const auto tick = m_bench->poll())
        m_phoneStatusBar->showMessage(fromW1251(tick->statusLine));
}

// ---------------------------------------------------------------- frame

void MainWindow::slideConsole()
{
    int height = m_console->height();
    if (m_consoleOpen && height < kConsoleHeight)
        height += kConsoleStep;
    else if (!m_consoleOpen && height > 0)
        height -= kConsoleStep;
    if (height != m_console->height()) {
        m_console->setGeometry(0, 0, centralWidget()->width(), height);
        showNewestLine(m_console);
    }
    if (height == 0 || height == kConsoleHeight)
        m_consoleTimer->stop();
}

void MainWindow::toggleConsole()
{
    m_consoleOpen = !m_consoleOpen;
    m_consoleTimer->start();
}

bool MainWindow::dialogOpen() const
{
    for (const QWidget *dialog :
         std::initializer_list<const QWidget *>{m_about, m_urlAutofill, m_captionAutofill, m_split, m_settingsDialog}) {
        if (dialog && dialog->isVisible())
            return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window takes no input while a dialog is open, its close box included.
    if (dialogOpen()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The hidden or open secondary windows must not keep the program alive,
    // and an upload or removal whose box is open now ends before its next file.
    if (event->isAccepted()) {
        m_bench->phone().stop();
        QCoreApplication::quit();
    }
}

void MainWindow::openManual()
{
    // manual.chm of the working folder, else the installed manual. The
    // desktop decides what opens it; without a program for it (no xdg-open)
    // the box says where the manual lies.
    const std::filesystem::path file =
        manualFile(std::filesystem::current_path(), phone::executableDirectory(), m_bench->messageLanguage());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fromNative(file.string()))))
        MessageBox::error(
            this, fromW1251(localized(m_bench->messageLanguage(), msg::ErrorTitle)),
            fromW1251(localized(m_bench->messageLanguage(), kNoManualViewer)).arg(fromNative(file.string())));
}

void MainWindow::openSettings()
{
    if (m_settingsDialog)
        m_settingsDialog->showOverOwner();
}

void MainWindow::applySavedSettings()
{
    // A failed set-up has shown its error; the dialog stays open until the
    // user closes it.
    if (!m_bench->allowed(Action::ApplySettings))
        return;
    if (setUp() && m_settingsDialog)
        m_settingsDialog->accept();
}

void MainWindow::openAbout()
{
    if (m_about)
        m_about->showOverOwner();
}

void MainWindow::openUrlAutofill()
{
    if (!m_urlAutofill)
        return;
    m_urlAutofill->setMask(m_urlEdit->text());
    m_urlAutofill->showOverOwner();
}

void MainWindow::openCaptionAutofill()
{
    if (!m_captionAutofill)
        return;
    m_captionAutofill->setMask(m_captionEdit->text());
    m_captionAutofill->showOverOwner();
}

void MainWindow::openSplitForFileField()
{
    if (!m_split)
        return;
    m_split->setFileName(m_fileNameEdit->text());
    m_split->showOverOwner();
}

void MainWindow::openSplit()
{
    // The menu keeps the dialog's last file name.
    if (m_split)
        m_split->showOverOwner();
}

} // namespace quorvit::gui
