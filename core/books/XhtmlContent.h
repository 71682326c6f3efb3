// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::books::detail {

class BookText;
class XmlStream;

// The text of one (X)HTML document, node by node: the body's blocks, line
// breaks, emphasis, headings as titles and preformatted text go into the
// book's text; the head, scripts, styles and pictures do not.
class XhtmlContent {
  public:
    XhtmlContent(BookText &out, const ReadOptions &options, std::string member);

    // Told of every element's id in the body before the element itself.
    std::function<void(const std::string &id)> onId;
    // Told of a heading <h1>...<h6> (level 1 to 6) before its title begins.
    std::function<void(int level)> onHeading;

    std::optional<BookError> visit(XmlStream &xml);

    // What the head said: <title>, <meta name="author">. UTF-8.
    const std::string &documentTitle() const { return m_title; }
    const std::string &author() const { return m_author; }

  private:
    enum class Action { None, EndLine, CloseStyle, EndTitle, EndPreformatted, Skip };

    BookText &m_out;
    const ReadOptions &m_options;
    std::string m_member;
    std::vector<Action> m_actions;
    int m_skipping = 0; // depth inside <head>, <script>, <style>, <svg>
    bool m_inBody = false;
    bool m_rootSeen = false;
    bool m_inTitle = false;
    std::string m_title;
    std::string m_author;
};

// Whether a space-separated list of an attribute (epub:type, role) holds token.
bool hasToken(std::string_view list, std::string_view token);

} // namespace quorvit::books::detail
