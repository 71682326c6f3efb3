// SPDX-License-Identifier: GPL-2.0-or-later
// The autofill dialogs on a real main window.

#include "GuiTestSupport.h"
#include "QtText.h"
#include "Report.h"
#include "WindowSet.h"
#include "text/Format.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <optional>

using namespace quorvit::test;
using quorvit::EntryLists;
using quorvit::gui::AutofillDialog;
using quorvit::gui::MainWindow;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

using List = EntryLists::List;

// The object names of one list's controls in the main window.
struct ListControls {
    const char *edit;
    const char *add;
    const char *del;
    const char *autofill;
    const char *view;
};

ListControls controlsOf(List list)
{
    if (list == List::Url)
        return {"EditURL", "AddURL", "DelURL", "AutoURL", "MemoURL"};
    return {"EditCaption", "AddCaption", "DelCaption", "AutoCaption", "MemoCaption"};
}

struct Program : WindowSet {
    Program() : WindowSet(nullptr) {}

    AutofillDialog &dialog(List list) { return list == List::Url ? *urlAutofill : *captionAutofill; }
};

// Adds rows "old0", "old1", ... to the list as a user would; false when that
// did not give the count (or a control is missing, a failure of its own).
[[nodiscard]] bool prefill(MainWindow &main, List list, int count)
{
    auto *edit = findNamed<QLineEdit>(&main, controlsOf(list).edit, __FILE__, __LINE__);
    auto *add = findNamed<QPushButton>(&main, controlsOf(list).add, __FILE__, __LINE__);
    if (!edit || !add)
        return false;
    for (int i = 0; i < count; ++i) {
        edit->setText(QStringLiteral("old%1").arg(i));
        add->click();
    }
    return main.entries().count(list) == count;
}

QStringList rows(MainWindow &main, List list)
{
    QStringList out;
    for (int i = 0; i < EntryLists::kRows; ++i)
        out << quorvit::gui::fromW1251(main.entries().row(list, i));
    return out;
}

} // namespace

class AutofillDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void fill_data();
    void fill();
    void formatErrorWritesNothingAndKeepsTheDialogOpen();
    void closeBoxWritesNothing();
    void openingCopiesTheMaskAndKeepsTheNumbers();
    void numberFieldsWithoutANumberReadAsTheirMinimum();
    void captionsFromTheLanguageAndFieldsFollowTheirLabels();

  private:
    std::optional<TempHome> m_home;
};

void AutofillDialogTest::fill_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("written"); // rows from `before` on
    QTest::addColumn<bool>("addEnabled");

    const int url = static_cast<int>(List::Url);
    const int caption = static_cast<int>(List::Caption);
    QTest::newRow("page%s.htm into an empty list")
        << url << 0 << QStringLiteral("page%s.htm") << 1 << 3
        << QStringList{QStringLiteral("page1.htm"), QStringLiteral("page2.htm"), QStringLiteral("page3.htm")} << true;
    QTest::newRow("8 rows into a list of 4")
        << url << 4 << QStringLiteral("p%s") << 1 << 8
        << QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                       QStringLiteral("p4"), QStringLiteral("p5"), QStringLiteral("p6")}
        << false;
    QTest::newRow("5 captions after 5") << caption << 5 << QStringLiteral("Глава %s") << 6 << 5
                                        << QStringList{QStringLiteral("Глава 6"), QStringLiteral("Глава 7"),
                                                       QStringLiteral("Глава 8"), QStringLiteral("Глава 9"),
                                                       QStringLiteral("Глава 10")}
                                        << false;
    QTest::newRow("start -1") << url << 0 << QStringLiteral("%s") << -1 << 3
                              << QStringList{QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1")} << true;
    QTest::newRow("width 3") << caption << 0 << QStringLiteral("[%3s]") << 7 << 1
                             << QStringList{QStringLiteral("[  7]")} << true;
    QTest::newRow("no directive") << url << 2 << QStringLiteral("index.htm") << 1 << 2
                                  << QStringList{QStringLiteral("index.htm"), QStringLiteral("index.htm")} << true;
    QTest::newRow("percent and index") << url << 0 << QStringLiteral("100%% %s-%0:s") << 9 << 1
                                       << QStringList{QStringLiteral("100% 9-9")} << true;
    // The numbers go on past the largest 32-bit value instead of wrapping.
    QTest::newRow("past INT_MAX") << url << 0 << QStringLiteral("%s") << INT_MAX << 2
                                  << QStringList{QStringLiteral("2147483647"), QStringLiteral("2147483648")} << true;
}

