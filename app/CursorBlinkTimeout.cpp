// SPDX-License-Identifier: GPL-2.0-or-later
#include "CursorBlinkTimeout.h"

#include <QApplication>
#include <QEvent>

namespace quorvit::gui {

CursorBlinkTimeout::CursorBlinkTimeout(std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent), m_flashTime(QApplication::cursorFlashTime())
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(timeout);
    connect(&m_idle, &QTimer::timeout, this, [] { QApplication::setCursorFlashTime(0); });
    m_idle.start();
    qApp->installEventFilter(this);
}

CursorBlinkTimeout::~CursorBlinkTimeout()
{
    QApplication::setCursorFlashTime(m_flashTime);
}

bool CursorBlinkTimeout::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        if (QApplication::cursorFlashTime() != m_flashTime)
            QApplication::setCursorFlashTime(m_flashTime);
        m_idle.start();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvit::gui
