// SPDX-License-Identifier: GPL-2.0-or-later
#include "Report.h"

namespace quorvit {

std::string standardErrorText(const std::string &message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

void standardError(Reporter &reporter, const std::string &message, BoxOwner owner)
{
    reporter.errorBox("Quorvit", standardErrorText(message), owner);
}

} // namespace quorvit
