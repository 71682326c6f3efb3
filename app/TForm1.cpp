#include "TForm1.h"

#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"
#include "TForm6.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "QtReporter.h"
#include "QtText.h"

#include "entries/EntryRules.h"
#include "text/Cp1251.h"
#include "generation/GenerationRun.h"
#include "phone/PhoneLink.h"
#include "settings/CaptionTables.h"
#include "settings/SettingsFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>
#include <system_error>

// The menu icons and the program icon, drawn for this program.
#include "../resources/icons/exit.xpm"
#include "../resources/icons/manual.xpm"
#include "../resources/icons/options.xpm"
#include "../resources/icons/quorvit.xpm"
#include "../resources/icons/split.xpm"

using namespace Qt::Literals::StringLiterals;
using quorvit::EntryLists;
namespace entries = quorvit::entries;
namespace gui = quorvit::gui;

namespace {

constexpr int kClientWidth = 529;
constexpr int kClientHeight = 370;
constexpr int kConsoleHeight = 200;
constexpr int kConsoleStep = 10;

// An I/O failure as the standard error box words it.
std::string ioErrorMessage(const std::error_code &ec)
{
    if (ec.value() == EACCES || ec.value() == EPERM)
        return "File access denied";
    return "I/O error " + std::to_string(ec.value());
}

} // namespace

struct TForm1::Private {
    Private(QWidget *window, QStatusBar *status, QPlainTextEdit *console, quorvit::PhoneLibrary *library,
            std::string libraryProblem)
        : reporter(window, status, console), phone(library, std::move(libraryProblem))
    {
    }

    gui::QtReporter reporter;
    quorvit::PhoneLink phone;
    quorvit::EntryLists lists;
    quorvit::Settings settings;
    quorvit::InterfaceTexts texts;
    quorvit::generation::GenerationState generation;
    QString startDirectory;
    bool consoleOpen = false;
    bool generated = false;
    QWidget *central = nullptr;
    TForm2 *about = nullptr;
    TForm3 *autoUrl = nullptr;
    TForm4 *autoCaption = nullptr;
    TForm5 *split = nullptr;
    TForm6 *options = nullptr;
};

