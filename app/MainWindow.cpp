#include "MainWindow.h"

#include "AboutDialog.h"
#include "AutofillDialog.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "PreviewWindow.h"
#include "QtReporter.h"
#include "QtText.h"
#include "SettingsDialog.h"
#include "SplitDialog.h"
#include "WindowCaptions.h"
#include "WorkerReporter.h"

#include "ManualFile.h"
#include "PagePreview.h"
#include "WorkFolders.h"
#include "generation/GenerationRun.h"
#include "generation/SourcePage.h"
#include "phone/DynamicPhoneLibrary.h"
#include "settings/CaptionTables.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"
#include "text/Format.h"
#include "text/SourceEncoding.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <filesystem>

// The menu icons and the program icon, drawn for this program.
#include "../resources/icons/exit.xpm"
#include "../resources/icons/manual.xpm"
#include "../resources/icons/options.xpm"
#include "../resources/icons/quorvit.xpm"
#include "../resources/icons/split.xpm"

using namespace Qt::Literals::StringLiterals;

namespace quorvit::gui {

namespace {

using List = EntryLists::List;

constexpr int kClientWidth = 529;
constexpr int kClientHeight = 370;
constexpr int kConsoleHeight = 200;
constexpr int kConsoleStep = 10;

// %1 the manual's path.
constexpr Bilingual kNoManualViewer{"Нет программы, которая открыла бы руководство. Оно лежит здесь:\n%1",
                                    "No program to open the manual was found. The manual is here:\n%1"};

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

template <typename T> T *named(T *object, const QString &name)
{
    object->setObjectName(name);
    return object;
}

} // namespace

MainWindow::MainWindow(phone::PhoneLibrary *library, std::string libraryProblem)
    : m_phone(library, std::move(libraryProblem))
{
    setObjectName(u"TForm1"_s);
    setWindowTitle(u"Quorvit"_s);
    setWindowIcon(QIcon(QPixmap(quorvit_xpm)));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto *area = named(new QWidget(this), u"ClientArea"_s);
    setCentralWidget(area);
    createEntryControls(area);
    createCommandControls(area);
    createStatusLinesAndConsole(area);
    layOutControls(area);
    connectControls();
    createMenus();
    setUpDesktopAccess();
    applyCaptions(this, settings::builtInCaptions(settings::CaptionWindow::Main));
    m_reporter = std::make_unique<QtReporter>(this, m_statusBar, m_console);
    fitClientArea();

    followInterfaceLanguage(); // the built-in texts, should the set-up fail before its own
    setUp();

    createTimers();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow()
{
    stopUploadWorker();
}

// ---------------------------------------------------------------- building

void MainWindow::createEntryControls(QWidget *area)
{
    const auto label = [area](const QString &name) {
        auto *created = named(new QLabel(area), name);
        QFont bold = created->font();
        bold.setBold(true);
        created->setFont(bold);
        return created;
    };
    const auto edit = [this, area](const QString &name) {
        auto *created = named(new QLineEdit(area), name);
        created->installEventFilter(this); // Enter adds
        return created;
    };
    const auto button = [area](const QString &name) {
        auto *created = named(new QPushButton(area), name);
        created->setAutoDefault(false);
        return created;
    };
    const auto list = [area](const QString &name) {
        auto *created = named(new QPlainTextEdit(area), name);
        created->setReadOnly(true);
        created->setLineWrapMode(QPlainTextEdit::NoWrap);
        created->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        created->setTabChangesFocus(true);
        created->setFocusPolicy(Qt::ClickFocus); // not a tab stop
        // The lists take the room that is left, never widen the window.
        created->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        created->setMinimumHeight(60);
        return created;
    };

    m_urlLabel = label(u"Label1"_s);
    m_captionLabel = label(u"Label2"_s);
    m_fileLabel = label(u"Label3"_s);
    m_urlEdit = edit(u"EditURL"_s);
    m_captionEdit = edit(u"EditCaption"_s);
    m_fileNameEdit = edit(u"EditFileName"_s);
    m_resetButton = button(u"ResetAll"_s);
    m_browseButton = button(u"Browse"_s);
    m_addUrlButton = button(u"AddURL"_s);
    m_addCaptionButton = button(u"AddCaption"_s);
    m_addFileButton = button(u"AddFile"_s);
    m_removeUrlButton = button(u"DelURL"_s);
    m_removeCaptionButton = button(u"DelCaption"_s);
    m_removeFileButton = button(u"DelFile"_s);
    m_urlAutofillButton = button(u"AutoURL"_s);
    m_captionAutofillButton = button(u"AutoCaption"_s);
    m_splitButton = button(u"SplitFile"_s);
    m_urlList = list(u"MemoURL"_s);
    m_captionList = list(u"MemoCaption"_s);
    m_fileList = list(u"MemoFileName"_s);
    m_fileList->viewport()->installEventFilter(this); // a click picks the row to preview
    m_previewButton = button(u"Preview"_s);

    m_resetButton->setEnabled(false);
    // Shown only by the setting EnableReset, which a failed set-up never reads.
    m_resetButton->setVisible(false);
    for (QPushButton *remove : {m_removeUrlButton, m_removeCaptionButton, m_removeFileButton})
        remove->setEnabled(false);
}

void MainWindow::createCommandControls(QWidget *area)
{
    m_textToHtmlBox = named(new QCheckBox(area), u"TextToHtml"_s);
    for (auto [member, name] : {std::pair{&m_uploadButton, u"Upload"_s}, std::pair{&m_generateButton, u"MakeFiles"_s},
                                std::pair{&m_deleteButton, u"Delete"_s}}) {
        *member = named(new QPushButton(area), name);
        (*member)->setAutoDefault(false);
    }
    m_uploadButton->setEnabled(false);
    m_deleteButton->setEnabled(false);

    m_modelPanel = named(new QFrame(area), u"Panel1"_s);
    m_modelPanel->setFrameShape(QFrame::StyledPanel);
    m_modelPanel->setFrameShadow(QFrame::Sunken);
    m_c350Button = named(new QRadioButton(u"C350"_s, m_modelPanel), u"C350"_s);
    m_c550Button = named(new QRadioButton(u"C550"_s, m_modelPanel), u"C550"_s);
    m_c650Button = named(new QRadioButton(u"C650"_s, m_modelPanel), u"c650"_s);
    m_c350Button->setChecked(true);
    auto *panelLayout = new QHBoxLayout(m_modelPanel);
    panelLayout->setContentsMargins(6, 2, 6, 2);
    for (QRadioButton *model : {m_c350Button, m_c550Button, m_c650Button})
        panelLayout->addWidget(model);

    m_progressBar = named(new QProgressBar(area), u"Progress"_s);
    m_progressBar->setRange(0, EntryLists::kRows);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_progressBar->setFixedHeight(14);
}

void MainWindow::createStatusLinesAndConsole(QWidget *area)
{
    m_statusBar = named(new QStatusBar(area), u"StatusBar1"_s);
    m_statusBar->setSizeGripEnabled(false);
    m_phoneStatusBar = named(new QStatusBar(area), u"StatusBar2"_s);
    m_phoneStatusBar->setSizeGripEnabled(false);

    // Lies over the top of the window, outside every layout; slideConsole moves it.
    m_console = named(new QPlainTextEdit(area), u"Console"_s);
    m_console->setReadOnly(true);
    m_console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_console->setFocusPolicy(Qt::ClickFocus);
}

void MainWindow::layOutControls(QWidget *area)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    auto *fileLabelRow = new QHBoxLayout;
    fileLabelRow->addWidget(m_fileLabel);
    fileLabelRow->addStretch();
    fileLabelRow->addWidget(m_resetButton);
    auto *fileEditRow = new QHBoxLayout;
    fileEditRow->setSpacing(4);
    fileEditRow->addWidget(m_fileNameEdit, 1);
    fileEditRow->addWidget(m_browseButton);
    grid->addWidget(m_urlLabel, 0, 0, Qt::AlignBottom);
    grid->addWidget(m_captionLabel, 0, 1, Qt::AlignBottom);
    grid->addLayout(fileLabelRow, 0, 2);
    grid->addWidget(m_urlEdit, 1, 0);
    grid->addWidget(m_captionEdit, 1, 1);
    grid->addLayout(fileEditRow, 1, 2);
    QWidget *const rows[][3] = {
        {m_addUrlButton, m_addCaptionButton, m_addFileButton},
        {m_removeUrlButton, m_removeCaptionButton, m_removeFileButton},
        {m_urlAutofillButton, m_captionAutofillButton, m_splitButton},
        {m_urlList, m_captionList, m_fileList},
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            grid->addWidget(rows[row][column], row + 2, column);
    }
    grid->setRowStretch(5, 1);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);

