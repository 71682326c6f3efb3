// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "SecondaryDialog.h"

class QGroupBox;
class QLabel;

namespace quorvit::gui {

// The About window: fixed texts, a logo and two mail links. It takes nothing
// from the settings file and has no buttons; it closes only through its frame.
class AboutDialog : public SecondaryDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget *owner);

    // The addresses the links open; each link keeps its own, whatever its
    // label shows.
    static constexpr const char *kProgramMail = "mailto:quorvit@example.org";
    static constexpr const char *kManualMail = "mailto:docs@example.org";

    // The 250 by 52 logo, drawn rather than stored.
    static QPixmap logo();

  public slots:
    void mailProgramAuthor();
    void mailManualAuthor();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void fitContactGroups();

    QLabel *m_programMailLabel = nullptr;
    QLabel *m_programMail = nullptr;
    QLabel *m_manualMailLabel = nullptr;
    QLabel *m_manualMail = nullptr;
};

} // namespace quorvit::gui
