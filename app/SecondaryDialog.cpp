// SPDX-License-Identifier: GPL-2.0-or-later
#include "SecondaryDialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace quorvit::gui {

SecondaryDialog::SecondaryDialog(QWidget *owner, const QString &objectName, int clientWidth, int clientHeight)
    : m_owner(owner)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(clientWidth, clientHeight);
}

void SecondaryDialog::showOverOwner()
{
    show();
    raise();
    activateWindow();
    if (QWidget *focus = initialFocus())
        focus->setFocus();
    if (m_owner)
        m_owner->setEnabled(false);
}

void SecondaryDialog::setVisible(bool visible)
{
    // Before QDialog picks a default button among the auto-default ones: only
    // a button made the default one on purpose answers Enter.
    if (visible) {
        for (QPushButton *button : findChildren<QPushButton *>())
            button->setAutoDefault(false);
    }
    QDialog::setVisible(visible);
}

void SecondaryDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        refresh();
        centreOnScreen();
        if (QWindow *window = windowHandle()) {
            QWidget *owner = m_owner ? m_owner->window() : nullptr;
            window->setTransientParent(owner ? owner->windowHandle() : nullptr);
        }
    }
    QDialog::showEvent(event);
}

void SecondaryDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    if (m_owner)
        m_owner->setEnabled(true);
    emit closed();
}

void SecondaryDialog::centreOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

} // namespace quorvit::gui