TForm1::TForm1(quorvit::PhoneLibrary *phone, QWidget *parent, std::string libraryProblem)
    : QMainWindow(parent)
{
    setObjectName(u"TForm1"_s);
    setWindowTitle(u"Quorvit"_s);
    setWindowIcon(QIcon(QPixmap(quorvit_xpm)));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    buildControls();
    buildMenus();
    applyBuiltInCaptions();
    d = std::make_unique<Private>(this, StatusBar1, Console, phone, std::move(libraryProblem));
    d->central = centralWidget();

    // The client area keeps its designed size unless the fonts need more.
    const QSize hint = centralWidget()->sizeHint();
    centralWidget()->setFixedSize(std::max(kClientWidth, hint.width()), std::max(kClientHeight, hint.height()));
    Console->setGeometry(0, 0, centralWidget()->width(), 0);
    Console->raise();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    MainWindowSetUp();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    Timer2->setInterval(10);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer2->start();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(u"ClientArea"_s);
    setCentralWidget(central);

    const auto named = [](QWidget *w, const QString &name) {
        w->setObjectName(name);
        return w;
    };
    const auto button = [&](QPushButton *&member, const QString &name) {
        member = new QPushButton(central);
        named(member, name);
        member->setAutoDefault(false);
    };
    const auto label = [&](QLabel *&member, const QString &name) {
        member = new QLabel(central);
        named(member, name);
        QFont bold = member->font();
        bold.setBold(true);
        member->setFont(bold);
    };
    const auto edit = [&](QLineEdit *&member, const QString &name) {
        member = new QLineEdit(central);
        named(member, name);
        member->installEventFilter(this);
    };
    const auto memo = [&](QPlainTextEdit *&member, const QString &name) {
        member = new QPlainTextEdit(central);
        named(member, name);
        member->setReadOnly(true);
        member->setLineWrapMode(QPlainTextEdit::NoWrap);
        member->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        member->setTabChangesFocus(true);
        member->setFocusPolicy(Qt::ClickFocus); // not a tab stop
        // The lists take the room that is left, never widen the window.
        member->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        member->setMinimumHeight(60);
    };

    label(Label1, u"Label1"_s);
    label(Label2, u"Label2"_s);
    label(Label3, u"Label3"_s);
    edit(EditURL, u"EditURL"_s);
    edit(EditCaption, u"EditCaption"_s);
    edit(EditFileName, u"EditFileName"_s);
    button(ResetAll, u"ResetAll"_s);
    button(Browse, u"Browse"_s);
    button(AddURL, u"AddURL"_s);
    button(AddCaption, u"AddCaption"_s);
    button(AddFile, u"AddFile"_s);
    button(DelURL, u"DelURL"_s);
    button(DelCaption, u"DelCaption"_s);
    button(DelFile, u"DelFile"_s);
    button(AutoURL, u"AutoURL"_s);
    button(AutoCaption, u"AutoCaption"_s);
    button(SplitFile, u"SplitFile"_s);
    memo(MemoURL, u"MemoURL"_s);
    memo(MemoCaption, u"MemoCaption"_s);
    memo(MemoFileName, u"MemoFileName"_s);
    TextToHtml = new QCheckBox(central);
    named(TextToHtml, u"TextToHtml"_s);
    button(Upload, u"Upload"_s);
    button(MakeFiles, u"MakeFiles"_s);
    button(Delete, u"Delete"_s);

    auto *panel = new QFrame(central);
    named(panel, u"Panel1"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    C350 = new QRadioButton(u"C350"_s, panel);
    named(C350, u"C350"_s);
    C550 = new QRadioButton(u"C550"_s, panel);
    named(C550, u"C550"_s);
    c650 = new QRadioButton(u"C650"_s, panel);
    named(c650, u"c650"_s);
    C350->setChecked(true);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(6, 2, 6, 2);
    panelLayout->addWidget(C350);
    panelLayout->addWidget(C550);
    panelLayout->addWidget(c650);

    Progress = new QProgressBar(central);
    named(Progress, u"Progress"_s);
    Progress->setRange(0, 10);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Progress->setFixedHeight(14);

    StatusBar1 = new QStatusBar(central);
    named(StatusBar1, u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar2 = new QStatusBar(central);
    named(StatusBar2, u"StatusBar2"_s);
    StatusBar2->setSizeGripEnabled(false);

    // Lies over the top of the window, outside every layout; Timer2 slides it.
    Console = new QPlainTextEdit(central);
    named(Console, u"Console"_s);
    Console->setReadOnly(true);
    Console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Console->setFocusPolicy(Qt::ClickFocus);

    ResetAll->setEnabled(false);
    DelURL->setEnabled(false);
    DelCaption->setEnabled(false);
    DelFile->setEnabled(false);
    Upload->setEnabled(false);
    Delete->setEnabled(false);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    auto *fileLabelRow = new QHBoxLayout;
    fileLabelRow->addWidget(Label3);
    fileLabelRow->addStretch();
    fileLabelRow->addWidget(ResetAll);
    auto *fileEditRow = new QHBoxLayout;
    fileEditRow->setSpacing(4);
    fileEditRow->addWidget(EditFileName, 1);
    fileEditRow->addWidget(Browse);
    grid->addWidget(Label1, 0, 0, Qt::AlignBottom);
    grid->addWidget(Label2, 0, 1, Qt::AlignBottom);
    grid->addLayout(fileLabelRow, 0, 2);
    grid->addWidget(EditURL, 1, 0);
    grid->addWidget(EditCaption, 1, 1);
    grid->addLayout(fileEditRow, 1, 2);
    grid->addWidget(AddURL, 2, 0);
    grid->addWidget(AddCaption, 2, 1);
    grid->addWidget(AddFile, 2, 2);
    grid->addWidget(DelURL, 3, 0);
    grid->addWidget(DelCaption, 3, 1);
    grid->addWidget(DelFile, 3, 2);
    grid->addWidget(AutoURL, 4, 0);
    grid->addWidget(AutoCaption, 4, 1);
    grid->addWidget(SplitFile, 4, 2);
    grid->addWidget(MemoURL, 5, 0);
    grid->addWidget(MemoCaption, 5, 1);
    grid->addWidget(MemoFileName, 5, 2);
    grid->setRowStretch(5, 1);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);

    auto *commands = new QHBoxLayout;
    commands->setSpacing(6);
    commands->addWidget(panel);
    commands->addWidget(MakeFiles);
    commands->addWidget(Upload);
    commands->addWidget(Delete);
    commands->addStretch();

    auto *content = new QVBoxLayout;
    content->setContentsMargins(8, 4, 8, 4);
    content->setSpacing(4);
    content->addLayout(grid, 1);
    content->addWidget(TextToHtml);
    content->addLayout(commands);
    content->addWidget(Progress);

    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content, 1);
    outer->addWidget(StatusBar1);
    outer->addWidget(StatusBar2);

    connect(AddURL, &QPushButton::clicked, this, &TForm1::AddURLClick);
    connect(AddCaption, &QPushButton::clicked, this, &TForm1::AddCaptionClick);
    connect(AddFile, &QPushButton::clicked, this, &TForm1::AddFileClick);
    connect(DelURL, &QPushButton::clicked, this, &TForm1::DelURLClick);
    connect(DelCaption, &QPushButton::clicked, this, &TForm1::DelCaptionClick);
    connect(DelFile, &QPushButton::clicked, this, &TForm1::DelFileClick);
    connect(Browse, &QPushButton::clicked, this, &TForm1::BrowseClick);
    connect(ResetAll, &QPushButton::clicked, this, &TForm1::ResetAllClick);
    connect(AutoURL, &QPushButton::clicked, this, &TForm1::AutoURLClick);
    connect(AutoCaption, &QPushButton::clicked, this, &TForm1::AutoCaptionClick);
    connect(SplitFile, &QPushButton::clicked, this, &TForm1::SplitFileClick);
    connect(MakeFiles, &QPushButton::clicked, this, &TForm1::MakeFilesClick);
    connect(Upload, &QPushButton::clicked, this, &TForm1::UploadClick);
    connect(Delete, &QPushButton::clicked, this, &TForm1::DeleteClick);
}

