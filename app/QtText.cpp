// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtText.h"

#include <QMimeData>
#include <QUrl>

#include "text/Cp1251.h"

namespace quorvit::gui {

QString fromW1251(const std::string &text)
{
    return QString::fromStdString(text::toUtf8(text));
}

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace quorvit::gui
