// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/Fb2Reader.h"

#include "books/BookMessages.h"
#include "books/BookText.h"
#include "books/XmlStream.h"

#include <algorithm>
#include <string_view>

namespace quorvit::books::detail {

namespace {

// Metadata is short; a hostile one must not grow without bound.
constexpr std::size_t kMaxCaptured = 1024;

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

Fb2Reader::Fb2Reader(XmlStream &xml, BookText &out, const ReadOptions &options)
    : m_xml(xml), m_out(out), m_options(options)
{
}

std::optional<BookError> Fb2Reader::read()
{
    while (!m_done && !m_out.stopped() && m_xml.next()) {
        switch (m_xml.node()) {
        case XmlStream::Node::Start: {
            const std::string name(m_xml.localName());
            if (auto error = start(name))
                return error;
            if (!m_done && m_xml.isEmptyElement())
                end();
            break;
        }
        case XmlStream::Node::End: end(); break;
        case XmlStream::Node::Text:
            if (m_bodyLevel > 0) {
                m_out.text(m_xml.value());
            } else if (m_capture != Capture::None && m_captured.size() < kMaxCaptured) {
                m_captured += m_xml.value().substr(0, kMaxCaptured);
            }
            break;
        case XmlStream::Node::EntityReference: {
            // Only a DTD of the book's own could declare one; such a book is not read.
            BookError error;
            error.problem = Problem::InvalidXml;
            error.detail = "the entity '" + std::string(m_xml.localName()) + "' is not one of XML's own";
            error.detailRu = "сущность «" + std::string(m_xml.localName()) + "» не из числа собственных сущностей XML";
            return error;
        }
        case XmlStream::Node::Other: break;
        }
    }
    return std::nullopt;
}

std::optional<BookError> Fb2Reader::start(const std::string &name)
{
    const std::string parent = m_path.empty() ? std::string() : m_path.back();
    if (m_path.empty() && name != "FictionBook") {
        BookError error;
        error.problem = Problem::NotABook;
        error.detail = "the root element is <" + name + ">, not <FictionBook>";
        error.detailRu = "корневой элемент <" + name + ">, а не <FictionBook>";
        return error;
    }
    if (m_path.size() == 1 && name == "binary") {
        m_done = true; // only pictures from here on
        return std::nullopt;
    }
    m_path.push_back(name);

    if (m_bodyLevel > 0) {
        if (m_needsTitle && m_path.size() == m_bodyLevel + 1 && name != "title")
            writeMissingTitle();
        startInBody(name, parent);
        return std::nullopt;
    }
    if (m_path.size() == 2 && name == "body") {
        m_bodyLevel = m_path.size();
        const auto bodyName = m_xml.attribute("name");
        m_notes = bodyName && (*bodyName == "notes" || *bodyName == "comments");
        const bool main = !m_notes && !m_mainBodySeen;
        m_mainBodySeen = m_mainBodySeen || !m_notes;
        m_out.startChapter(0, main ? m_titleUtf8 : std::string());
        m_needsTitle = main || m_notes;
        m_sectionDepth = 0;
        m_actions.push_back(Action::EndBody);
        return std::nullopt;
    }
    // <description><title-info>: the book's title and authors. The other
    // infos (of the source, of the document) describe something else.
    const bool inTitleInfo = m_path.size() >= 3 && m_path[1] == "description" && m_path[2] == "title-info";
    if (inTitleInfo && m_path.size() == 4 && name == "book-title") {
        m_capture = Capture::Title;
        m_captured.clear();
    } else if (inTitleInfo && m_path.size() == 4 && name == "author") {
        m_authorParts.clear();
    } else if (inTitleInfo && m_path.size() == 5 && parent == "author" &&
               oneOf(name, {"first-name", "middle-name", "last-name", "nickname"})) {
        m_capture = Capture::AuthorPart;
        m_captured.clear();
    }
    m_actions.push_back(Action::None);
    return std::nullopt;
}

void Fb2Reader::startInBody(const std::string &name, const std::string &parent)
{
    Action action = Action::None;
    if (name == "section") {
        if (m_notes) {
            m_out.blankLine();
            action = Action::BlankLine;
        } else {
            m_out.startChapter(++m_sectionDepth);
            action = Action::EndSection;
        }
    } else if (name == "title") {
        if (parent == "section" || parent == "body") {
            m_needsTitle = m_needsTitle && parent != "body";
            m_out.beginTitle();
            action = Action::EndTitle;
        } else {
            m_out.endLine();
            m_out.openStyle(Style::Bold);
            action = Action::EndStyledLine;
        }
    } else if (oneOf(name, {"p", "v", "subtitle", "text-author", "date", "tr"})) {
        m_out.endLine();
        action = Action::EndLine;
    } else if (name == "td" || name == "th") {
        m_out.text(" ");
    } else if (name == "empty-line") {
        m_out.lineBreak();
    } else if (oneOf(name, {"poem", "stanza", "epigraph", "cite", "annotation"})) {
        m_out.blankLine();
        action = Action::BlankLine;
    } else if (name == "code") {
        m_out.beginPreformatted(false);
        action = Action::EndPreformatted;
    } else if (name == "emphasis") {
        m_out.openStyle(Style::Italic);
        action = Action::CloseStyle;
    } else if (name == "strong") {
        m_out.openStyle(Style::Bold);
        action = Action::CloseStyle;
    } else if (name == "image") {
        image(parent);
    }
    m_actions.push_back(action);
}

void Fb2Reader::image(const std::string &parent)
{
    const std::string_view marker = pick(m_options.language, msg::BookImage);
    if (oneOf(parent, {"p", "v", "subtitle", "text-author", "td", "th", "emphasis", "strong", "a", "style",
                       "strikethrough", "sub", "sup", "code"})) {
        m_out.text(" ");
        m_out.text(marker);
        m_out.text(" ");
        return;
    }
    m_out.endLine();
    m_out.text(marker);
    m_out.endLine();
}

void Fb2Reader::writeMissingTitle()
{
    m_needsTitle = false;
    if (m_notes) {
        m_out.beginTitle();
        m_out.text(pick(m_options.language, msg::BookNotes));
        m_out.endTitle();
    } else if (!m_titleUtf8.empty() || !m_authorUtf8.empty()) {
        m_out.beginTitle();
        m_out.text(m_authorUtf8);
        m_out.endLine();
        m_out.text(m_titleUtf8);
        m_out.endTitle();
    }
}

void Fb2Reader::end()
{
    if (m_path.empty() || m_actions.empty())
        return;
    const std::string name = m_path.back();
    const Action action = m_actions.back();
    m_path.pop_back();
    m_actions.pop_back();
    switch (action) {
    case Action::None: break;
    case Action::EndLine: m_out.endLine(); break;
    case Action::BlankLine: m_out.blankLine(); break;
    case Action::CloseStyle: m_out.closeStyle(); break;
    case Action::EndTitle: m_out.endTitle(); break;
    case Action::EndStyledLine:
        m_out.endLine();
        m_out.closeStyle();
        break;
    case Action::EndSection: --m_sectionDepth; break;
    case Action::EndPreformatted: m_out.endPreformatted(); break;
    case Action::EndBody:
        if (m_needsTitle)
            writeMissingTitle();
        m_out.endLine();
        m_bodyLevel = 0;
        break;
    }
    if (m_capture == Capture::Title && name == "book-title") {
        m_titleUtf8 = m_captured;
        m_info.title = BookText::plainW1251(m_captured);
        m_capture = Capture::None;
    } else if (m_capture == Capture::AuthorPart) {
        if (m_captured.find_first_not_of(" \t\r\n") != std::string::npos)
            m_authorParts.push_back(m_captured);
        m_capture = Capture::None;
    } else if (name == "author" && m_path.size() == 3 && m_path[1] == "description" && m_path[2] == "title-info") {
        std::string author;
        for (const std::string &part : m_authorParts)
            author += (author.empty() ? "" : " ") + part;
        if (!author.empty() && m_authorUtf8.size() < kMaxCaptured)
            m_authorUtf8 += (m_authorUtf8.empty() ? "" : ", ") + author;
        m_info.author = BookText::plainW1251(m_authorUtf8);
    }
}

} // namespace quorvit::books::detail
