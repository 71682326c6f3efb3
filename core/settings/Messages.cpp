#include "Messages.h"

#include "text/Cp1251.h"

namespace quorvit {

std::string w1251(std::string_view utf8)
{
    return cp1251::fromUtf8Lossy(utf8);
}

std::string text(MessageLanguage language, const Bilingual &message)
{
    return w1251(language == MessageLanguage::English ? message.en : message.ru);
}

} // namespace quorvit
