#include "FatalStop.h"

#include <QApplication>
#include <QWidget>

namespace quorvit::gui {

namespace {
std::function<void()> g_handler;
}

void setFatalStopHandler(std::function<void()> handler)
{
    g_handler = std::move(handler);
}

void fatalStop()
{
    if (g_handler) {
        g_handler();
        return;
    }
    // Nothing more may run: hide every window so no handler starts, then leave
    // the event loop with a failure status.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(1);
}

} // namespace quorvit::gui