    auto *commands = new QHBoxLayout;
    commands->setSpacing(6);
    commands->addWidget(m_uploadButton);
    commands->addWidget(m_modelPanel);
    commands->addWidget(m_generateButton);
    commands->addWidget(m_deleteButton);
    commands->addWidget(m_previewButton);
    commands->addStretch();

    auto *content = new QVBoxLayout;
    content->setContentsMargins(8, 4, 8, 4);
    content->setSpacing(4);
    content->addLayout(grid, 1);
    content->addWidget(m_textToHtmlBox);
    content->addLayout(commands);
    content->addWidget(m_progressBar);

    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content, 1);
    outer->addWidget(m_statusBar);
    outer->addWidget(m_phoneStatusBar);
}

void MainWindow::connectControls()
{
    const std::pair<QPushButton *, void (MainWindow::*)()> clicks[] = {
        {m_addUrlButton, &MainWindow::addUrl},
        {m_addCaptionButton, &MainWindow::addCaption},
        {m_addFileButton, &MainWindow::addFile},
        {m_removeUrlButton, &MainWindow::removeUrl},
        {m_removeCaptionButton, &MainWindow::removeCaption},
        {m_removeFileButton, &MainWindow::removeFile},
        {m_browseButton, &MainWindow::browse},
        {m_resetButton, &MainWindow::resetAll},
        {m_urlAutofillButton, &MainWindow::openUrlAutofill},
        {m_captionAutofillButton, &MainWindow::openCaptionAutofill},
        {m_splitButton, &MainWindow::openSplitForFileField},
        {m_generateButton, &MainWindow::generate},
        {m_uploadButton, &MainWindow::upload},
        {m_deleteButton, &MainWindow::deleteFromPhone},
        {m_previewButton, &MainWindow::openPreview},
    };
    for (const auto &[button, slot] : clicks)
        connect(button, &QPushButton::clicked, this, slot);
}

