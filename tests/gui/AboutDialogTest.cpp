// SPDX-License-Identifier: GPL-2.0-or-later
// The About window on a real main window.

#include "GuiTestSupport.h"
#include "WindowSet.h"

#include <QAction>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using namespace quorvit::test;
using quorvit::gui::AboutDialog;
using quorvit::gui::MainWindow;
using quorvit::gui::WindowSet;
namespace MessageBox = quorvit::gui::MessageBox;

class AboutDialogTest : public QObject {
    Q_OBJECT
  public slots:
    // Stands in for the mail program.
    void openMail(const QUrl &url) { m_opened << url; }

  private slots:
    void init()
    {
        m_opened.clear();
        m_home.emplace();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void showsTheFixedTexts();
    void aboutMenuDisablesAndCloseBoxReenables();
    void mailLinksOpenTheirOwnAddress();

  private:
    std::optional<TempHome> m_home;
    QList<QUrl> m_opened;
};

void AboutDialogTest::showsTheFixedTexts()
{
    // The window takes nothing from the settings file.
    QVERIFY(writeW1251(QStringLiteral("quorvit.ini"), "[Options]\r\nLanguage=Russian\r\n[Russian]\r\nOptions=X\r\n"));
    MainWindow main(nullptr);
    AboutDialog about(&main);
    about.show();
    QCOMPARE(about.objectName(), QStringLiteral("TForm2"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
    QCOMPARE(about.size(), QSize(330, 201));
    FIND(QLabel, logo, &about, "LogoImage");
    FIND(QLabel, name, &about, "Label1");
    FIND(QLabel, motto, &about, "Label6");
    FIND(QLabel, version, &about, "Label2");
    FIND(QLabel, date, &about, "Label7");
    FIND(QGroupBox, programGroup, &about, "GroupBox1");
    FIND(QGroupBox, manualGroup, &about, "GroupBox2");
    FIND(QLabel, programMailLabel, &about, "Label4");
    FIND(QLabel, manualMailLabel, &about, "Label9");
    FIND(QLabel, programMail, &about, "MailLink1");
    FIND(QLabel, manualMail, &about, "MailLink2");
    FIND(QLabel, programIcq, &about, "Label5");
    FIND(QLabel, manualIcq, &about, "Label13");
    QCOMPARE(logo->pixmap().size(), QSize(250, 52));
    QCOMPARE(name->text(), QStringLiteral("Quorvit"));
    QVERIFY(name->font().bold());
    QVERIFY(name->font().pointSizeF() > version->font().pointSizeF());
    QVERIFY(!motto->text().isEmpty());
    QCOMPARE(version->text(), QStringLiteral("ver. 2.0.1 Release"));
    QCOMPARE(date->text(), QStringLiteral("11.04.2005"));
    QCOMPARE(programGroup->title(), QStringLiteral("Author of program:"));
    QCOMPARE(manualGroup->title(), QStringLiteral("Author of manual:"));
    QCOMPARE(programMailLabel->text(), QStringLiteral("e-mail:"));
    QCOMPARE(manualMailLabel->text(), QStringLiteral("e-mail:"));
    QCOMPARE(programMail->text(), QStringLiteral("quorvit@example.org"));
    QCOMPARE(manualMail->text(), QStringLiteral("docs@example.org"));
    QVERIFY(programIcq->text().startsWith(QStringLiteral("ICQ # ")));
    QVERIFY(manualIcq->text().startsWith(QStringLiteral("ICQ # ")));
    QVERIFY(programMail->font().underline());
    QCOMPARE(programMail->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(manualMail->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(programMail->parentWidget(), programGroup);
    QCOMPARE(manualMail->parentWidget(), manualGroup);
    // Every text fits its label.
    for (QLabel *label : about.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            QVERIFY2(label->sizeHint().width() <= label->width(),
                     qPrintable(label->objectName() +
                                QStringLiteral(" %1 > %2").arg(label->sizeHint().width()).arg(label->width())));
    }
}

void AboutDialogTest::aboutMenuDisablesAndCloseBoxReenables()
{
    WindowSet windows(nullptr);
    MainWindow &main = *windows.main;
    AboutDialog *about = windows.about.get();
    FIND(QAction, aboutItem, &main, "About");
    FIND(QLabel, version, about, "Label2");
    main.show();
    aboutItem->trigger();
    QVERIFY(about->isVisible());
    QVERIFY(!main.isEnabled());
    QVERIFY(about->isEnabled()); // not a child of the disabled window
    about->close();
    QVERIFY(!about->isVisible());
    QVERIFY(main.isEnabled());
    // Escape closes it as it closes every dialog.
    aboutItem->trigger();
    QTest::keyClick(about, Qt::Key_Escape);
    QVERIFY(!about->isVisible());
    QVERIFY(main.isEnabled());
    // Shown again, the same fixed content.
    aboutItem->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(version->text(), QStringLiteral("ver. 2.0.1 Release"));
    about->close();
    QVERIFY(main.isEnabled());
}

void AboutDialogTest::mailLinksOpenTheirOwnAddress()
{
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openMail");
    MainWindow main(nullptr);
    AboutDialog about(&main);
    about.show();
    FIND(QLabel, programMail, &about, "MailLink1");
    FIND(QLabel, manualMail, &about, "MailLink2");
    // The handler carries its own address, whatever the label shows.
    programMail->setText(QStringLiteral("someone@else.example"));
    QTest::mouseClick(programMail, Qt::LeftButton);
    QTest::mouseClick(manualMail, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:quorvit@example.org")),
                                    QUrl(QStringLiteral("mailto:docs@example.org"))}));
    QVERIFY(about.isVisible());
    QVERIFY(MessageBox::shown().isEmpty());
}

QTEST_MAIN(AboutDialogTest)
#include "AboutDialogTest.moc"
