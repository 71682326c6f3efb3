// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QEvent;

namespace quorvit::gui {

// Stops the text cursor's blinking after a while without input, as desktops
// do, and starts it again with the next key or click. A blinking cursor
// wakes the program twice a second; an idle window should wake only for the
// phone. While it lives it watches every input event of the application.
class CursorBlinkTimeout : public QObject {
    Q_OBJECT
  public:
    explicit CursorBlinkTimeout(std::chrono::milliseconds timeout, QObject *parent = nullptr);
    // The cursor blinks again as before.
    ~CursorBlinkTimeout() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    int m_flashTime; // the platform's, in ms
    QTimer m_idle;
};

} // namespace quorvit::gui