void MainWindow::createMenus()
{
    const auto item = [this](QMenu *menu, const QString &name, void (MainWindow::*slot)(), const char *const *icon) {
        auto *action = named(new QAction(this), name);
        if (icon)
            action->setIcon(QIcon(QPixmap(icon)));
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const auto menu = [this](const QString &name) { return named(menuBar()->addMenu(QString()), name); };

    m_fileMenu = menu(u"A1"_s);
    m_splitAction = item(m_fileMenu, u"Split"_s, &MainWindow::openSplit, split_xpm);
    m_nextSetAction = item(m_fileMenu, u"NextSet"_s, &MainWindow::nextSet, nullptr);
    m_previousSetAction = item(m_fileMenu, u"PreviousSet"_s, &MainWindow::previousSet, nullptr);
    m_fileMenu->addSeparator()->setObjectName(u"N3"_s);
    m_consoleAction = item(m_fileMenu, u"Cons"_s, &MainWindow::toggleConsole, nullptr);
    m_settingsAction = item(m_fileMenu, u"Options"_s, &MainWindow::openSettings, options_xpm);
    m_fileMenu->addSeparator()->setObjectName(u"N1"_s);
    m_exitAction = named(new QAction(QIcon(QPixmap(exit_xpm)), QString(), this), u"Exit"_s);
    m_fileMenu->addAction(m_exitAction);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::close);

    m_phoneMenu = menu(u"PhoneMenu"_s);
    m_phoneDeleteAction = item(m_phoneMenu, u"PhoneDelete"_s, &MainWindow::deleteFromPhone, nullptr);
    m_phoneUploadAction = item(m_phoneMenu, u"PhoneUpload"_s, &MainWindow::upload, nullptr);

    m_helpMenu = menu(u"N2"_s);
    m_manualAction = item(m_helpMenu, u"Manual"_s, &MainWindow::openManual, manual_xpm);
    m_aboutAction = item(m_helpMenu, u"About"_s, &MainWindow::openAbout, nullptr);
}

void MainWindow::createTimers()
{
    m_phoneTimer = named(new QTimer(this), u"Timer1"_s);
    m_phoneTimer->setInterval(1000);
    connect(m_phoneTimer, &QTimer::timeout, this, &MainWindow::pollPhone);
    m_phoneTimer->start();
    // Runs only while the console slides, so that an idle window sleeps.
    m_consoleTimer = named(new QTimer(this), u"Timer2"_s);
    m_consoleTimer->setInterval(10);
    connect(m_consoleTimer, &QTimer::timeout, this, &MainWindow::slideConsole);
}