void AutofillDialogTest::fill()
{
    QFETCH(int, list);
    QFETCH(int, before);
    QFETCH(QString, mask);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QStringList, written);
    QFETCH(bool, addEnabled);
    const List target = static_cast<List>(list);
    const ListControls names = controlsOf(target);

    Program p;
    MainWindow *main = p.main.get();
    FIND(QLineEdit, edit, main, names.edit);
    FIND(QPushButton, add, main, names.add);
    FIND(QPushButton, del, main, names.del);
    FIND(QPushButton, autofill, main, names.autofill);
    FIND(QPlainTextEdit, view, main, names.view);
    FIND(QStatusBar, statusLine, main, "StatusBar1");
    FIND(QPlainTextEdit, console, main, "Console");
    AutofillDialog &d = p.dialog(target);
    FIND(QSpinBox, startBox, &d, "SpinEdit2");
    FIND(QSpinBox, countBox, &d, "SpinEdit1");
    FIND(QPushButton, fillButton, &d, "Fill");

    QVERIFY(prefill(*p.main, target, before));
    const QString statusBefore = statusLine->currentMessage();
    const int consoleBefore = console->blockCount();
    edit->setText(mask);
    autofill->click();
    QVERIFY(d.isVisible());
    QVERIFY(!main->isEnabled());
    startBox->setValue(start);
    countBox->setValue(count);
    QTest::mouseClick(fillButton, Qt::LeftButton);

    QVERIFY(MessageBox::shown().isEmpty());
    QStringList expected;
    for (int i = 0; i < before; ++i)
        expected << QStringLiteral("old%1").arg(i);
    for (const QString &w : written)
        expected << w;
    while (expected.size() < EntryLists::kRows)
        expected << QString();
    QCOMPARE(rows(*main, target), expected);
    QCOMPARE(main->entries().count(target), std::min(before + count, 10));
    QVERIFY(del->isEnabled());
    QCOMPARE(add->isEnabled(), addEnabled);
    QVERIFY(!d.isVisible());
    QVERIFY(main->isEnabled());
    // The other list is untouched, the edit field keeps its text, nothing is reported.
    const List other = target == List::Url ? List::Caption : List::Url;
    QCOMPARE(main->entries().count(other), 0);
    QCOMPARE(edit->text(), mask);
    QCOMPARE(statusLine->currentMessage(), statusBefore);
    QCOMPARE(console->blockCount(), consoleBefore);
    // The main window's list shows the rows.
    if (!written.isEmpty())
        QVERIFY2(view->toPlainText().contains(written.first()), qPrintable(view->toPlainText()));
}

