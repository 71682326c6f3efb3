// SPDX-License-Identifier: GPL-2.0-or-later
#include "MessageBox.h"

#include <QEventLoop>
#include <QPointer>

namespace quorvit::gui::MessageBox {

namespace {
bool g_testMode = false;
QVector<Shown> g_shown;
std::function<void(const Shown &)> g_whileOpen;
} // namespace

void error(QWidget *owner, const QString &title, const QString &text)
{
    g_shown.append(Shown{title, text, QMessageBox::Critical, owner != nullptr});
    if (g_testMode) {
        if (g_whileOpen)
            g_whileOpen(g_shown.last());
        return;
    }
    if (owner) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
        box.exec();
        return;
    }
    // Without owner: a window of its own that blocks nothing, while the
    // caller waits for the answer in a local event loop.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
}

void setTestMode(bool on)
{
    g_testMode = on;
}

void setWhileOpen(std::function<void(const Shown &)> action)
{
    g_whileOpen = std::move(action);
}

const QVector<Shown> &shown()
{
    return g_shown;
}

void clearShown()
{
    g_shown.clear();
}

} // namespace quorvit::gui::MessageBox
