// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/XhtmlContent.h"

#include "books/BookMessages.h"
#include "books/BookText.h"
#include "books/XmlStream.h"

#include <algorithm>
#include <string_view>

namespace quorvit::books::detail {

namespace {

// Of a hostile head, no more than this is kept.
constexpr std::size_t kMaxCaptured = 1024;

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool hasToken(std::string_view list, std::string_view token)
{
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos)
            end = list.size();
        if (list.substr(start, end - start) == token)
            return true;
        start = end + 1;
    }
    return false;
}

XhtmlContent::XhtmlContent(BookText &out, const ReadOptions &options, std::string member)
    : m_out(out), m_options(options), m_member(std::move(member))
{
}

std::optional<BookError> XhtmlContent::visit(XmlStream &xml)
{
    const std::string_view marker = pick(m_options.language, msg::BookImage);
    switch (xml.node()) {
    case XmlStream::Node::Start: {
        const std::string name(xml.localName());
        if (!m_rootSeen) {
            m_rootSeen = true;
            if (name != "html") {
                BookError error;
                error.problem = Problem::NotABook;
                error.member = m_member;
                error.detail = "the root element is <" + name + ">, not <html>";
                error.detailRu = "корневой элемент <" + name + ">, а не <html>";
                return error;
            }
        }
        if (onId && m_skipping == 0)
            if (const auto id = xml.attribute("id"))
                onId(*id);
        Action action = Action::None;
        // A footnote's way back ("↩") means nothing on a page. EPUB 3 marks it
        // by its role or type; pandoc's EPUB 2 and other converters by a class.
        const bool backLink = name == "a" && m_skipping == 0 &&
                              (hasToken(xml.attribute("role").value_or(""), "doc-backlink") ||
                               hasToken(xml.attribute("type").value_or(""), "backlink") ||
                               hasToken(xml.attribute("class").value_or(""), "footnote-back") ||
                               hasToken(xml.attribute("class").value_or(""), "footnote-backref"));
        if (name == "title" && m_skipping == 1 && !xml.isEmptyElement()) {
            m_inTitle = true;
        } else if (name == "meta" && m_skipping == 1 && xml.attribute("name").value_or("") == "author" &&
                   m_author.empty()) {
            m_author = xml.attribute("content").value_or("").substr(0, kMaxCaptured);
        }
        if (m_skipping > 0 || backLink || oneOf(name, {"head", "script", "style", "svg", "template"})) {
            if (name == "svg" && m_skipping == 0)
                m_out.text(marker);
            action = Action::Skip;
            ++m_skipping;
        } else if (name == "body") {
            m_inBody = true;
        } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            if (onHeading)
                onHeading(name[1] - '0');
            m_out.beginTitle();
            action = Action::EndTitle;
        } else if (name == "pre") {
            m_out.beginPreformatted();
            action = Action::EndPreformatted;
        } else if (oneOf(name, {"p",   "div",    "li",         "blockquote", "tr",      "dt",      "dd",     "ul",
                                "ol",  "dl",     "table",      "section",    "article", "header",  "footer", "aside",
                                "nav", "figure", "figcaption", "address",    "center",  "caption", "main"})) {
            m_out.endLine();
            action = Action::EndLine;
        } else if (name == "br") {
            m_out.lineBreak();
        } else if (name == "hr") {
            m_out.blankLine();
        } else if (oneOf(name, {"i", "em", "cite", "dfn", "var"})) {
            m_out.openStyle(Style::Italic);
            action = Action::CloseStyle;
        } else if (name == "b" || name == "strong") {
            m_out.openStyle(Style::Bold);
            action = Action::CloseStyle;
        } else if (name == "td" || name == "th") {
            m_out.text(" ");
        } else if (name == "img") {
            m_out.text(" ");
            m_out.text(marker);
            m_out.text(" ");
        }
        if (xml.isEmptyElement()) {
            if (action == Action::Skip)
                --m_skipping;
            else if (action == Action::EndLine)
                m_out.endLine();
            else if (action == Action::CloseStyle)
                m_out.closeStyle();
            else if (action == Action::EndTitle)
                m_out.endTitle();
            else if (action == Action::EndPreformatted)
                m_out.endPreformatted();
        } else {
            m_actions.push_back(action);
        }
        break;
    }
    case XmlStream::Node::End: {
        m_inTitle = false;
        if (m_actions.empty())
            break;
        const Action action = m_actions.back();
        m_actions.pop_back();
        switch (action) {
        case Action::None:
            if (xml.localName() == "body")
                m_inBody = false;
            break;
        case Action::EndLine: m_out.endLine(); break;
        case Action::CloseStyle: m_out.closeStyle(); break;
        case Action::EndTitle: m_out.endTitle(); break;
        case Action::EndPreformatted: m_out.endPreformatted(); break;
        case Action::Skip: --m_skipping; break;
        }
        break;
    }
    case XmlStream::Node::Text:
        if (m_inBody && m_skipping == 0)
            m_out.text(xml.value());
        else if (m_inTitle && m_title.size() < kMaxCaptured)
            m_title += xml.value().substr(0, kMaxCaptured - m_title.size());
        break;
    case XmlStream::Node::EntityReference: {
        const auto character = XmlStream::htmlEntity(xml.localName());
        if (!character) {
            BookError error;
            error.problem = Problem::InvalidXml;
            error.member = m_member;
            error.detail = "the entity '" + std::string(xml.localName()) + "' is not one of HTML's";
            error.detailRu = "сущность «" + std::string(xml.localName()) + "» не из числа сущностей HTML";
            return error;
        }
        if (m_inBody && m_skipping == 0)
            m_out.character(*character);
        break;
    }
    case XmlStream::Node::Other: break;
    }
    return std::nullopt;
}

} // namespace quorvit::books::detail
