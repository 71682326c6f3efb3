// SPDX-License-Identifier: GPL-2.0-or-later
#include "SecondaryDialog.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace quorvit::gui {

SecondaryDialog::SecondaryDialog(QWidget *owner, const QString &objectName, int clientWidth, int clientHeight)
    : m_owner(owner)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(clientWidth, clientHeight);
    // Input goes to the dialog whatever is clicked: the window system hands
    // the focus on from the blocked owner instead of leaving it there.
    setWindowModality(Qt::WindowModal);
}

void SecondaryDialog::showOverOwner()
{
    show();
    raise();
    activateWindow();
    if (QWidget *focus = initialFocus())
        focus->setFocus();
    if (m_owner) {
        m_owner->setEnabled(false);
        m_owner->window()->installEventFilter(this);
    }
}

bool SecondaryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A window manager may give the focus to the clicked owner although it
    // is blocked; the keyboard belongs to the dialog, so it takes it back.
    if (event->type() == QEvent::WindowActivate && isVisible() && m_owner && watched == m_owner->window()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                raise();
                activateWindow();
            }
        });
    }
    return QDialog::eventFilter(watched, event);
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
        // The size the texts just read give, before it is centred.
        if (layout())
            layout()->activate();
        centreOnOwner();
        // Before the window is mapped, so that the modality blocks the owner.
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
    if (m_owner) {
        m_owner->window()->removeEventFilter(this);
        m_owner->setEnabled(true);
    }
    emit closed();
}

void SecondaryDialog::centreOnOwner()
{
    // The client areas are placed, not the frames: a frame's size is known
    // only once the window manager has drawn it, and a move by the frame
    // would shift the dialog by the title bar at every other showing.
    const QWidget *owner = m_owner ? m_owner->window() : nullptr;
    QScreen *screen = owner && owner->isVisible() ? owner->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect area = owner && owner->isVisible() ? owner->geometry() : available;
    if (area.isEmpty())
        return;
    QRect placed(area.center() - QPoint(width() / 2, height() / 2), size());
    // Kept on the screen with room for the title bar, which would otherwise
    // be pushed back by the window system, differently at each showing.
    if (!available.isEmpty()) {
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        const QRect room = available.adjusted(0, titleBar, 0, 0);
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - width() + 1)));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - height() + 1)));
    }
    setGeometry(placed);
}

} // namespace quorvit::gui