void MainWindow::fitClientArea()
{
    // The client area keeps its designed size unless the fonts need more.
    QWidget *area = centralWidget();
    const QSize hint = area->sizeHint();
    area->setFixedSize(std::max(kClientWidth, hint.width()), std::max(kClientHeight, hint.height()));
    m_console->setGeometry(0, 0, area->width(), 0);
    m_console->raise();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::setDialogs(AboutDialog *about, AutofillDialog *urlAutofill, AutofillDialog *captionAutofill,
                            SplitDialog *split, SettingsDialog *settings)
{
    for (QObject *old : std::initializer_list<QObject *>{m_urlAutofill, m_captionAutofill, m_split, m_settingsDialog}) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    m_about = about;
    m_urlAutofill = urlAutofill;
    m_captionAutofill = captionAutofill;
    m_split = split;
    m_settingsDialog = settings;

    for (AutofillDialog *autofill : {urlAutofill, captionAutofill}) {
        if (!autofill)
            continue;
        const List list = autofill->target();
        connect(autofill, &AutofillDialog::rowsFilled, this, [this, list] {
            showEntries();
            updateListButtons(list);
        });
        connect(autofill, &AutofillDialog::closed, this, [this, list] { updateListButtons(list); });
    }
    if (split) {
        connect(split, &SplitDialog::partsEntered, this, [this] {
            showEntries();
            updateListButtons(List::File);
        });
        connect(split, &SplitDialog::fileSplit, this, &MainWindow::reportFileSplit);
        connect(split, &SplitDialog::nextSetRequested, this, &MainWindow::nextSet);
    }
    if (settings)
        connect(settings, &SettingsDialog::settingsSaved, this, &MainWindow::applySavedSettings);
}

// ---------------------------------------------------------------- set-up

bool MainWindow::setUp()
{
    m_phone.start();
    m_consoleOpen = false;
    if (m_consoleTimer && m_console->height() > 0)
        m_consoleTimer->start();
    m_startDirectory = QDir::currentPath();
    // The rows go with the counts: rows left on screen would be generated
    // into a list naming files never written, and could not be removed.
    entries::reset(m_lists);
    showEntries();
    for (List list : {List::Url, List::Caption, List::File})
        updateListButtons(list);
    if (!m_generated)
        m_textToHtmlBox->setEnabled(true);
    if (!makeWorkFolders(*m_reporter))
        return false;
    applySettings();
    applyInterfaceTexts();
    updateBookActions();
    return true;
}

void MainWindow::applySettings()
{
    const settings::SettingsFile file;
    m_settings = settings::Settings::load(file);
    // A file too large to be read gives the built-in settings, and the user is told.
    if (const auto problem = file.readProblem(m_settings.messageLanguage()))
        standardError(*m_reporter, *problem);
    m_urlEdit->setText(fromW1251(m_settings.url));
    m_captionEdit->setText(fromW1251(m_settings.caption));
    m_fileNameEdit->setText(fromW1251(m_settings.fileName));
    m_textToHtmlBox->setChecked(m_settings.textToHtml);
    m_resetButton->setVisible(m_settings.enableReset);
    m_manualAction->setVisible(m_settings.manual);
    // A PhoneType that names no model leaves the model buttons as they are.
    if (auto model = m_settings.storedModel()) {
        switch (*model) {
        case PhoneModel::C350: m_c350Button->setChecked(true); break;
        case PhoneModel::C550: m_c550Button->setChecked(true); break;
        case PhoneModel::C650: m_c650Button->setChecked(true); break;
        }
    }
}

void MainWindow::applyInterfaceTexts()
{
    const settings::SettingsFile file;
    m_texts = settings::InterfaceTexts::load(file, m_settings.language);
    followInterfaceLanguage();
    reportText(m_texts.startMessage);
    applyCaptions(this, settings::readCaptions(file, m_settings.language, settings::CaptionWindow::Main));
}

void MainWindow::followInterfaceLanguage()
{
    // Qt's own texts (file dialogs, standard buttons) speak the interface's
    // language; without Qt's translations installed they stay English.
    QCoreApplication::removeTranslator(&m_qtTranslator);
    if (m_texts.language() != MessageLanguage::Russian)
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

void MainWindow::reportText(const std::string &text)
{
    report(*m_reporter, text);
}

PhoneModel MainWindow::selectedModel() const
{
    // Looked at in this order, as the model buttons are.
    if (m_c350Button->isChecked())
        return PhoneModel::C350;
    if (m_c550Button->isChecked())
        return PhoneModel::C550;
    if (m_c650Button->isChecked())
        return PhoneModel::C650;
    return PhoneModel::C350;
}

// ---------------------------------------------------------------- entry lists

void MainWindow::showEntries()
{
    // Up to the last filled row: empty rows below it would only bring up a
    // vertical scroll bar.
    const auto show = [this](QPlainTextEdit *view, List list, bool native) {
        QStringList rows;
        for (int i = 0; i < EntryLists::kRows; ++i) {
            const std::string &row = m_lists.row(list, i);
            // A file row shows the name; its tooltip, the whole path.
            rows << (native ? fromNative(entries::fileRowName(row)) : fromW1251(row));
        }
        while (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        view->setPlainText(rows.join(u'\n'));
    };
    show(m_urlList, List::Url, false);
    show(m_captionList, List::Caption, false);
    show(m_fileList, List::File, true);
}

void MainWindow::updateListButtons(List list)
{
    QPushButton *add = list == List::Url       ? m_addUrlButton
                       : list == List::Caption ? m_addCaptionButton
                                               : m_addFileButton;
    QPushButton *remove = list == List::Url       ? m_removeUrlButton
                          : list == List::Caption ? m_removeCaptionButton
                                                  : m_removeFileButton;
    const entries::ListButtons buttons = entries::listButtons(m_lists, list, m_generated);
    add->setEnabled(buttons.add);
    remove->setEnabled(buttons.del);
}

void MainWindow::reportOutcome(entries::Outcome outcome)
{
    switch (outcome) {
    case entries::Outcome::Nothing: return;
    case entries::Outcome::Added: reportText(m_texts.entryAdded); return;
    case entries::Outcome::Empty: reportText(m_texts.nothingEntered); return;
    case entries::Outcome::NoSuchFile: reportText(m_texts.noSuchFile); return;
    case entries::Outcome::Removed: reportText(m_texts.entryRemoved); return;
    case entries::Outcome::Reset: reportText(m_texts.resetDone); return;
    }
}

void MainWindow::addTextRow(List list, QLineEdit *edit)
{
    // The lists hold Windows-1251; a character it lacks would be lost.
    const settings::Windows1251Text text = settings::toWindows1251(messageLanguage(), edit->text().toStdString());
    if (!text.text) {
        MessageBox::error(this, u"Quorvit"_s, QString::fromStdString(text.problem));
        return;
    }
    const entries::Outcome outcome = entries::addText(m_lists, list, *text.text);
    showEntries();
    updateListButtons(list);
    reportOutcome(outcome);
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
    const std::string fileName = toNative(m_fileNameEdit->text());
    const entries::Outcome outcome = entries::addFile(m_lists, fileName);
    showEntries();
    updateListButtons(List::File);
    reportOutcome(outcome);
    if (outcome == entries::Outcome::Added)
        tellEncoding(fileName);
}

void MainWindow::tellEncoding(const std::string &fileName)
{
    const auto reading = text::resolveFileEncoding(m_settings.sourceEncoding, fileName);
    if (reading && text::worthTelling(*reading))
        reportText(text::encodingNotice(messageLanguage(), fileName, *reading));
}

void MainWindow::openPreview()
{
    const int count = m_lists.count(List::File);
    if (count == 0) {
        reportText(m_texts.nothingToGenerate);
        return;
    }
    const int row = m_clickedFileRow >= 0 && m_clickedFileRow < count ? m_clickedFileRow : count - 1;
    std::string title = m_lists.row(List::Caption, row);
    if (title.empty()) {
        text::FormatResult filled = text::formatPattern(m_settings.defaultCaption, std::to_string(row + 1));
        title = filled ? std::move(*filled.text) : std::string();
    }
    const std::string fileName = m_lists.row(List::File, row);
    const generation::PageBodyOptions options{selectedModel(), m_textToHtmlBox->isChecked(), title,
                                              m_texts.toEndOfPage};
    // More than any page may hold: a longer one is refused by Generate anyway.
    constexpr std::size_t kBodyKept = 256 * 1024;
    const generation::SourcePage page = generation::sourcePage(fileName, options, m_settings.sourceEncoding,
                                                               m_settings.replacement(), messageLanguage(), kBodyKept);
    if (page.status == generation::SourcePage::Status::Unreadable) {
        reportText(m_texts.noSuchFile);
        return;
    }
    if (page.status == generation::SourcePage::Status::Refused) {
        MessageBox::error(this, u"Quorvit"_s, fromW1251(page.problem));
        return;
    }
    const QImage image = preview::renderPage(page.body, {selectedModel(), 2, true});
    auto *window = new PreviewWindow(this, fromNative(fileName), image);
    window->show();
}

void MainWindow::removeRow(List list)
{
    const entries::Outcome outcome = entries::removeLast(m_lists, list);
    if (outcome == entries::Outcome::Nothing)
        return; // an empty list: not even the buttons change
    showEntries();
    updateListButtons(list);
    // The split disables the HTML conversion for its parts; an empty file
    // list gives the choice back.
    if (list == List::File && m_lists.count(List::File) == 0)
        m_textToHtmlBox->setEnabled(true);
    reportOutcome(outcome);
}

void MainWindow::removeUrl()
{
    removeRow(List::Url);
}

void MainWindow::removeCaption()
{
    removeRow(List::Caption);
}

void MainWindow::removeFile()
{
    removeRow(List::File);
}

void MainWindow::browse()
{
    const QStringList chosen = FileDialog::getOpenFileNames(
        this, QString(), FileDialog::fileFilter(m_texts.language(), FileDialog::Filter::EntryFiles));
    addChosenFiles(chosen);
    returnToFolder(toNative(m_startDirectory), *m_reporter);
}

void MainWindow::addChosenFiles(const QStringList &chosen)
{
    if (chosen.isEmpty())
        return;
    m_fileNameEdit->setText(chosen.first());
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString &name : chosen)
        paths.push_back(toNative(name));
    entries::addChosenFiles(m_lists, paths);
    showEntries();
    updateListButtons(List::File);
    for (const std::string &path : paths)
        tellEncoding(path);
}

bool MainWindow::openFiles(const QStringList &files)
{
    if (!isMinimized())
        raise();
    else
        showNormal();
    activateWindow();
    if (!m_browseButton->isEnabled() || dialogOpen())
        return false;
    addChosenFiles(files);
    return true;
}

void MainWindow::resetAll()
{
    if (!returnToFolder(toNative(m_startDirectory), *m_reporter))
        return;
    entries::reset(m_lists);
    m_generated = false;
    setEntryControlsEnabled(true);
    m_textToHtmlBox->setChecked(false);
    m_resetButton->setEnabled(false);
    m_c350Button->setChecked(true);
    m_progressBar->setValue(0);
    showEntries();
    for (List list : {List::Url, List::Caption, List::File})
        updateListButtons(list);
    reportText(m_texts.resetDone);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (takeDesktopEvent(watched, event))
        return true;
    if (event->type() == QEvent::KeyPress)
        addOnEnter(watched, static_cast<const QKeyEvent *>(event));
    if (watched == m_fileList->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<const QMouseEvent *>(event)->position().toPoint();
        m_clickedFileRow = m_fileList->cursorForPosition(at).blockNumber();
        if (event->type() == QEvent::MouseButtonDblClick && m_clickedFileRow < m_lists.count(List::File))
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

void MainWindow::setEntryControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_browseButton, m_urlEdit, m_captionEdit, m_fileNameEdit, m_addUrlButton, m_addCaptionButton,
             m_addFileButton, m_generateButton, m_textToHtmlBox, m_urlList, m_captionList, m_fileList,
             m_urlAutofillButton, m_captionAutofillButton, m_splitButton, m_c350Button, m_c550Button, m_c650Button})
        w->setEnabled(enabled);
    m_splitAction->setEnabled(enabled);
}

void MainWindow::lockEntryControls()
{
    m_generated = true;
    setEntryControlsEnabled(false);
    for (QPushButton *remove : {m_removeUrlButton, m_removeCaptionButton, m_removeFileButton})
        remove->setEnabled(false);
    m_resetButton->setEnabled(true);
}

void MainWindow::generate()
{
    const generation::GenerationRequest request{m_lists, selectedModel(), m_textToHtmlBox->isChecked(), m_settings,
                                                m_texts};
    generation::generateSet(request, *m_reporter, [this](int entriesDone) {
        lockEntryControls();
        m_progressBar->setValue(entriesDone);
    });
}

void MainWindow::reportFileSplit()
{
    // The parts hold HTML already.
    m_textToHtmlBox->setChecked(false);
    m_textToHtmlBox->setEnabled(false);
    reportText(m_texts.fileSplit);
    updateBookActions();
}

void MainWindow::nextSet()
{
    turnSet(reading::Direction::Next);
}

void MainWindow::previousSet()
{
    turnSet(reading::Direction::Previous);
}

void MainWindow::turnSet(reading::Direction direction)
{
    if (isUploading())
        return; // the phone is busy; the set stays where it is
    if (!returnToFolder(toNative(m_startDirectory), *m_reporter))
        return;
    reading::TurnHooks hooks;
    hooks.listsFilled = [this] {
        // As after Reset, but the model stays and the parts hold HTML already.
        m_generated = false;
        setEntryControlsEnabled(true);
        m_textToHtmlBox->setChecked(false);
        m_textToHtmlBox->setEnabled(false);
        m_progressBar->setValue(0);
        showEntries();
        for (List list : {List::Url, List::Caption, List::File})
            updateListButtons(list);
    };
    hooks.entryDone = [this](int entriesDone) {
        lockEntryControls();
        m_progressBar->setValue(entriesDone);
    };
    const reading::TurnRequest request{std::nullopt, m_lists, selectedModel(), m_settings, m_texts, &m_phone};
    reading::TurnOutcome outcome = reading::TurnOutcome::Refused;
    const auto turn = reading::beginTurn(request, direction, *m_reporter, hooks, outcome);
    if (turn) {
        // The set goes to the phone as Upload sends it, with its progress and
        // Cancel; the position moves only after a good upload.
        const MessageLanguage language = messageLanguage();
        auto finish = [this, turn = *turn, language](reading::SetUpload upload) {
            reading::finishTurn(turn, upload, language, *m_reporter);
            updateBookActions();
        };
        if (!m_phone.connected())
            finish(reading::SetUpload::NoPhone);
        else if (!startUpload([finish](bool uploaded) {
                     finish(uploaded ? reading::SetUpload::Uploaded : reading::SetUpload::Failed);
                 }))
            finish(reading::SetUpload::Failed);
    }
    updateBookActions();
}

void MainWindow::updateBookActions()
{
    const reading::LoadResult book = reading::loadPosition(std::nullopt);
    const bool known = book.status == reading::LoadStatus::Ok;
    m_nextSetAction->setEnabled(known && book.position.hasNext());
    m_previousSetAction->setEnabled(known && book.position.hasPrevious());
}

// ---------------------------------------------------------------- phone

void MainWindow::upload()
{
    startUpload({});
}

bool MainWindow::startUpload(std::function<void(bool uploaded)> then)
{
    // The library keeps one current file: nothing else reaches it meanwhile.
    if (isUploading() || m_phone.busy() || m_phone.stopped())
        return false;
    const PhoneModel model = selectedModel();
    const MessageLanguage language = messageLanguage();
    auto reporter = std::make_shared<WorkerReporter>(
        this, *m_reporter,
        [this](const std::string &title, const std::string &text, BoxOwner owner) {
            m_reporter->errorBox(title, text, owner);
        },
        m_closing);
    m_uploadCancel = false;
    setUploading(true);
    auto uploaded = std::make_shared<bool>(false);
    m_uploadWorker = QThread::create([this, model, language, reporter, uploaded] {
        *uploaded = m_phone.upload(model, language, *reporter, [this](const phone::UploadProgress &progress) {
            QMetaObject::invokeMethod(
                this, [this, progress] { showUploadProgress(progress); }, Qt::QueuedConnection);
            return !m_uploadCancel;
        });
    });
    connect(m_uploadWorker, &QThread::finished, this, [this, then = std::move(then), uploaded] {
        m_uploadWorker->deleteLater();
        m_uploadWorker = nullptr;
        setUploading(false);
        if (then)
            then(*uploaded);
    });
    m_uploadWorker->start();
    return true;
}

void MainWindow::deleteFromPhone()
{
    if (isUploading())
        return;
    m_phone.removeSet(selectedModel(), messageLanguage(), *m_reporter);
}

void MainWindow::pollPhone()
{
    if (isUploading())
        return; // the upload has the library; the next tick after it looks again
    const phone::PhoneTick tick = m_phone.poll(messageLanguage(), *m_reporter);
    m_phoneStatusBar->showMessage(fromW1251(tick.statusLine));
    m_uploadButton->setEnabled(tick.buttonsEnabled);
    m_deleteButton->setEnabled(tick.buttonsEnabled);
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
        m_phone.stop();
        QCoreApplication::quit();
    }
}