void TForm1::buildMenus()
{
    const auto action = [this](QAction *&member, const QString &name, QMenu *menu) {
        member = new QAction(this);
        member->setObjectName(name);
        menu->addAction(member);
    };

    A1 = menuBar()->addMenu(QString());
    A1->setObjectName(u"A1"_s);
    action(Split, u"Split"_s, A1);
    Split->setIcon(QIcon(QPixmap(split_xpm)));
    QAction *n3 = A1->addSeparator();
    n3->setObjectName(u"N3"_s);
    action(Cons, u"Cons"_s, A1);
    action(Options, u"Options"_s, A1);
    Options->setIcon(QIcon(QPixmap(options_xpm)));
    QAction *n1 = A1->addSeparator();
    n1->setObjectName(u"N1"_s);
    action(Exit, u"Exit"_s, A1);
    Exit->setIcon(QIcon(QPixmap(exit_xpm)));

    PhoneMenu = menuBar()->addMenu(QString());
    PhoneMenu->setObjectName(u"PhoneMenu"_s);
    action(PhoneDelete, u"PhoneDelete"_s, PhoneMenu);
    action(PhoneUpload, u"PhoneUpload"_s, PhoneMenu);

    N2 = menuBar()->addMenu(QString());
    N2->setObjectName(u"N2"_s);
    action(Manual, u"Manual"_s, N2);
    Manual->setIcon(QIcon(QPixmap(manual_xpm)));
    action(About, u"About"_s, N2);

    connect(Split, &QAction::triggered, this, &TForm1::SplitClick);
    connect(Cons, &QAction::triggered, this, &TForm1::ConsClick);
    connect(Options, &QAction::triggered, this, &TForm1::OptionsClick);
    connect(Exit, &QAction::triggered, this, &TForm1::ExitClick);
    connect(PhoneDelete, &QAction::triggered, this, &TForm1::DeleteClick);
    connect(PhoneUpload, &QAction::triggered, this, &TForm1::UploadClick);
    connect(Manual, &QAction::triggered, this, &TForm1::ManualClick);
    connect(About, &QAction::triggered, this, &TForm1::AboutClick);
}

