// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileDrops.h"

#include "QtText.h"

#include <QDropEvent>
#include <QWidget>

namespace quorvit::gui {

FileDrops::FileDrops(QWidget *window, std::function<bool()> accepts, std::function<void(const QStringList &)> take)
    : QObject(window), m_accepts(std::move(accepts)), m_take(std::move(take))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

void FileDrops::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList files = droppedFiles(drop->mimeData());
    if (files.isEmpty())
        return QObject::eventFilter(watched, event);
    if (!m_accepts()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        m_take(files);
    return true;
}

} // namespace quorvit::gui