void MainWindow::openManual()
{
    // manual.chm of the working folder, else the installed manual. The
    // desktop decides what opens it; without a program for it (no xdg-open)
    // the box says where the manual lies.
    const std::filesystem::path file =
        manualFile(std::filesystem::current_path(), phone::executableDirectory(), messageLanguage());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fromNative(file.string()))))
        MessageBox::error(this, fromW1251(localized(messageLanguage(), msg::ErrorTitle)),
                          fromW1251(localized(messageLanguage(), kNoManualViewer)).arg(fromNative(file.string())));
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

// ---------------------------------------------------------------- desktop

void MainWindow::setUpDesktopAccess()
{
    // The desktop's usual keys, whatever the platform's theme binds. Browse
    // is a button whose caption may bring a mnemonic of its own, so Ctrl+O
    // comes through an action of the window.
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_manualAction->setShortcut(QKeySequence(Qt::Key_F1));
    auto *browseKey = named(new QAction(this), u"BrowseKey"_s);
    browseKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(browseKey);
    connect(browseKey, &QAction::triggered, this, [this] {
        if (m_browseButton->isEnabled())
            browse();
    });

    // What a screen reader announces: a field by its label (whose caption's
    // '&' then gives a mnemonic), the rest by name.
    m_urlLabel->setBuddy(m_urlEdit);
    m_captionLabel->setBuddy(m_captionEdit);
    m_fileLabel->setBuddy(m_fileNameEdit);
    m_urlList->setAccessibleName(u"URL list"_s);
    m_captionList->setAccessibleName(u"Caption list"_s);
    m_fileList->setAccessibleName(u"File list"_s);
    m_console->setAccessibleName(u"Console"_s);
    m_progressBar->setAccessibleName(u"Progress"_s);
    m_urlAutofillButton->setAccessibleName(u"Autofill URL"_s);
    m_captionAutofillButton->setAccessibleName(u"Autofill caption"_s);

    // Tab follows the window row by row; the lists are stops too, and Tab
    // leaves them again.
    for (QPlainTextEdit *shown : {m_urlList, m_captionList, m_fileList})
        shown->setFocusPolicy(Qt::StrongFocus);
    QWidget *const order[] = {
        m_resetButton,      m_urlEdit,           m_captionEdit,           m_fileNameEdit,    m_browseButton,
        m_addUrlButton,     m_addCaptionButton,  m_addFileButton,         m_removeUrlButton, m_removeCaptionButton,
        m_removeFileButton, m_urlAutofillButton, m_captionAutofillButton, m_splitButton,     m_urlList,
        m_captionList,      m_fileList,          m_textToHtmlBox,         m_c350Button,      m_c550Button,
        m_c650Button,       m_generateButton,    m_uploadButton,          m_deleteButton,    m_previewButton,
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    createUploadCancel();

    // A file's URL never lands in a field as text: the file is added instead.
    setAcceptDrops(true);
    for (QPlainTextEdit *shown : {m_urlList, m_captionList, m_fileList})
        shown->viewport()->installEventFilter(this);
}

bool MainWindow::takeDesktopEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip && watched == m_fileList->viewport()) {
        const auto *help = static_cast<const QHelpEvent *>(event);
        const int row = m_fileList->cursorForPosition(help->pos()).blockNumber();
        if (row >= 0 && row < m_lists.count(List::File))
            QToolTip::showText(help->globalPos(), fromNative(m_lists.row(List::File, row)), m_fileList->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        !droppedFiles(static_cast<QDropEvent *>(event)->mimeData()).isEmpty()) {
        takeFileDrop(event);
        return true;
    }
    return false;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    takeFileDrop(event);
}