void TForm1::applyBuiltInCaptions()
{
    for (const auto &entry : quorvit::captions::mainWindow())
        applyCaption(std::string(entry.objectName), gui::fromW1251(entry.builtIn));
}

void TForm1::applyCaption(const std::string &objectName, const QString &caption)
{
    const QString name = QString::fromStdString(objectName);
    if (auto *menu = findChild<QMenu *>(name)) {
        menu->setTitle(caption);
    } else if (auto *item = findChild<QAction *>(name)) {
        item->setText(caption);
    } else if (auto *control = findChild<QAbstractButton *>(name)) {
        control->setText(caption);
    } else if (auto *text = findChild<QLabel *>(name)) {
        text->setText(caption);
    }
}

void TForm1::setDialogs(TForm2 *about, TForm3 *autoUrl, TForm4 *autoCaption, TForm5 *split, TForm6 *options)
{
    d->about = about;
    d->autoUrl = autoUrl;
    d->autoCaption = autoCaption;
    d->split = split;
    d->options = options;
}

quorvit::EntryLists &TForm1::entries()
{
    return d->lists;
}

const quorvit::Settings &TForm1::settings() const
{
    return d->settings;
}

const quorvit::InterfaceTexts &TForm1::texts() const
{
    return d->texts;
}

quorvit::Reporter &TForm1::reporter()
{
    return d->reporter;
}

void TForm1::reportText(const std::string &text)
{
    quorvit::report(d->reporter, text);
}

QString TForm1::startDirectory() const
{
    return d->startDirectory;
}

bool TForm1::consoleOpen() const
{
    return d->consoleOpen;
}

bool TForm1::generated() const
{
    return d->generated;
}

quorvit::MessageLanguage TForm1::messageLanguage() const
{
    return d->settings.messageLanguage();
}

quorvit::PhoneModel TForm1::selectedModel() const
{
    // Looked at in this order, as the model buttons are.
    if (C350->isChecked())
        return quorvit::PhoneModel::C350;
    if (C550->isChecked())
        return quorvit::PhoneModel::C550;
    if (c650->isChecked())
        return quorvit::PhoneModel::C650;
    return quorvit::PhoneModel::C350;
}

// ---------------------------------------------------------------- set-up

bool TForm1::MainWindowSetUp()
{
    d->phone.start();
    d->consoleOpen = false;
    d->startDirectory = QDir::currentPath();
    d->lists.NumURL(0);
    d->lists.NumCaption(0);
    d->lists.NumFileName(0);
    d->generation.EntryIndex = 0;
    if (!makeWorkDirectories())
        return false;
    applySettings();
    applyInterfaceTexts();
    return true;
}

bool TForm1::makeWorkDirectories()
{
    for (const char *name : {"upload", "temp"}) {
        const std::filesystem::path dir(name);
        std::error_code ec;
        if (std::filesystem::is_directory(dir, ec))
            continue;
        if (!std::filesystem::create_directory(dir, ec)) {
            // create_directory reports a file in the way as success without an error.
            if (!ec)
                ec = std::make_error_code(std::errc::file_exists);
            quorvit::standardError(d->reporter, ioErrorMessage(ec));
            return false;
        }
    }
    return true;
}

