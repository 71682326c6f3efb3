// SPDX-License-Identifier: GPL-2.0-or-later
#include "PreviewWindow.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvit::gui {

PreviewWindow::PreviewWindow(QWidget *owner, const QString &title, const QImage &page) : QDialog(owner)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);

    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("PreviewPage"));
    m_page->setPixmap(QPixmap::fromImage(page));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PreviewScroll"));
    scroll->setWidget(m_page);
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // As wide as the screen picture, at most a few screens high.
    resize(page.width() + 24, qMin(page.height() + 4, 480));
}

} // namespace quorvit::gui
