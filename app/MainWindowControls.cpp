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

template <typename T> T *named(T *object, const QString &name)
{
    object->setObjectName(name);
    return object;
}

} // namespace

MainWindow::MainWindow(phone::PhoneLibrary *library, std::string libraryProblem)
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
    createMenus();
    m_reporter = std::make_unique<QtReporter>(this, m_statusBar, m_console);
    m_bench = std::make_unique<Workbench>(library, std::move(libraryProblem), *m_reporter);
    m_bench->addListener([this] { showState(); });
    m_upload = std::make_unique<UploadController>(this, *m_bench, *m_reporter, m_progressBar, m_uploadButton,
                                                  m_cancelUploadButton);
    m_generation = std::make_unique<GenerationController>(this, *m_bench, *m_reporter, m_progressBar, m_generateButton,
                                                          m_cancelUploadButton);
    connectControls();
    setUpDesktopAccess();
    applyCaptions(this, settings::builtInCaptions(settings::CaptionWindow::Main));
    m_stepCaptions = {m_nextSetAction->text(), m_previousSetAction->text()};
    fitClientArea();

    followInterfaceLanguage(); // the built-in texts, should the set-up fail before its own
    setUp();
    showState();

    createTimers();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow() = default;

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
        // A horizontal bar only for a row wider than the list.
        created->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    // Beside Upload, shown while an upload runs.
    m_cancelUploadButton = named(new QPushButton(area), u"UploadCancel"_s);
    m_cancelUploadButton->setAutoDefault(false);

    m_modelPanel = named(new QFrame(area), u"Panel1"_s);
    m_modelPanel->setFrameShape(QFrame::StyledPanel);
    m_modelPanel->setFrameShadow(QFrame::Sunken);
    m_c350Button = named(new QRadioButton(u"C&350"_s, m_modelPanel), u"C350"_s);
    m_c550Button = named(new QRadioButton(u"C&550"_s, m_modelPanel), u"C550"_s);
    m_c650Button = named(new QRadioButton(u"C&650"_s, m_modelPanel), u"c650"_s);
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
    commands->addWidget(m_cancelUploadButton);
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
    connect(m_textToHtmlBox, &QCheckBox::toggled, this, [this](bool on) { m_bench->setTextToHtml(on); });
    for (const auto &[button, model] :
         {std::pair{m_c350Button, PhoneModel::C350}, std::pair{m_c550Button, PhoneModel::C550},
          std::pair{m_c650Button, PhoneModel::C650}}) {
        connect(button, &QRadioButton::toggled, this, [this, model](bool checked) {
            if (checked)
                m_bench->setModel(model);
        });
    }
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
    m_newSetAction = item(m_fileMenu, u"NewSet"_s, &MainWindow::resetAll, nullptr);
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

// ---------------------------------------------------------------- desktop

void MainWindow::setUpDesktopAccess()
{
    // The desktop's usual keys, whatever the platform's theme binds. Browse
    // is a button whose caption may bring a mnemonic of its own, so Ctrl+O
    // comes through an action of the window.
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_newSetAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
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
        m_resetButton,
        m_urlEdit,
        m_captionEdit,
        m_fileNameEdit,
        m_browseButton,
        m_addUrlButton,
        m_addCaptionButton,
        m_addFileButton,
        m_removeUrlButton,
        m_removeCaptionButton,
        m_removeFileButton,
        m_urlAutofillButton,
        m_captionAutofillButton,
        m_splitButton,
        m_urlList,
        m_captionList,
        m_fileList,
        m_textToHtmlBox,
        m_uploadButton,
        m_cancelUploadButton,
        m_c350Button,
        m_c550Button,
        m_c650Button,
        m_generateButton,
        m_deleteButton,
        m_previewButton,
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Dropped files are added as Browse adds them; locked entry controls
    // take none, as Browse is locked then.
    m_drops = new FileDrops(
        this, [this] { return m_bench->may(Action::EditEntries); },
        [this](const QStringList &files) { addChosenFiles(files); });
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_urlEdit, m_captionEdit, m_fileNameEdit, m_urlList->viewport(),
                                          m_captionList->viewport(), m_fileList->viewport()})
        m_drops->watch(field);
    m_fileList->viewport()->installEventFilter(this); // tooltips, and a click picks the row to preview
}

bool MainWindow::showFileRowTip(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || watched != m_fileList->viewport())
        return false;
    const auto *help = static_cast<const QHelpEvent *>(event);
    const int row = m_fileList->cursorForPosition(help->pos()).blockNumber();
    if (row >= 0 && row < m_bench->lists().count(List::File))
        QToolTip::showText(help->globalPos(), fromNative(m_bench->lists().row(List::File, row)),
                           m_fileList->viewport());
    else
        QToolTip::hideText();
    return true;
}

} // namespace quorvit::gui
