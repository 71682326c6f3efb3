// SPDX-License-Identifier: GPL-2.0-or-later
#include "PagePreview.h"

#include "PhoneScreen.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace quorvit::preview {

namespace {

// The phone's browser has a title line of this colour.
const QColor kTitleBar(0x1F, 0x3B, 0x73);

// The C650's page starts with a script tag that has no end tag: the browser
// runs it and shows nothing, but a text layout would hide the page behind it.
QString withoutScripts(QString html)
{
    static const QRegularExpression script(QStringLiteral("<script[^>]*>(\\s*</script>)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    return html.remove(script);
}

} // namespace

QImage renderPage(std::string_view body, const PreviewOptions &options)
{
    const PhoneScreen screen = phoneScreen(options.model);
    const int scale = std::max(1, options.scale);
    const int width = screen.width * scale;

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(screen.fontPixels * scale);
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(2 * scale);
    document.setTextWidth(width);
    document.setHtml(withoutScripts(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))));

    const int titleHeight = (screen.fontPixels + 4) * scale;
    const int pageHeight = static_cast<int>(std::ceil(document.size().height()));
    const int height = options.wholePage ? titleHeight + pageHeight : screen.height * scale;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, titleHeight, kTitleBar);
    QFont titleFont = font;
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    const int inset = 2 * scale;
    const QString title = document.metaInformation(QTextDocument::DocumentTitle);
    painter.drawText(QRect(inset, 0, width - 2 * inset, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, width - 2 * inset));
    painter.translate(0, titleHeight);
    document.drawContents(&painter, QRectF(0, 0, width, height - titleHeight));
    painter.end();
    return image;
}

} // namespace quorvit::preview
