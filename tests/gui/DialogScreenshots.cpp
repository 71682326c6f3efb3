// Shows every secondary window next to a real main window and saves a picture
// of each into the folder given as the argument. Run it on a real display
// (xcb under Xvfb) so that fonts and styles are those a user sees.

#include "WindowSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool save(QWidget *window, const QString &folder, const QString &name)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "not exposed: %s\n", qPrintable(name));
    QTest::qWait(200);
    const QString path = QDir(folder).filePath(name);
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    window->close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvit"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);

    // A settings file of its own, with two languages and a model, in a scratch folder.
    QTemporaryDir home;
    QDir::setCurrent(home.path());
    QFile ini(QStringLiteral("quorvit.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Options]\r\nLanguage=Russian\r\nURL=http://texts.example.com/\r\nCaption=Text\r\n"
                  "FileName=book.txt\r\nPhoneType=2\r\n[Russian]\r\n[English]\r\n");
    ini.close();

    quorvit::gui::WindowSet windows(nullptr);
    windows.urlAutofill->setMask(QStringLiteral("http://texts.example.com/page%s.htm"));
    windows.captionAutofill->setMask(QStringLiteral("Глава %s"));
    if (auto *mask = windows.urlAutofill->findChild<QLineEdit *>(QStringLiteral("Edit1")))
        mask->setCursorPosition(0);

    bool ok = save(windows.about.get(), folder, QStringLiteral("dialog-about.png"));
    ok = save(windows.urlAutofill.get(), folder, QStringLiteral("dialog-autofill-url.png")) && ok;
    ok = save(windows.captionAutofill.get(), folder, QStringLiteral("dialog-autofill-caption.png")) && ok;
    ok = save(windows.split.get(), folder, QStringLiteral("dialog-split.png")) && ok;
    ok = save(windows.settings.get(), folder, QStringLiteral("dialog-settings.png")) && ok;
    return ok ? 0 : 1;
}
