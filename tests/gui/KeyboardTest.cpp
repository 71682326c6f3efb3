// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard over every window of the program: Tab goes row by row, every
// menu and button has a mnemonic of its own, and every caption shows whole,
// in both built-in languages and under the desktop's font.

#include "GuiTestSupport.h"
#include "WindowSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <optional>
#include <vector>

using namespace quorvit::test;
using namespace Qt::Literals::StringLiterals;
using quorvit::gui::SecondaryDialog;
using quorvit::gui::WindowSet;

namespace {

// The point size Qt's X11 platform gives without a desktop theme, which is
// what a plain window manager (openbox, jwm) shows.
constexpr int kDesktopPointSize = 9;

// The mnemonic of a caption, lower case: the character after a single '&'.
std::optional<QChar> mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return std::nullopt;
}

// The key a mnemonic is typed with. With the Russian layout beside the Latin
// one, a Cyrillic letter and the Latin letter on the same key are one Alt key
// to Qt: "&Разрезать" and "&HTML" would both be Alt+H.
QChar keyOf(QChar letter)
{
    static const QString cyrillic = u"йцукенгшщзхъфывапролджэячсмитьбюё"_s;
    static const QString latin = u"qwertyuiop[]asdfghjkl;'zxcvbnm,.`"_s;
    const qsizetype at = cyrillic.indexOf(letter);
    return at >= 0 ? latin[at] : letter;
}

QString who(const QObject *object, const QString &text)
{
    return object->objectName() + u" \""_s + text + u'"';
}

// Adds text's mnemonic to taken; false (with a message) when it has none
// though required, or when another control of the window has it already.
bool takeMnemonic(QHash<QChar, QString> &taken, const QObject *object, const QString &text, bool required,
                  QString &problem)
{
    const std::optional<QChar> key = mnemonic(text);
    if (!key) {
        if (required)
            problem += u"no mnemonic: "_s + who(object, text) + u'\n';
        return !required;
    }
    const QChar typed = keyOf(*key);
    if (taken.contains(typed)) {
        problem += u"mnemonic key "_s + typed + u" twice: "_s + taken[typed] + u" and "_s + who(object, text) + u'\n';
        return false;
    }
    taken.insert(typed, who(object, text));
    return true;
}

// Every window of the program, with the name a failure shows.
std::vector<std::pair<QWidget *, const char *>> windowsOf(WindowSet &windows)
{
    return {{windows.main.get(), "main window"},
            {windows.settings.get(), "settings"},
            {windows.urlAutofill.get(), "autofill URL"},
            {windows.captionAutofill.get(), "autofill caption"},
            {windows.split.get(), "split"},
            {windows.about.get(), "about"}};
}

void show(QWidget *window)
{
    if (auto *dialog = qobject_cast<SecondaryDialog *>(window))
        dialog->showOverOwner();
    else
        window->show();
}

QRect placeIn(const QWidget *window, const QWidget *widget)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// b comes after a reading row by row, left to right: b lies on a lower row
// (its middle below a's bottom), or on the same row further right.
bool readsAfter(const QRect &a, const QRect &b)
{
    if (b.center().y() > a.bottom())
        return true;
    if (b.center().y() < a.top() || a.center().y() > b.bottom())
        return false;
    return b.left() > a.left();
}

void setLanguage(const QByteArray &ini)
{
    QFile::remove(u"quorvit.ini"_s);
    if (!ini.isEmpty())
        QVERIFY(writeBytes(u"quorvit.ini"_s, ini));
}

void addLanguages()
{
    QTest::addColumn<QByteArray>("ini");
    // EnableReset brings Сброс, which must have its own letter too.
    QTest::newRow("Russian") << QByteArray("[Options]\r\nEnableReset=1\r\n");
    QTest::newRow("English") << QByteArray("[Options]\r\nLanguage=English\r\nEnableReset=1\r\n");
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
  private slots:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup()
    {
        QApplication::setFont(m_font);
        m_home.reset();
    }
    void initTestCase() { m_font = QApplication::font(); }

    void everyMenuAndButtonHasItsOwnMnemonic_data() { addLanguages(); }
    void everyMenuAndButtonHasItsOwnMnemonic();
    void tabGoesRowByRow_data() { addLanguages(); }
    void tabGoesRowByRow();
    void captionsShowWhole_data();
    void captionsShowWhole();

  private:
    std::optional<TempHome> m_home;
    QFont m_font;
};

