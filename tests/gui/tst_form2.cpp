// The About window on a real main window.

#include "DialogTestSupport.h"
#include "Windows.h"

#include <QAction>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace dialogtest;
namespace MessageBox = quorvit::gui::MessageBox;

class TestForm2 : public QObject {
    Q_OBJECT
public slots:
    // Stands in for the mail program.
    void openMail(const QUrl &url) { m_opened << url; }

private slots:
    // Qt Test calls init before each test function, so each test sees only the URLs that its own
    // clicks sent to openMail.
    void init() { m_opened.clear(); }
    void showsTheFixedTexts();
    void aboutMenuDisablesAndCloseBoxReenables();
    void mailLinksOpenTheirOwnAddress();

private:
    // The URLs handed to openMail, in the order they arrived.
    QList<QUrl> m_opened;
};

void TestForm2::showsTheFixedTexts()
{
    TempHome home;
    // The window takes nothing from the settings file.
    writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Russian\r\n[Russian]\r\nOptions=X\r\n");
    // The About window is built with the main window as its parent, the same way the program
    // builds it.
    TForm1 main(nullptr);
    TForm2 about(&main);
    about.show();
    QCOMPARE(about.objectName(), QStringLiteral("TForm2"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
    QCOMPARE(about.size(), QSize(330, 201));
    QCOMPARE(about.LogoImage->pixmap().size(), QSize(250, 52));
    QCOMPARE(about.Label1->text(), QStringLiteral("Quorvit"));
    QVERIFY(about.Label1->font().bold());
    // The program name must use a larger font than the version line.
    QVERIFY(about.Label1->font().pointSizeF() > about.Label2->font().pointSizeF());
    QVERIFY(!about.Label6->text().isEmpty());
    QCOMPARE(about.Label2->text(), QStringLiteral("ver. 2.0.1 Release"));
    QCOMPARE(about.Label7->text(), QStringLiteral("11.04.2005"));
    QCOMPARE(about.GroupBox1->title(), QStringLiteral("Author of program:"));
    QCOMPARE(about.GroupBox2->title(), QStringLiteral("Author of manual:"));
    QCOMPARE(about.Label4->text(), QStringLiteral("e-mail:"));
    QCOMPARE(about.Label9->text(), QStringLiteral("e-mail:"));
    QCOMPARE(about.MailLink1->text(), QStringLiteral("quorvit@example.org"));
    QCOMPARE(about.MailLink2->text(), QStringLiteral("docs@example.org"));
    QVERIFY(about.Label5->text().startsWith(QStringLiteral("ICQ # ")));
    QVERIFY(about.Label13->text().startsWith(QStringLiteral("ICQ # ")));
    QVERIFY(about.MailLink1->font().underline());
    QCOMPARE(about.MailLink1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about.MailLink2->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about.MailLink1->parentWidget(), about.GroupBox1);
    QCOMPARE(about.MailLink2->parentWidget(), about.GroupBox2);
    // Every text fits its label.
    for (QLabel *label : about.findChildren<QLabel *>()) {
        // Empty labels are skipped. On failure the message gives the name and both widths, for
        // example "Label2 180 > 150", which means the text needs 180 pixels but the label is only
        // 150 wide.
        if (!label->text().isEmpty())
            QVERIFY2(label->sizeHint().width() <= label->width(),
                     qPrintable(label->objectName() + QStringLiteral(" %1 > %2").arg(label->sizeHint().width()).arg(label->width())));
    }
}

void TestForm2::aboutMenuDisablesAndCloseBoxReenables()
{
    TempHome home;
    Windows windows(nullptr);
    // Windows owns every form, so the reference and the pointer below stay valid only while
    // windows exists.
    TForm1 &main = *windows.main;
    TForm2 *about = windows.about.get();
    main.show();
    // Triggering the action runs the same path as choosing About from the menu.
    main.About->trigger();
    QVERIFY(about->isVisible());
    QVERIFY(!main.isEnabled());
    QVERIFY(about->isEnabled()); // not a child of the disabled window
    about->close();
    QVERIFY(!about->isVisible());
    QVERIFY(main.isEnabled());
    // Shown again, the same fixed content.
    main.About->trigger();
    // The same TForm2 object is shown again rather than a new one, because the pointer taken above
    // is the one that becomes visible.
    QVERIFY(about->isVisible());
    QCOMPARE(about->Label2->text(), QStringLiteral("ver. 2.0.1 Release"));
    about->close();
    QVERIFY(main.isEnabled());
}

void TestForm2::mailLinksOpenTheirOwnAddress()
{
    TempHome home;
    // QDesktopServices::openUrl now routes mailto URLs to the openMail slot instead of the system
    // mail program. The slot is found by its name as a string.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openMail");
    TForm1 main(nullptr);
    TForm2 about(&main);
    about.show();
    // The handler carries its own address, whatever the label shows.
    about.MailLink1->setText(QStringLiteral("someone@else.example"));
    QTest::mouseClick(about.MailLink1, Qt::LeftButton);
    QTest::mouseClick(about.MailLink2, Qt::LeftButton);
    // The handler is removed before the comparisons, because a failing QCOMPARE returns early and
    // would otherwise leave the handler pointing at this object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:quorvit@example.org")),
                                    QUrl(QStringLiteral("mailto:docs@example.org"))}));
    QVERIFY(about.isVisible());
    // The clicks must not raise any message box.
    QVERIFY(MessageBox::shown().isEmpty());
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
