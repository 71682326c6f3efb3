// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QImage;

namespace quorvit::gui {

// A page drawn as the phone shows it, in a scroll area; made anew for every
// preview and deleted when closed.
class PreviewWindow : public QDialog {
    Q_OBJECT
  public:
    PreviewWindow(QWidget *owner, const QString &title, const QImage &page);

  private:
    QLabel *m_page = nullptr;
};

} // namespace quorvit::gui