void TForm1::applySettings()
{
    const quorvit::SettingsFile file;
    d->settings = quorvit::Settings::load(file);
    const quorvit::Settings &s = d->settings;
    EditURL->setText(gui::fromW1251(s.URL));
    EditCaption->setText(gui::fromW1251(s.Caption));
    EditFileName->setText(gui::fromW1251(s.FileName));
    TextToHtml->setChecked(s.TextToHTML);
    ResetAll->setVisible(s.EnableReset);
    Manual->setVisible(s.Manual);
    if (auto model = quorvit::modelFromPhoneType(s.PhoneType)) {
        switch (*model) {
        case quorvit::PhoneModel::C350: C350->setChecked(true); break;
        case quorvit::PhoneModel::C550: C550->setChecked(true); break;
        case quorvit::PhoneModel::C650: c650->setChecked(true); break;
        }
    }
}

void TForm1::applyInterfaceTexts()
{
    const quorvit::SettingsFile file;
    const std::string &language = d->settings.Language;
    d->texts = quorvit::InterfaceTexts::load(file, language);
    reportText(quorvit::readWithDefault(file, language, quorvit::captions::kStartMessageKey,
                                        quorvit::captions::startMessage()));
    for (const auto &entry : quorvit::captions::mainWindow()) {
        if (auto caption = quorvit::readIfPresent(file, language, entry.key))
            applyCaption(std::string(entry.objectName), gui::fromW1251(*caption));
    }
}

// ---------------------------------------------------------------- entry lists

void TForm1::showEntries()
{
    const auto show = [this](QPlainTextEdit *memo, EntryLists::List list, bool native) {
        QStringList rows;
        for (int i = 0; i < EntryLists::kRows; ++i) {
            const std::string &row = d->lists.row(list, i);
            rows << (native ? gui::fromNative(row) : gui::fromW1251(row));
        }
        memo->setPlainText(rows.join(u'\n'));
    };
    show(MemoURL, EntryLists::List::Url, false);
    show(MemoCaption, EntryLists::List::Caption, false);
    show(MemoFileName, EntryLists::List::File, true);
}

void TForm1::updateListButtons(EntryLists::List list)
{
    QPushButton *add = list == EntryLists::List::Url ? AddURL : list == EntryLists::List::Caption ? AddCaption : AddFile;
    QPushButton *del = list == EntryLists::List::Url ? DelURL : list == EntryLists::List::Caption ? DelCaption : DelFile;
    add->setEnabled(!d->generated && entries::addEnabled(d->lists, list));
    del->setEnabled(!d->generated && entries::delEnabled(d->lists, list));
}

void TForm1::reportOutcome(int outcome)
{
    const quorvit::InterfaceTexts &t = d->texts;
    switch (static_cast<entries::Outcome>(outcome)) {
    case entries::Outcome::Nothing: return;
    case entries::Outcome::Added: reportText(t.Message1); return;
    case entries::Outcome::Empty: reportText(t.Message2); return;
    case entries::Outcome::NoSuchFile: reportText(t.Message3); return;
    case entries::Outcome::Removed: reportText(t.Message6); return;
    case entries::Outcome::Reset: reportText(t.Message7); return;
    }
}

void TForm1::addTextRow(EntryLists::List list, QLineEdit *edit)
{
    const QString text = edit->text();
    const quorvit::cp1251::Conversion bytes = quorvit::cp1251::fromUtf8(text.toStdString());
    if (!bytes.text) {
        // The lists hold Windows-1251; a character it lacks would be lost.
        const char32_t bad = bytes.badCodePoint;
        const bool english = messageLanguage() == quorvit::MessageLanguage::English;
        const QString message = english
            ? u"The character \"%1\" (U+%2) cannot be stored in the Windows-1251 code page. "
              u"Please remove or replace it."_s
            : u"Символ \"%1\" (U+%2) нельзя сохранить в кодировке Windows-1251. "
              u"Удалите или замените его."_s;
        const QString shown = QString::fromUcs4(&bad, 1);
        const QString code = QString::number(static_cast<uint>(bad), 16).toUpper().rightJustified(4, u'0');
        gui::MessageBox::error(this, u"Quorvit"_s, message.arg(shown, code));
        return;
    }
    const entries::Outcome outcome = entries::addText(d->lists, list, *bytes.text);
    showEntries();
    updateListButtons(list);
    reportOutcome(static_cast<int>(outcome));
}

