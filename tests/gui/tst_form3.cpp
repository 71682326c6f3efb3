// The autofill dialogs on a real main window.

#include "DialogTestSupport.h"
#include "QtText.h"
#include "Report.h"
#include "Windows.h"
#include "text/Format.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace dialogtest;
using quorvit::EntryLists;
namespace MessageBox = quorvit::gui::MessageBox;

namespace {

using List = EntryLists::List;

// The main window with all its secondary windows, as the program makes them.
struct Program : Windows {
    // Builds the main window and its secondary windows with no parent.
    Program() : Windows(nullptr) {}

    // Any list other than Url gets the caption dialog.
    TForm3 &dialog(List list) { return list == List::Url ? *autoUrl : *autoCaption; }
    QPushButton *addButton(List list) { return list == List::Url ? main->AddURL : main->AddCaption; }
    QPushButton *delButton(List list) { return list == List::Url ? main->DelURL : main->DelCaption; }

    // Rows 0..count-1 as a user would have added them.
    void prefill(List list, int count)
    {
        // With count 4, rows 0..3 get the values old0..old3.
        for (int i = 0; i < count; ++i)
            main->entries().setRow(list, i, "old" + std::to_string(i));
        main->entries().setCount(list, count);
        // These set the buttons the way the main window would. Delete needs at least one row. Add
        // needs a free row below kRows, so a count of kRows disables Add.
        delButton(list)->setEnabled(count > 0);
        addButton(list)->setEnabled(count < EntryLists::kRows);
        // Refreshes the main window's memo so that it shows the rows just written.
        main->showEntries();
    }

    // Puts the mask in the main window's edit field, then clicks its Auto button, which opens the
    // dialog with that mask copied into it.
    void open(List list, const QString &mask)
    {
        (list == List::Url ? main->EditURL : main->EditCaption)->setText(mask);
        (list == List::Url ? main->AutoURL : main->AutoCaption)->click();
    }
};

// Decodes every row from Windows-1251, including the unused rows, so the comparisons always see
// kRows strings and unused rows come back empty.
QStringList rows(TForm1 &main, List list)
{
    QStringList out;
    for (int i = 0; i < EntryLists::kRows; ++i)
        out << quorvit::gui::fromW1251(main.entries().row(list, i));
    return out;
}

} // namespace

class TestForm3 : public QObject {
    Q_OBJECT
private slots:
    void fill_data();
    void fill();
    void formatErrorWritesNothingAndKeepsTheDialogOpen();
    void closeBoxWritesNothing();
    void openingCopiesTheMaskAndKeepsTheNumbers();
    void captionsReadIfPresentAndFieldsFollowTheirLabels();
};

void TestForm3::fill_data()
{
    // The list is stored as an int so that List does not have to be registered as a Qt Test data
    // type.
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
        << QStringList{QStringLiteral("page1.htm"), QStringLiteral("page2.htm"), QStringLiteral("page3.htm")}
        << true;
    // 4 old rows plus 8 new ones would make 12, but the list holds 10. Only p1..p6 are written,
    // the count stops at 10 and Add turns off.
    QTest::newRow("8 rows into a list of 4")
        << url << 4 << QStringLiteral("p%s") << 1 << 8
        << QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4"),
                       QStringLiteral("p5"), QStringLiteral("p6")}
        << false;
    // 5 plus 5 fills the list exactly, so Add is disabled even though every row fitted.
    QTest::newRow("5 captions after 5")
        << caption << 5 << QStringLiteral("Глава %s") << 6 << 5
        << QStringList{QStringLiteral("Глава 6"), QStringLiteral("Глава 7"), QStringLiteral("Глава 8"),
                       QStringLiteral("Глава 9"), QStringLiteral("Глава 10")}
        << false;
    // Numbering can start below zero, giving -1, 0, 1.
    QTest::newRow("start -1") << url << 0 << QStringLiteral("%s") << -1 << 3
                              << QStringList{QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1")} << true;
    // The width 3 pads the number on the left, so 7 becomes "[  7]".
    QTest::newRow("width 3") << caption << 0 << QStringLiteral("[%3s]") << 7 << 1
                             << QStringList{QStringLiteral("[  7]")} << true;
    // A mask with no directive repeats the same text on every row.
    QTest::newRow("no directive") << url << 2 << QStringLiteral("index.htm") << 1 << 2
                                  << QStringList{QStringLiteral("index.htm"), QStringLiteral("index.htm")} << true;
    // "%%" gives a literal percent sign, and "%0:s" reuses argument 0, so both numbers are 9.
    QTest::newRow("percent and index") << url << 0 << QStringLiteral("100%% %s-%0:s") << 9 << 1
                                       << QStringList{QStringLiteral("100% 9-9")} << true;
    // The numbers go on past the largest 32-bit value instead of wrapping.
    QTest::newRow("past INT_MAX") << url << 0 << QStringLiteral("%s") << INT_MAX << 2
                                  << QStringList{QStringLiteral("2147483647"), QStringLiteral("2147483648")} << true;
}

