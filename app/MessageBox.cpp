// SPDX-License-Identifier: GPL-2.0-or-later
#include "MessageBox.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QPointer>

namespace quorvit::gui::MessageBox {

namespace {
bool g_testMode = false;
QVector<Shown> g_shown;
QVector<Shown> g_asked;
Answer g_answer;
std::function<void(const Shown &)> g_whileOpen;
} // namespace

void error(QWidget *owner, const QString &title, const QString &text)
{
    g_shown.append(Shown{title, text, QMessageBox::Critical, owner != nullptr});
    if (g_testMode) {
        if (g_whileOpen)
            g_whileOpen(g_shown.last());
        return;
    }
    if (owner) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
        box.exec();
        return;
    }
    // Without owner: a window of its own that blocks nothing, while the
    // caller waits for the answer in a local event loop.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
}

bool confirm(QWidget *owner, const QString &title, const QString &text, const QString &checkText, bool &dontAsk)
{
    g_asked.append(Shown{title, text, QMessageBox::Question, owner != nullptr});
    if (g_testMode) {
        if (g_whileOpen)
            g_whileOpen(g_asked.last());
        dontAsk = g_answer.yes && g_answer.dontAsk;
        return g_answer.yes;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    auto *check = new QCheckBox(checkText, &box);
    check->setObjectName(QStringLiteral("DontAsk"));
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    dontAsk = yes && check->isChecked();
    return yes;
}

void setTestMode(bool on)
{
    g_testMode = on;
}

void setWhileOpen(std::function<void(const Shown &)> action)
{
    g_whileOpen = std::move(action);
}

const QVector<Shown> &shown()
{
    return g_shown;
}

const QVector<Shown> &asked()
{
    return g_asked;
}

void setAnswer(Answer answer)
{
    g_answer = answer;
}

void clearShown()
{
    g_shown.clear();
    g_asked.clear();
    g_answer = Answer{};
}

} // namespace quorvit::gui::MessageBox
