// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string>

class QMimeData;

// The GUI's edge: the core keeps Windows-1251 bytes, the widgets show QStrings.
// Texts typed into the widgets go to the core as UTF-8 (QString::toStdString),
// which converts them and words any character it cannot keep.
namespace quorvit::gui {

// A Windows-1251 text for a widget.
QString fromW1251(const std::string &text);

// Native paths (file rows) are UTF-8.
inline QString fromNative(const std::string &path)
{
    return QString::fromStdString(path);
}
inline std::string toNative(const QString &path)
{
    return path.toStdString();
}

// The local files of a drag, as paths; empty when it brings none (text,
// remote URLs).
QStringList droppedFiles(const QMimeData *data);

} // namespace quorvit::gui