void TestForm3::fill()
{
    QFETCH(int, list);
    QFETCH(int, before);
    QFETCH(QString, mask);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QStringList, written);
    QFETCH(bool, addEnabled);
    const List target = static_cast<List>(list);

    TempHome home;
    Program p;
    p.prefill(target, before);
    // A stale row beyond the count is cleared by the fill.
    p.main->entries().setRow(target, 9, "stale");
    // The status message and the console line count are captured here so the end of the test can
    // check that the fill reported nothing.
    const QString statusBefore = p.main->StatusBar1->currentMessage();
    const int consoleBefore = p.main->Console->blockCount();
    p.open(target, mask);
    TForm3 &d = p.dialog(target);
    QVERIFY(d.isVisible());
    QVERIFY(!p.main->isEnabled());
    // SpinEdit2 holds the first number and SpinEdit1 holds how many rows to write.
    d.SpinEdit2->setValue(start);
    d.SpinEdit1->setValue(count);
    QTest::mouseClick(d.Fill, Qt::LeftButton);

    QVERIFY(MessageBox::shown().isEmpty());
    // The expected rows are the old rows, then the written ones, padded with empty strings up to
    // kRows.
    QStringList expected;
    for (int i = 0; i < before; ++i)
        expected << QStringLiteral("old%1").arg(i);
    for (const QString &w : written)
        expected << w;
    while (expected.size() < EntryLists::kRows)
        expected << QString();
    QCOMPARE(rows(*p.main, target), expected);
    // The count is capped at 10. For example, before 4 and count 8 gives 10, not 12.
    QCOMPARE(p.main->entries().count(target), std::min(before + count, 10));
    // Every case ends with at least one row, so Delete is always on.
    QVERIFY(p.delButton(target)->isEnabled());
    QCOMPARE(p.addButton(target)->isEnabled(), addEnabled);
    QVERIFY(!d.isVisible());
    QVERIFY(p.main->isEnabled());
    // The other list is untouched, the edit field keeps its text, nothing is reported.
    const List other = target == List::Url ? List::Caption : List::Url;
    QCOMPARE(p.main->entries().count(other), 0);
    QCOMPARE((target == List::Url ? p.main->EditURL : p.main->EditCaption)->text(), mask);
    QCOMPARE(p.main->StatusBar1->currentMessage(), statusBefore);
    QCOMPARE(p.main->Console->blockCount(), consoleBefore);
    // The main window's list shows the rows.
    QPlainTextEdit *memo = target == List::Url ? p.main->MemoURL : p.main->MemoCaption;
    // The guard keeps first() from being called on an empty list.
    if (!written.isEmpty())
        QVERIFY2(memo->toPlainText().contains(written.first()), qPrintable(memo->toPlainText()));
}

void TestForm3::formatErrorWritesNothingAndKeepsTheDialogOpen()
{
    TempHome home;
    Program p;
    p.prefill(List::Url, 2);
    // The mask has two "%s" directives, but each row supplies only one number, so formatting
    // fails.
    p.open(List::Url, QStringLiteral("a%sb%s"));
    TForm3 &d = *p.autoUrl;
    d.SpinEdit1->setValue(3);
    QTest::mouseClick(d.Fill, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.title, QStringLiteral("Quorvit"));
    // The expected text comes from running formatPattern on the same mask with one argument, so
    // the test follows whatever standardErrorText returns.
    const auto error = quorvit::formatPattern("a%sb%s", "1");
    QVERIFY(!error);
    QCOMPARE(box.text, QString::fromStdString(quorvit::standardErrorText(error.error)));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned);
    // Rows 2..9 are still empty, so nothing was written partway before the error.
    QCOMPARE(rows(*p.main, List::Url).mid(2), QStringList(8, QString()));
    QCOMPARE(p.main->entries().UrlCount(), 2);
    QVERIFY(d.isVisible());
    QVERIFY(!p.main->isEnabled());

    // A mask the code page cannot hold is refused the same way.
    MessageBox::clearShown();
    // This character has no Windows-1251 encoding, and the error message must name its code point.
    d.Edit1->setText(QStringLiteral("日%s"));
    QTest::mouseClick(d.Fill, Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("U+65E5")));
    QCOMPARE(p.main->entries().UrlCount(), 2);
    QVERIFY(d.isVisible());
}

