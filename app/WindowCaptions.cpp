#include "WindowCaptions.h"

#include "QtText.h"
#include "settings/InterfaceTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace quorvit::gui {

void applyCaption(QWidget *window, std::string_view objectName, const QString &caption)
{
    if (objectName == captions::kWindowTitle) {
        window->setWindowTitle(caption);
        return;
    }
    const QString name = QString::fromLatin1(objectName.data(), static_cast<qsizetype>(objectName.size()));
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

void applyBuiltInCaptions(QWidget *window, const std::vector<captions::CaptionEntry> &table)
{
    for (const captions::CaptionEntry &entry : table)
        applyCaption(window, entry.objectName, fromW1251(entry.builtIn));
}

void applyCaptions(QWidget *window, const std::vector<captions::CaptionEntry> &table, const SettingsFile &file,
                   std::string_view language, CaptionRule rule)
{
    for (const captions::CaptionEntry &entry : table) {
        if (rule == CaptionRule::WithDefault)
            applyCaption(window, entry.objectName, captionWithDefault(file, language, entry));
        else if (auto text = readIfPresent(file, language, entry.key))
            applyCaption(window, entry.objectName, fromW1251(*text));
    }
}

QString captionWithDefault(const SettingsFile &file, std::string_view language, const captions::CaptionEntry &entry)
{
    return fromW1251(readWithDefault(file, language, entry.key, entry.builtIn));
}

} // namespace quorvit::gui
