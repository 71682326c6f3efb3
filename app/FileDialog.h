// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <QString>
#include <QStringList>

class QWidget;

// File-open dialogs reach the user through here; tests answer them in advance.
namespace quorvit::gui::FileDialog {

enum class Filter {
    EntryFiles,   // text files, HTML files, books, all files
    SplitSources, // texts, books and web pages together, text files, HTML files, books, all files
};

// The filter of a file-open dialog, its kinds named in the interface's language.
QString fileFilter(MessageLanguage language, Filter kinds);

// Several existing files; empty when cancelled.
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &filter);
// One file (need not exist); empty when cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter);

// Test hooks: the next dialog returns these names at once (an empty list is a
// cancel) instead of showing itself.
void setNextFileNames(const QStringList &names);
void setNextCancel();
// How many dialogs asked since the last hook, and the filter of the last one.
int askedCount();
QString lastFilter();

} // namespace quorvit::gui::FileDialog