// In a window, the menu bar's menus and every button share the Alt keys; the
// items of each menu have theirs within it. A label or group box that has a
// mnemonic must not take one of theirs either.
void KeyboardTest::everyMenuAndButtonHasItsOwnMnemonic()
{
    QFETCH(QByteArray, ini);
    setLanguage(ini);
    WindowSet windows(nullptr);
    QString problem;
    for (const auto &[window, name] : windowsOf(windows)) {
        QHash<QChar, QString> taken;
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            for (QAction *menuAction : main->menuBar()->actions()) {
                takeMnemonic(taken, menuAction->menu(), menuAction->text(), true, problem);
                QHash<QChar, QString> items;
                for (QAction *item : menuAction->menu()->actions()) {
                    if (!item->isSeparator())
                        takeMnemonic(items, item, item->text(), true, problem);
                }
            }
        }
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (!button->objectName().startsWith(u"qt_"_s)) // Qt's own, such as the menu bar's extension
                takeMnemonic(taken, button, button->text(), true, problem);
        }
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->buddy())
                takeMnemonic(taken, label, label->text(), false, problem);
        }
        for (const QGroupBox *group : window->findChildren<QGroupBox *>())
            takeMnemonic(taken, group, group->title(), false, problem);
        if (!problem.isEmpty())
            QFAIL(qPrintable(QString::fromLatin1(name) + u":\n"_s + problem));
    }
}

// From the top left control, Tab visits the window row by row, left to
// right, the bottom row last, and reaches every control that takes it.
void KeyboardTest::tabGoesRowByRow()
{
    QFETCH(QByteArray, ini);
    setLanguage(ini);
    WindowSet windows(nullptr);
    for (const auto &[window, name] : windowsOf(windows)) {
        show(window);
        QApplication::setActiveWindow(window);
        QVERIFY2(QTest::qWaitForWindowActive(window), name);
        // As with a phone connected, a set generated, a book split and a
        // setting changed: every button takes part.
        for (const char *button : {"Upload", "Delete", "ResetAll", "NextSet", "OKBtn"}) {
            if (auto *control = window->findChild<QPushButton *>(QLatin1String(button)))
                control->setEnabled(true);
        }
        QWidget *start = QApplication::focusWidget();
        if (!start || start->window() != window) {
            // A window whose controls take no focus (About) has nothing to order.
            window->close();
            continue;
        }
        QList<QWidget *> chain{start};
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
            chain << QApplication::focusWidget();
        }
        // Read from the control nearest the top left.
        qsizetype first = 0;
        for (qsizetype i = 1; i < chain.size(); ++i) {
            if (readsAfter(placeIn(window, chain[i]), placeIn(window, chain[first])))
                first = i;
        }
        std::rotate(chain.begin(), chain.begin() + first, chain.end());
        QStringList names;
        for (const QWidget *widget : chain)
            names << widget->objectName();
        for (qsizetype i = 1; i < chain.size(); ++i)
            QVERIFY2(readsAfter(placeIn(window, chain[i - 1]), placeIn(window, chain[i])),
                     qPrintable(QString::fromLatin1(name) + u": "_s + names.join(u", "_s)));
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            const auto *radio = qobject_cast<QRadioButton *>(widget);
            // Tab reaches the checked one of exclusive radio buttons; the arrows the others.
            if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
                widget->focusProxy() || (radio && !radio->isChecked()))
                continue;
            QVERIFY2(chain.contains(widget), qPrintable(QString::fromLatin1(name) + u": Tab misses "_s +
                                                        widget->objectName() + u" in "_s + names.join(u", "_s)));
        }
        window->close();
    }
}

void KeyboardTest::captionsShowWhole_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("dejaVu");
    for (const bool dejaVu : {false, true}) {
        const char *font = dejaVu ? "DejaVu Sans" : "test font";
        QTest::addRow("Russian, %s", font) << QByteArray("[Options]\r\nEnableReset=1\r\n") << dejaVu;
        QTest::addRow("English, %s", font)
            << QByteArray("[Options]\r\nLanguage=English\r\nEnableReset=1\r\n") << dejaVu;
    }
}

// Every button, box and label of every window shows its whole caption, with
// the test's font and with DejaVu Sans at the desktop's default size.
void KeyboardTest::captionsShowWhole()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, dejaVu);
    if (dejaVu) {
        if (!QFontDatabase::families().contains(u"DejaVu Sans"_s))
            QSKIP("DejaVu Sans is not installed (fonts-dejavu-core)");
        QApplication::setFont(QFont(u"DejaVu Sans"_s, kDesktopPointSize));
    }
    setLanguage(ini);
    WindowSet windows(nullptr);
    QString problem;
    for (const auto &[window, name] : windowsOf(windows)) {
        show(window);
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
                QStyleOptionButton option;
                option.initFrom(button);
                const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                if (contents.width() < button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')))
                    problem += QString::fromLatin1(name) + u": "_s + who(button, button->text()) + u'\n';
            } else if (const auto *label = qobject_cast<const QLabel *>(widget);
                       (label && !label->wordWrap() && label->pixmap().isNull()) ||
                       qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)) {
                if (widget->width() < widget->sizeHint().width())
                    problem += QString::fromLatin1(name) + u": "_s + widget->objectName() + u' ' +
                               QString::number(widget->width()) + u" < "_s +
                               QString::number(widget->sizeHint().width()) + u'\n';
            }
        }
        window->close();
    }
    if (!problem.isEmpty())
        QFAIL(qPrintable(u"cut:\n"_s + problem));
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
