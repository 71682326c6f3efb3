// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QEvent;
class QWidget;

namespace quorvit::gui {

// Files dragged from a file manager onto a window or the widgets it watches
// are taken as files, never as text: a file's URL never lands in a field.
// Drags of anything else go on to the widget as usual.
class FileDrops : public QObject {
    Q_OBJECT
  public:
    // accepts: whether files may be taken now; take: takes the dropped ones.
    FileDrops(QWidget *window, std::function<bool()> accepts, std::function<void(const QStringList &)> take);
    // Also watches widget (a field, a list's viewport).
    void watch(QWidget *widget);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    std::function<bool()> m_accepts;
    std::function<void(const QStringList &)> m_take;
};

} // namespace quorvit::gui
