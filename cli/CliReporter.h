// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Report.h"
#include "text/Cp1251.h"

#include <ostream>

namespace quorvit::cli {

// Console lines go to standard output, error boxes to standard error, both as
// UTF-8. The status line is not printed: every report also reaches the console.
class CliReporter : public Reporter {
  public:
    CliReporter(std::ostream &out, std::ostream &err) : m_out(out), m_err(err) {}

    void status(const std::string &) override {}
    void console(const std::string &line) override { m_out << text::toUtf8(line) << '\n' << std::flush; }
    void errorBox(const std::string &title, const std::string &text, BoxOwner) override
    {
        m_err << text::toUtf8(title) << ' ' << text::toUtf8(text) << '\n' << std::flush;
        m_failed = true;
    }

    // An error box was shown: the exit status is 1.
    bool failed() const { return m_failed; }

  private:
    std::ostream &m_out;
    std::ostream &m_err;
    bool m_failed = false;
};

} // namespace quorvit::cli