void TForm1::AddURLClick()
{
    addTextRow(EntryLists::List::Url, EditURL);
}

void TForm1::AddCaptionClick()
{
    addTextRow(EntryLists::List::Caption, EditCaption);
}

void TForm1::AddFileClick()
{
    const entries::Outcome outcome = entries::addFile(d->lists, gui::toNative(EditFileName->text()));
    showEntries();
    updateListButtons(EntryLists::List::File);
    reportOutcome(static_cast<int>(outcome));
}

void TForm1::removeRow(EntryLists::List list)
{
    const entries::Outcome outcome = entries::removeLast(d->lists, list);
    showEntries();
    updateListButtons(list);
    // The split dialog disables the HTML conversion for its parts; an empty
    // file list gives the choice back.
    if (list == EntryLists::List::File && outcome == entries::Outcome::Removed && d->lists.FileCount() == 0)
        TextToHtml->setEnabled(true);
    reportOutcome(static_cast<int>(outcome));
}

void TForm1::DelURLClick()
{
    removeRow(EntryLists::List::Url);
}

void TForm1::DelCaptionClick()
{
    removeRow(EntryLists::List::Caption);
}

void TForm1::DelFileClick()
{
    removeRow(EntryLists::List::File);
}

bool TForm1::returnToStartDirectory()
{
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::path(gui::toNative(d->startDirectory)), ec);
    if (ec) {
        quorvit::standardError(d->reporter, ioErrorMessage(ec));
        return false;
    }
    return true;
}

void TForm1::BrowseClick()
{
    const QStringList chosen = gui::FileDialog::getOpenFileNames(
        this, QString(), u"Text files (*.txt);;HTML files (*.htm *.html);;All files (*)"_s);
    if (!chosen.isEmpty()) {
        EditFileName->setText(chosen.first());
        std::vector<std::string> paths;
        paths.reserve(static_cast<std::size_t>(chosen.size()));
        for (const QString &name : chosen)
            paths.push_back(gui::toNative(name));
        entries::addChosenFiles(d->lists, paths);
        showEntries();
        updateListButtons(EntryLists::List::File);
    }
    returnToStartDirectory();
}

void TForm1::ResetAllClick()
{
    if (!returnToStartDirectory())
        return;
    d->generation.reset();
    entries::reset(d->lists);
    d->generated = false;
    for (QWidget *w : std::initializer_list<QWidget *>{Browse, EditURL, EditCaption, EditFileName, AddURL, AddCaption,
                                                       AddFile, MakeFiles, TextToHtml, MemoURL, MemoCaption,
                                                       MemoFileName, AutoURL, AutoCaption, SplitFile})
        w->setEnabled(true);
    TextToHtml->setChecked(false);
    Split->setEnabled(true);
    ResetAll->setEnabled(false);
    for (QRadioButton *model : {C350, C550, c650})
        model->setEnabled(true);
    C350->setChecked(true);
    Progress->setValue(0);
    showEntries();
    for (auto list : {EntryLists::List::Url, EntryLists::List::Caption, EntryLists::List::File})
        updateListButtons(list);
    reportText(d->texts.Message7);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == EditURL)
            EditURLKeyDown(key);
        else if (watched == EditCaption)
            EditCaptionKeyDown(key);
        else if (watched == EditFileName)
            EditFileNameKeyDown(key);
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {
bool isEnter(const QKeyEvent *event)
{
    return event && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}
} // namespace

void TForm1::EditURLKeyDown(QKeyEvent *event)
{
    if (isEnter(event) && !EditURL->text().isEmpty() && AddURL->isEnabled())
        AddURLClick();
}

void TForm1::EditCaptionKeyDown(QKeyEvent *event)
{
    if (isEnter(event) && !EditCaption->text().isEmpty() && AddCaption->isEnabled())
        AddCaptionClick();
}

