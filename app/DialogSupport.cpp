#include "DialogSupport.h"

#include "settings/Messages.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvit::gui {

void setUpDialogFrame(QWidget *window, int clientWidth, int clientHeight)
{
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(clientWidth, clientHeight);
}

void centreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QString captionWithDefault(const SettingsFile &file, std::string_view language, std::string_view key,
                           std::string_view builtInUtf8)
{
    return fromW1251(readWithDefault(file, language, key, w1251(builtInUtf8)));
}

} // namespace quorvit::gui
