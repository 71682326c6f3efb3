// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

class QHideEvent;
class QShowEvent;

namespace quorvit::gui {

// What every secondary window shares. Each is a fixed-size dialog with only a
// close box, centred on its owner (the screen while the owner is hidden) at
// every showing. It is shown without waiting for it, modal to its owner's
// window, and disables its owner, the main window, until it closes,
// whichever way it closes. It has no parent widget, so that the disabled owner
// does not disable it too; the owner is its transient parent instead, so the
// window manager keeps the dialog above it.
// Escape closes the dialog as its Cancel button does (reject()). Enter
// presses a button only where a subclass makes one the default button.
class SecondaryDialog : public QDialog {
    Q_OBJECT
  public:
    SecondaryDialog(QWidget *owner, const QString &objectName, int clientWidth, int clientHeight);

    // Shows the dialog, gives the focus to initialFocus() and disables the owner.
    void showOverOwner();

    void setVisible(bool visible) override;

  signals:
    // The dialog has closed, by one of its buttons or its close box; the
    // owner is enabled again.
    void closed();

  protected:
    // Runs at every showing, before the dialog appears: the subclass reads
    // its texts from the settings file. Subclasses run it at creation too.
    virtual void refresh() {}
    // The control that gets the focus when the dialog is shown.
    virtual QWidget *initialFocus() const { return nullptr; }

    // Gives widget its object name, for automation and tests.
    template <typename T> static T *named(T *widget, const char *objectName)
    {
        widget->setObjectName(QLatin1String(objectName));
        return widget;
    }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void centreOnOwner();

    QPointer<QWidget> m_owner;
};

} // namespace quorvit::gui
