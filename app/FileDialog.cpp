// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileDialog.h"

#include "QtText.h"

#include <QFileDialog>

#include <optional>

namespace quorvit::gui::FileDialog {

namespace {
std::optional<QStringList> g_next;
int g_asked = 0;
QString g_lastFilter;

std::optional<QStringList> takeNext(const QString &filter)
{
    ++g_asked;
    g_lastFilter = filter;
    auto next = g_next;
    g_next.reset();
    return next;
}
} // namespace

QString fileFilter(MessageLanguage language, Filter kinds)
{
    const auto name = [language](const Bilingual &kind) { return fromW1251(localized(language, kind)); };
    const QString texts = QStringLiteral(" (*.txt)");
    const QString books = QStringLiteral(" (*.fb2 *.fb2.zip *.epub *.docx *.odt *.mobi *.azw3 *.azw *.prc)");
    QStringList filters;
    if (kinds == Filter::SplitSources)
        filters << name(msg::TextsAndBooks) +
                       QStringLiteral(
                           " (*.txt *.fb2 *.fb2.zip *.epub *.docx *.odt *.mobi *.azw3 *.azw *.prc *.htm *.html)");
    filters << name(msg::TextFiles) + texts;
    filters << name(msg::HtmlFiles) + QStringLiteral(" (*.htm *.html)");
    filters << name(msg::BookFiles) + books << name(msg::AllFiles) + QStringLiteral(" (*)");
    return filters.join(QStringLiteral(";;"));
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &filter)
{
    if (auto next = takeNext(filter))
        return *next;
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter, nullptr, QFileDialog::ReadOnly);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (auto next = takeNext(filter))
        return next->isEmpty() ? QString() : next->first();
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void setNextFileNames(const QStringList &names)
{
    g_next = names;
    g_asked = 0;
}

void setNextCancel()
{
    setNextFileNames({});
}

int askedCount()
{
    return g_asked;
}

QString lastFilter()
{
    return g_lastFilter;
}

} // namespace quorvit::gui::FileDialog