void MainWindow::dropEvent(QDropEvent *event)
{
    takeFileDrop(event);
}

bool MainWindow::takeFileDrop(QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList files = droppedFiles(drop->mimeData());
    // Locked entry controls take no files, as Browse is locked then.
    if (files.isEmpty() || !m_browseButton->isEnabled()) {
        event->ignore();
        return false;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        addChosenFiles(files);
    return true;
}

// ---------------------------------------------------------------- long upload

namespace {

// The box layout among layout and its nested layouts that holds widget.
QBoxLayout *layoutHolding(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout *found = layoutHolding(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

void MainWindow::createUploadCancel()
{
    // Beside Upload, shown while an upload runs.
    m_cancelUploadButton = named(new QPushButton(centralWidget()), u"UploadCancel"_s);
    m_cancelUploadButton->setAutoDefault(false);
    m_cancelUploadButton->hide();
    if (QBoxLayout *row = layoutHolding(centralWidget()->layout(), m_uploadButton))
        row->insertWidget(row->indexOf(m_uploadButton) + 1, m_cancelUploadButton);
    setTabOrder(m_uploadButton, m_cancelUploadButton);
    connect(m_cancelUploadButton, &QPushButton::clicked, this, &MainWindow::cancelUpload);
}

void MainWindow::cancelUpload()
{
    m_uploadCancel = true;
}

void MainWindow::setUploading(bool uploading)
{
    if (uploading) {
        m_progressBeforeUpload = m_progressBar->value();
        m_enabledBeforeUpload = {m_generateButton->isEnabled(), m_uploadButton->isEnabled(),
                                 m_deleteButton->isEnabled()};
        // Cancel says what the settings dialog's Cancel says.
        for (const settings::CaptionText &caption :
             settings::readCaptions(settings::SettingsFile(), m_settings.language, settings::CaptionWindow::Settings)) {
            if (caption.target == "CancelBtn")
                m_cancelUploadButton->setText(fromW1251(caption.text));
        }
    } else {
        m_progressBar->setRange(0, EntryLists::kRows);
        m_progressBar->setValue(m_progressBeforeUpload);
    }
    // Nothing that writes the set or reaches the phone starts meanwhile; the
    // monitor rests, so the buttons come back as it left them.
    const std::array<QPushButton *, 3> buttons = {m_generateButton, m_uploadButton, m_deleteButton};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setEnabled(!uploading && m_enabledBeforeUpload[i]);
    m_settingsAction->setEnabled(!uploading);
    m_cancelUploadButton->setVisible(uploading);
    if (uploading) {
        m_nextSetAction->setEnabled(false);
        m_previousSetAction->setEnabled(false);
        m_cancelUploadButton->setFocus();
    } else {
        updateBookActions();
        if (m_cancelUploadButton->hasFocus())
            m_uploadButton->setFocus();
    }
}

void MainWindow::showUploadProgress(const phone::UploadProgress &progress)
{
    if (!isUploading())
        return;
    m_progressBar->setRange(0, static_cast<int>(progress.files));
    m_progressBar->setValue(static_cast<int>(progress.filesDone));
}

void MainWindow::stopUploadWorker()
{
    if (!m_uploadWorker)
        return;
    disconnect(m_uploadWorker, nullptr, this, nullptr);
    m_closing = true;
    m_phone.stop();
    // The upload may wait for a call it sent here: answer those (dropped) until it ends.
    WorkerReporter::answerUntil(this, [this] { return m_uploadWorker->isFinished(); });
    m_uploadWorker->wait();
    delete m_uploadWorker;
    m_uploadWorker = nullptr;
}

} // namespace quorvit::gui
