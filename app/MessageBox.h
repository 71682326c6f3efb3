// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

// Every message box reaches the user through here, so that tests can see what
// was shown (title, text, icon, owner) without anything modal blocking them.
namespace quorvit::gui::MessageBox {

struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool owned = false; // false: shown without owner window
};

// An error box with one OK button. Returns when the user has answered it.
// With an owner the box is modal to it; without one the box blocks nothing
// (timers and the main window go on) while this call waits for the answer.
void error(QWidget *owner, const QString &title, const QString &text);

// A question with Yes and No (the default, so that a stray Enter does
// nothing) and a check box under it. True for Yes; dontAsk says whether the
// box was ticked when Yes was given (a No ticks nothing).
bool confirm(QWidget *owner, const QString &title, const QString &text, const QString &checkText, bool &dontAsk);

// Test hook: when on, boxes are recorded and answered at once.
void setTestMode(bool on);
// Test hook: in test mode, runs while each box is "open", as the user's
// doings while a real box waits (other windows and menus stay usable then).
void setWhileOpen(std::function<void(const Shown &)> action);
const QVector<Shown> &shown();
// Test hook: the questions confirm() asked, and how the next ones are
// answered (Yes without the check box unless told otherwise).
struct Answer {
    bool yes = true;
    bool dontAsk = false;
};
const QVector<Shown> &asked();
void setAnswer(Answer answer);
// Empties both records and restores the default answer.
void clearShown();

} // namespace quorvit::gui::MessageBox
