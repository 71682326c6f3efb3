// SPDX-License-Identifier: GPL-2.0-or-later
#include "WindowCaptions.h"

#include "QtText.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace quorvit::gui {

void applyCaption(QWidget *window, std::string_view target, const QString &caption)
{
    if (target == settings::kWindowTitle) {
        window->setWindowTitle(caption);
        return;
    }
    const QString name = QString::fromLatin1(target.data(), static_cast<qsizetype>(target.size()));
    if (auto *menu = window->findChild<QMenu *>(name))
        menu->setTitle(caption);
    else if (auto *item = window->findChild<QAction *>(name))
        item->setText(caption);
    else if (auto *group = window->findChild<QGroupBox *>(name))
        group->setTitle(caption);
    else if (auto *button = window->findChild<QAbstractButton *>(name))
        button->setText(caption);
    else if (auto *label = window->findChild<QLabel *>(name))
        label->setText(caption);
}

void applyCaptions(QWidget *window, const std::vector<settings::CaptionText> &captions)
{
    for (const settings::CaptionText &caption : captions)
        applyCaption(window, caption.target, fromW1251(caption.text));
}

QString stepTarget(reading::Direction direction, const std::optional<std::string> &target)
{
    if (!target)
        return {};
    const QString position = fromW1251(*target);
    return direction == reading::Direction::Next ? position + QStringLiteral(" \u2192")
                                                 : QStringLiteral("\u2190 ") + position;
}

QString stepCaption(const QString &caption, reading::Direction direction, const std::optional<std::string> &target)
{
    if (!target)
        return caption;
    return caption + QStringLiteral(" \u2014 ") + stepTarget(direction, target);
}

} // namespace quorvit::gui