void TForm1::EditFileNameKeyDown(QKeyEvent *event)
{
    if (isEnter(event) && !EditFileName->text().isEmpty() && AddFile->isEnabled())
        AddFileClick();
}

// ---------------------------------------------------------------- generation

void TForm1::lockEntryControls()
{
    d->generated = true;
    for (QWidget *w : std::initializer_list<QWidget *>{Browse, EditURL, EditCaption, EditFileName, AddURL, AddCaption,
                                                       AddFile, DelURL, DelCaption, DelFile, MakeFiles, TextToHtml,
                                                       MemoURL, MemoCaption, MemoFileName, AutoURL, AutoCaption,
                                                       SplitFile})
        w->setEnabled(false);
    Split->setEnabled(false);
    ResetAll->setEnabled(true);
    for (QRadioButton *model : {C350, C550, c650})
        model->setEnabled(false);
}

void TForm1::MakeFilesClick()
{
    const quorvit::generation::GenerationRequest request{d->lists, selectedModel(), TextToHtml->isChecked(),
                                                         d->settings, d->texts};
    quorvit::generation::MakeFiles(request, d->generation, d->reporter, [this](int entriesDone) {
        lockEntryControls();
        Progress->setValue(entriesDone);
    });
}

// ---------------------------------------------------------------- phone

void TForm1::UploadClick()
{
    d->phone.UploadClick(selectedModel(), messageLanguage(), d->reporter);
}

void TForm1::DeleteClick()
{
    d->phone.DeleteClick(selectedModel(), messageLanguage(), d->reporter);
}

void TForm1::Timer1Timer()
{
    const quorvit::PhoneTick tick = d->phone.Timer1Timer(messageLanguage(), d->reporter);
    StatusBar2->showMessage(gui::fromW1251(tick.statusLine));
    Upload->setEnabled(tick.buttonsEnabled);
    Delete->setEnabled(tick.buttonsEnabled);
}

// ---------------------------------------------------------------- frame

void TForm1::Timer2Timer()
{
    int height = Console->height();
    if (d->consoleOpen && height < kConsoleHeight)
        height += kConsoleStep;
    else if (!d->consoleOpen && height > 0)
        height -= kConsoleStep;
    else
        return;
    Console->setGeometry(0, 0, d->central->width(), height);
}

void TForm1::ConsClick()
{
    d->consoleOpen = !d->consoleOpen;
}

void TForm1::ExitClick()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // The hidden or open secondary windows must not keep the program alive.
    if (event->isAccepted())
        QCoreApplication::quit();
}

void TForm1::ManualClick()
{
    // The shell decides what opens it; its answer is not looked at.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(u"manual.chm"_s)));
}

void TForm1::openSecondary(QWidget *window, QWidget *focus)
{
    window->show();
    window->raise();
    window->activateWindow();
    if (focus)
        focus->setFocus();
    setEnabled(false);
}

void TForm1::OptionsClick()
{
    if (d->options)
        openSecondary(d->options, nullptr);
}

void TForm1::AboutClick()
{
    if (d->about)
        openSecondary(d->about, nullptr);
}

void TForm1::AutoURLClick()
{
    if (!d->autoUrl)
        return;
    d->autoUrl->Edit1->setText(EditURL->text());
    openSecondary(d->autoUrl, d->autoUrl->Edit1);
}

void TForm1::AutoCaptionClick()
{
    if (!d->autoCaption)
        return;
    d->autoCaption->Edit1->setText(EditCaption->text());
    openSecondary(d->autoCaption, d->autoCaption->Edit1);
}

void TForm1::SplitFileClick()
{
    if (!d->split)
        return;
    d->split->EditFileName->setText(EditFileName->text());
    openSecondary(d->split, d->split->EditFileName);
}

void TForm1::SplitClick()
{
    // The menu keeps the dialog's last file name.
    if (d->split)
        openSecondary(d->split, d->split->EditFileName);
}
