#include "QtText.h"

#include "text/Cp1251.h"

namespace quorvit::gui {

QString fromW1251(const std::string &text)
{
    return QString::fromStdString(cp1251::toUtf8(text));
}

} // namespace quorvit::gui
