// SPDX-License-Identifier: GPL-2.0-or-later
// Shows every secondary window next to a real main window, and the preview of
// a UTF-8 text opened from that window, and saves a picture of each into the
// folder given as the argument. Run it on a real display
// (xcb under Xvfb) so that fonts and styles are those a user sees.

#include "WindowSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <utility>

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

// The preview as a user opens it: HTML conversion on, the caption and the
// file entered with their Add buttons, then Preview.
bool savePreview(quorvit::gui::MainWindow *main, const QString &folder)
{
    QFile text(QStringLiteral("book.txt"));
    if (text.open(QIODevice::WriteOnly))
        text.write("Глава первая\n\nВ начале июля, в чрезвычайно жаркое время, под вечер, один молодой "
                   "человек вышел из своей каморки, которую нанимал от жильцов в С-м переулке, на улицу "
                   "и медленно, как бы в нерешимости, отправился к К-ну мосту.\n\nОн благополучно избегнул "
                   "встречи с своею хозяйкой на лестнице.\n");
    text.close();
    main->show();
    if (auto *toHtml = main->findChild<QCheckBox *>(QStringLiteral("TextToHtml")))
        toHtml->setChecked(true);
    for (const char *name : {"AddCaption", "AddFile", "Preview"}) {
        auto *button = main->findChild<QPushButton *>(QString::fromLatin1(name));
        if (!button) {
            std::fprintf(stderr, "no button %s\n", name);
            return false;
        }
        button->click();
    }
    QWidget *preview = main->findChild<QWidget *>(QStringLiteral("PreviewWindow"));
    if (!preview) {
        std::fprintf(stderr, "the preview did not open\n");
        return false;
    }
    return save(preview, folder, QStringLiteral("window-preview.png"));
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
        ini.write("[Options]\r\nLanguage=Russian\r\nURL=http://texts.example.com/"
                  "\r\nCaption=\xcf\xf0\xe5\xf1\xf2\xf3\xef\xeb\xe5\xed\xe8\xe5\r\n"
                  "FileName=book.txt\r\nPhoneType=2\r\n[Russian]\r\n[English]\r\n");
    ini.close();
    // A book split before, so that the split dialog's Next set names it.
    QDir().mkpath(QStringLiteral("temp/war"));
    for (const auto &[name, bytes] :
         {std::pair{"temp/war/progress", "sets=3\nparts=25\nset=1\n"}, std::pair{"temp/current.book", "war\n"}}) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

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
    ok = savePreview(windows.main.get(), folder) && ok;
    return ok ? 0 : 1;
}
