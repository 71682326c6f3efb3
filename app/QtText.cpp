#include "QtText.h"

#include "text/Cp1251.h"

namespace quorvit::gui {

QString fromW1251(const std::string &text)
{
    return QString::fromStdString(cp1251::toUtf8(text));
}

std::optional<std::string> toW1251(const QString &text)
{
    return cp1251::fromUtf8(text.toStdString()).text;
}

std::optional<QChar> firstUnencodable(const QString &text)
{
    for (QChar c : text) {
        if (c.isSurrogate() || !cp1251::fromUnicode(c.unicode()))
            return c;
    }
    return std::nullopt;
}

} // namespace quorvit::gui