// Start number 0, row count 1: what a field that holds no number reads as.
void AutofillDialogTest::numberFieldsWithoutANumberReadAsTheirMinimum()
{
    Program p;
    AutofillDialog &d = *p.urlAutofill;
    FIND(QLineEdit, urlEdit, p.main.get(), "EditURL");
    FIND(QPushButton, autoUrl, p.main.get(), "AutoURL");
    FIND(QSpinBox, startBox, &d, "SpinEdit2");
    FIND(QSpinBox, countBox, &d, "SpinEdit1");
    FIND(QPushButton, fillButton, &d, "Fill");
    urlEdit->setText(QStringLiteral("p%s"));
    for (const QString &typed : {QString(), QStringLiteral("-")}) {
        autoUrl->click();
        startBox->setValue(5);
        countBox->setValue(3);
        // What the user leaves in the fields: all selected and replaced (the
        // count takes no sign).
        for (QSpinBox *box : {startBox, countBox}) {
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            if (box == startBox)
                QTest::keyClicks(box, typed);
            QCOMPARE(box->cleanText(), box == startBox ? typed : QString());
        }
        QTest::mouseClick(fillButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(startBox->value(), 0);
        QCOMPARE(countBox->value(), 1);
    }
    QCOMPARE(p.main->entries().count(List::Url), 2);
    QCOMPARE(p.main->entries().row(List::Url, 0), std::string("p0"));
    QCOMPARE(p.main->entries().row(List::Url, 1), std::string("p0"));
}

void AutofillDialogTest::formatErrorWritesNothingAndKeepsTheDialogOpen()
{
    Program p;
    MainWindow *main = p.main.get();
    AutofillDialog &d = *p.urlAutofill;
    FIND(QLineEdit, urlEdit, main, "EditURL");
    FIND(QPushButton, autoUrl, main, "AutoURL");
    FIND(QLineEdit, maskEdit, &d, "Edit1");
    FIND(QSpinBox, countBox, &d, "SpinEdit1");
    FIND(QPushButton, fillButton, &d, "Fill");
    QVERIFY(prefill(*p.main, List::Url, 2));
    urlEdit->setText(QStringLiteral("a%sb%s"));
    autoUrl->click();
    countBox->setValue(3);
    QTest::mouseClick(fillButton, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.title, QStringLiteral("Quorvit"));
    // In the message language, Russian by default.
    QCOMPARE(box.text, QStringLiteral("Нет аргумента для формата 'a%sb%s'"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned);
    QCOMPARE(rows(*main, List::Url).mid(2), QStringList(8, QString()));
    QCOMPARE(main->entries().count(List::Url), 2);
    QVERIFY(d.isVisible());
    QVERIFY(!main->isEnabled());

    // A mask the code page cannot hold is refused the same way.
    MessageBox::clearShown();
    maskEdit->setText(QStringLiteral("日%s"));
    QTest::mouseClick(fillButton, Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("U+65E5")));
    QCOMPARE(main->entries().count(List::Url), 2);
    QVERIFY(d.isVisible());
}

void AutofillDialogTest::closeBoxWritesNothing()
{
    Program p;
    MainWindow *main = p.main.get();
    FIND(QPushButton, addUrl, main, "AddURL");
    FIND(QPushButton, addCaption, main, "AddCaption");
    QVERIFY(prefill(*p.main, List::Caption, 10));
    QVERIFY(!addCaption->isEnabled());
    QVERIFY(prefill(*p.main, List::Url, 3));
    for (List list : {List::Url, List::Caption}) {
        FIND(QLineEdit, edit, main, controlsOf(list).edit);
        FIND(QPushButton, autofill, main, controlsOf(list).autofill);
        FIND(QSpinBox, countBox, &p.dialog(list), "SpinEdit1");
        edit->setText(QStringLiteral("x%s"));
        autofill->click();
        countBox->setValue(5);
        p.dialog(list).close();
        QVERIFY(main->isEnabled());
    }
    QCOMPARE(main->entries().count(List::Url), 3);
    QCOMPARE(main->entries().count(List::Caption), 10);
    QCOMPARE(rows(*main, List::Url).at(3), QString());
    QVERIFY(addUrl->isEnabled());
    QVERIFY(!addCaption->isEnabled());
}

void AutofillDialogTest::openingCopiesTheMaskAndKeepsTheNumbers()
{
    Program p;
    AutofillDialog &d = *p.captionAutofill;
    FIND(QLineEdit, captionEdit, p.main.get(), "EditCaption");
    FIND(QPushButton, autoCaption, p.main.get(), "AutoCaption");
    FIND(QLineEdit, maskEdit, &d, "Edit1");
    FIND(QSpinBox, startBox, &d, "SpinEdit2");
    FIND(QSpinBox, countBox, &d, "SpinEdit1");
    captionEdit->setText(QStringLiteral("first %s"));
    autoCaption->click();
    QCOMPARE(maskEdit->text(), QStringLiteral("first %s"));
    QCOMPARE(d.focusWidget(), maskEdit);
    startBox->setValue(-4);
    countBox->setValue(7);
    d.close();
    captionEdit->setText(QStringLiteral("second %s"));
    autoCaption->click();
    QCOMPARE(maskEdit->text(), QStringLiteral("second %s"));
    QCOMPARE(startBox->value(), -4);
    QCOMPARE(countBox->value(), 7);
    // The count field stays within 1..10.
    QCOMPARE(countBox->minimum(), 1);
    QCOMPARE(countBox->maximum(), 10);
    QCOMPARE(startBox->minimum(), INT_MIN);
    QCOMPARE(startBox->maximum(), INT_MAX);
    // Enter does not fill: no button is the default one. Escape closes as Cancel does.
    QTest::keyClick(maskEdit, Qt::Key_Return);
    QVERIFY(d.isVisible());
    QTest::keyClick(maskEdit, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QVERIFY(p.main->isEnabled());
    QCOMPARE(p.main->entries().count(List::Caption), 0);
}

void AutofillDialogTest::captionsFromTheLanguageAndFieldsFollowTheirLabels()
{
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Test\r\n"
                                                      "[Test]\r\nAutofillCaption=Fill captions\r\nMask=M:\r\n"
                                                      "Num2=Count of rows to fill in:\r\nFill=\r\n"));
    Program p;
    AutofillDialog &url = *p.urlAutofill;
    AutofillDialog &caption = *p.captionAutofill;
    QCOMPARE(url.objectName(), QStringLiteral("TForm3"));
    QCOMPARE(caption.objectName(), QStringLiteral("TForm4"));
    QCOMPARE(url.size(), QSize(329, 114)); // a row taller than designed, for Cancel
    QCOMPARE(url.windowTitle(), QStringLiteral("Автозаполнение: URL"));
    QCOMPARE(caption.windowTitle(), QStringLiteral("Fill captions"));
    FIND(QLabel, urlMaskLabel, &url, "Label1");
    FIND(QLabel, urlFirstLabel, &url, "Label3");
    FIND(QLabel, urlCountLabel, &url, "Label2");
    FIND(QPushButton, urlFill, &url, "Fill");
    QCOMPARE(urlMaskLabel->text(), QStringLiteral("M:"));
    QCOMPARE(urlFirstLabel->text(), QStringLiteral("Начать нумерацию с номера:"));
    QCOMPARE(urlCountLabel->text(), QStringLiteral("Count of rows to fill in:"));
    QCOMPARE(urlFill->text(), QString());

    for (AutofillDialog *d : {&url, &caption}) {
        FIND(QLabel, maskLabel, d, "Label1");
        FIND(QLabel, countLabel, d, "Label2");
        FIND(QLabel, firstLabel, d, "Label3");
        FIND(QLineEdit, maskEdit, d, "Edit1");
        FIND(QSpinBox, countBox, d, "SpinEdit1");
        FIND(QSpinBox, startBox, d, "SpinEdit2");
        QCOMPARE(maskEdit->x(), maskLabel->width() + 11);
        QCOMPARE(maskEdit->x() + maskEdit->width(), 321);
        QCOMPARE(countBox->x(), countLabel->width() + 11);
        QCOMPARE(startBox->x(), firstLabel->width() + 11);
        QVERIFY(maskLabel->width() >= maskLabel->sizeHint().width());
    }

    // A later language that lacks a key shows the built-in caption again.
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Test\r\n[Test]\r\nMask=Маска:\r\n"));
    FIND(QPushButton, autoCaption, p.main.get(), "AutoCaption");
    FIND(QLabel, maskLabel, &caption, "Label1");
    FIND(QLabel, countLabel, &caption, "Label2");
    FIND(QLineEdit, maskEdit, &caption, "Edit1");
    autoCaption->click();
    QCOMPARE(maskLabel->text(), QStringLiteral("Маска:"));
    QCOMPARE(caption.windowTitle(), QStringLiteral("Автозаполнение: Описание"));
    QCOMPARE(countLabel->text(), QStringLiteral("Количество записей:"));
    QCOMPARE(maskEdit->x(), maskLabel->width() + 11);
    caption.close();
}

QTEST_MAIN(AutofillDialogTest)
#include "AutofillDialogTest.moc"