void TestForm3::closeBoxWritesNothing()
{
    TempHome home;
    Program p;
    // The caption list is filled to 10 rows so that its Add button starts disabled.
    p.prefill(List::Caption, 10);
    QVERIFY(!p.main->AddCaption->isEnabled());
    p.prefill(List::Url, 3);
    // Each dialog is given a count of 5 and then closed with the close box instead of Fill.
    for (List list : {List::Url, List::Caption}) {
        p.open(list, QStringLiteral("x%s"));
        p.dialog(list).SpinEdit1->setValue(5);
        p.dialog(list).close();
        QVERIFY(p.main->isEnabled());
    }
    QCOMPARE(p.main->entries().UrlCount(), 3);
    QCOMPARE(p.main->entries().CaptionCount(), 10);
    // Row 3 is the first free URL row and must still be empty.
    QCOMPARE(rows(*p.main, List::Url).at(3), QString());
    QVERIFY(p.main->AddURL->isEnabled());
    QVERIFY(!p.main->AddCaption->isEnabled());
}

void TestForm3::openingCopiesTheMaskAndKeepsTheNumbers()
{
    TempHome home;
    Program p;
    p.open(List::Caption, QStringLiteral("first %s"));
    TForm3 &d = *p.autoCaption;
    QCOMPARE(d.Edit1->text(), QStringLiteral("first %s"));
    // Opening the dialog puts the focus on the mask field.
    QCOMPARE(d.focusWidget(), d.Edit1);
    d.SpinEdit2->setValue(-4);
    d.SpinEdit1->setValue(7);
    d.close();
    p.open(List::Caption, QStringLiteral("second %s"));
    QCOMPARE(d.Edit1->text(), QStringLiteral("second %s"));
    // The same dialog object is reused when it opens again. Only the mask is copied in, and both
    // numbers keep their earlier values.
    QCOMPARE(d.SpinEdit2->value(), -4);
    QCOMPARE(d.SpinEdit1->value(), 7);
    // The count field stays within 1..10.
    QCOMPARE(d.SpinEdit1->minimum(), 1);
    QCOMPARE(d.SpinEdit1->maximum(), 10);
    // The start number may be any int, which is why the "past INT_MAX" fill case can start at
    // INT_MAX.
    QCOMPARE(d.SpinEdit2->minimum(), INT_MIN);
    QCOMPARE(d.SpinEdit2->maximum(), INT_MAX);
    d.close();
}

void TestForm3::captionsReadIfPresentAndFieldsFollowTheirLabels()
{
    TempHome home;
    // The Test section sets some keys and leaves others out. Label3 has no key, so it keeps its
    // built-in text. An empty Fill value is still applied and clears the button text.
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Test\r\n"
                                              "[Test]\r\nAutofillCaption=Fill captions\r\nMask=M:\r\n"
                                              "Num2=Count of rows to fill in:\r\nFill=\r\n");
    Program p;
    TForm3 &url = *p.autoUrl;
    TForm3 &caption = *p.autoCaption;
    QCOMPARE(url.objectName(), QStringLiteral("TForm3"));
    // The caption dialog is also a TForm3, but it is named TForm4.
    QCOMPARE(caption.objectName(), QStringLiteral("TForm4"));
    QCOMPARE(url.size(), QSize(329, 83));
    QCOMPARE(url.windowTitle(), QStringLiteral("Автозаполнение: URL"));
    QCOMPARE(caption.windowTitle(), QStringLiteral("Fill captions"));
    QCOMPARE(url.Label1->text(), QStringLiteral("M:"));
    QCOMPARE(url.Label3->text(), QStringLiteral("Начать нумерацию с номера:"));
    QCOMPARE(url.Label2->text(), QStringLiteral("Count of rows to fill in:"));
    QCOMPARE(url.Fill->text(), QString());

    for (TForm3 *d : {&url, &caption}) {
        // Each field starts 11 pixels past its label's width, and Edit1 always ends at x 321. For
        // example, a 60-pixel label puts Edit1 at x 71 with width 250.
        QCOMPARE(d->Edit1->x(), d->Label1->width() + 11);
        QCOMPARE(d->Edit1->x() + d->Edit1->width(), 321);
        QCOMPARE(d->SpinEdit1->x(), d->Label2->width() + 11);
        QCOMPARE(d->SpinEdit2->x(), d->Label3->width() + 11);
        QVERIFY(d->Label1->width() >= d->Label1->sizeHint().width());
    }

    // A later language that lacks a key leaves the caption as it was.
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Test\r\n[Test]\r\nMask=Маска:\r\n");
    // Opening the dialog rereads the settings. Mask now has a new value, while the missing keys
    // keep the title and Label2 as they were.
    p.open(List::Caption, QString());
    QCOMPARE(caption.Label1->text(), QStringLiteral("Маска:"));
    QCOMPARE(caption.windowTitle(), QStringLiteral("Fill captions"));
    QCOMPARE(caption.Label2->text(), QStringLiteral("Count of rows to fill in:"));
    // The field is placed again after its label's text changes.
    QCOMPARE(caption.Edit1->x(), caption.Label1->width() + 11);
    caption.close();
}

QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
