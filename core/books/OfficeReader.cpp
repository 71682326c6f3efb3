// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/OfficeReader.h"

#include "books/BookMessages.h"
#include "books/BookText.h"
#include "books/XmlStream.h"
#include "books/ZipArchive.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::books::detail {

namespace {

constexpr std::size_t kMaxCaptured = 1024;

BookError problem(Problem kind, std::string member, std::string detail)
{
    BookError error;
    error.problem = kind;
    error.member = std::move(member);
    error.detail = std::move(detail);
    return error;
}

// A member whole, then as a stream, recovered when it is not well-formed.
// out (null for metadata) hears of a recovery and may stop the reading.
std::optional<BookError> parse(ZipArchive &archive, const std::string &path, BookText *out,
                               const std::function<void(XmlStream &)> &visit)
{
    const std::int64_t index = archive.find(path);
    if (index < 0)
        return problem(Problem::MissingMember, path, {});
    std::optional<BookError> error;
    auto member = archive.openMember(index, error);
    if (!member)
        return error;
    std::string bytes;
    if (auto failure = member->readAll(bytes))
        return failure;
    const XmlStream::Opened opened = XmlStream::open(bytes, path);
    if (opened.error) {
        BookError result =
            problem(XmlStream::isEntityLoop(opened.error->code) ? Problem::EntityExpansion : Problem::InvalidXml, path,
                    opened.error->message);
        result.line = opened.error->line;
        return result;
    }
    if (opened.recovered && out)
        out->warn(recoveredWarning(path, *opened.recovered));
    XmlStream &xml = *opened.stream;
    while (!(out && out->stopped()) && xml.next()) {
        if (xml.node() == XmlStream::Node::EntityReference)
            return problem(Problem::InvalidXml, path,
                           "the entity '" + std::string(xml.localName()) + "' is not one of XML's own");
        visit(xml);
    }
    if (const auto &xmlError = xml.error()) {
        BookError result =
            problem(XmlStream::isEntityLoop(xmlError->code) ? Problem::EntityExpansion : Problem::InvalidXml, path,
                    xmlError->message);
        result.line = xmlError->line;
        return result;
    }
    return std::nullopt;
}

// The title and author that docProps/core.xml or meta.xml give.
void readMetadata(ZipArchive &archive, const std::string &path, BookInfo &info)
{
    std::string *target = nullptr;
    std::string title;
    std::string author;
    const auto visit = [&](XmlStream &xml) {
        if (xml.node() == XmlStream::Node::Start) {
            const std::string_view name = xml.localName();
            target = name == "title" ? &title : name == "creator" || name == "initial-creator" ? &author : nullptr;
            if (target && !target->empty())
                target = nullptr;
        } else if (xml.node() == XmlStream::Node::End) {
            target = nullptr;
        } else if (xml.node() == XmlStream::Node::Text && target && target->size() < kMaxCaptured) {
            *target += xml.value().substr(0, kMaxCaptured - target->size());
        }
    };
    // Metadata is no text of the book: when it is missing or damaged, there is none.
    if (archive.find(path) >= 0 && !parse(archive, path, nullptr, visit)) {
        info.title = BookText::plainW1251(title);
        info.author = BookText::plainW1251(author);
    }
}

// Heading levels 1 to 3 start chapters; deeper ones are titles within them.
int headingLevel(std::string_view style)
{
    for (const std::string_view prefix : {"Heading", "heading", "Heading_20_", "Заголовок"})
        if (style.starts_with(prefix) && style.size() == prefix.size() + 1) {
            const char digit = style.back();
            if (digit >= '1' && digit <= '9')
                return digit - '0';
        }
    return style == "Title" ? 1 : 0;
}

} // namespace

namespace {

// The paragraphs of word/document.xml or word/footnotes.xml.
class DocxText {
  public:
    explicit DocxText(BookText &out) : m_out(out) {}

    void visit(XmlStream &xml)
    {
        const std::string_view name = xml.localName();
        switch (xml.node()) {
        case XmlStream::Node::Start:
            if (name == "body" || name == "footnote") {
                // The separators between footnotes are no text.
                const std::string type = xml.attribute("type").value_or("");
                m_inBody = type.empty() || type == "normal";
            }
            if (!m_inBody)
                break;
            if (m_skipping > 0 || name == "del" || name == "instrText" || name == "delText") {
                m_skipping += xml.isEmptyElement() ? 0 : 1;
            } else if (name == "p") {
                m_out.endLine();
                m_inParagraph = !xml.isEmptyElement();
                m_heading = 0;
                m_headingOpen = false;
                if (!m_inParagraph)
                    m_out.lineBreak();
            } else if (name == "pStyle") {
                m_heading = headingLevel(xml.attribute("val").value_or(""));
            } else if (name == "rPr") {
                m_inRunProperties = !xml.isEmptyElement();
            } else if (m_inRunProperties && (name == "i" || name == "b")) {
                const std::string value = xml.attribute("val").value_or("true");
                (name == "i" ? m_italic : m_bold) = value != "false" && value != "0";
            } else if (name == "r") {
                m_italic = m_bold = false;
            } else if (name == "t") {
                m_inText = !xml.isEmptyElement();
                openParagraph();
                if (m_heading == 0 && !m_styled && (m_italic || m_bold)) {
                    m_out.openStyle(m_italic ? Style::Italic : Style::Bold);
                    m_styled = true;
                }
            } else if (name == "tab") {
                openParagraph();
                m_out.text(" ");
            } else if (name == "br" || name == "cr") {
                openParagraph();
                m_out.lineBreak();
            }
            break;
        case XmlStream::Node::End:
            if (m_skipping > 0) {
                --m_skipping;
            } else if (name == "t") {
                m_inText = false;
                if (m_styled) {
                    m_out.closeStyle();
                    m_styled = false;
                }
            } else if (name == "rPr") {
                m_inRunProperties = false;
            } else if (name == "p" && m_inParagraph) {
                if (m_headingOpen && m_heading > 0)
                    m_out.endTitle();
                m_out.endLine();
                m_inParagraph = false;
            } else if (name == "body" || name == "footnote") {
                m_inBody = false;
            }
            break;
        case XmlStream::Node::Text:
            if (m_inText && m_skipping == 0)
                m_out.text(xml.value());
            break;
        default: break;
        }
    }

  private:
    // A heading paragraph starts its chapter at its first text, so that an
    // empty one starts none.
    void openParagraph()
    {
        if (m_headingOpen || !m_inParagraph)
            return;
        if (m_heading > 0) {
            if (m_heading <= 3)
                m_out.startChapter(m_heading);
            m_out.beginTitle();
        }
        m_headingOpen = true;
    }

    BookText &m_out;
    bool m_inBody = false;
    bool m_inParagraph = false;
    bool m_inRunProperties = false;
    bool m_inText = false;
    bool m_italic = false;
    bool m_bold = false;
    bool m_styled = false;
    int m_heading = 0;
    bool m_headingOpen = false;
    int m_skipping = 0; // inside deleted text and field codes
};

} // namespace

std::optional<BookError> readDocx(ZipArchive &archive, BookText &out, const ReadOptions &options, BookInfo &info)
{
    readMetadata(archive, "docProps/core.xml", info);
    out.startChapter(0, {});
    DocxText document(out);
    if (auto error = parse(archive, "word/document.xml", &out, [&](XmlStream &xml) { document.visit(xml); }))
        return error;
    if (archive.find("word/footnotes.xml") < 0 || out.stopped())
        return std::nullopt;
    out.endLine();
    out.startChapter(0, pick(options.language, msg::BookNotes));
    DocxText notes(out);
    return parse(archive, "word/footnotes.xml", &out, [&](XmlStream &xml) { notes.visit(xml); });
}

std::optional<BookError> readOdt(ZipArchive &archive, BookText &out, const ReadOptions &, BookInfo &info)
{
    readMetadata(archive, "meta.xml", info);
    out.startChapter(0, {});
    bool inText = false;
    int skipping = 0; // inside notes' citations, annotations, tracked changes
    std::vector<bool> titles;
    return parse(archive, "content.xml", &out, [&](XmlStream &xml) {
        const std::string_view name = xml.localName();
        switch (xml.node()) {
        case XmlStream::Node::Start:
            if (name == "text" && !inText) {
                inText = true;
                break;
            }
            if (!inText)
                break;
            if (skipping > 0 || name == "note-citation" || name == "annotation" || name == "tracked-changes") {
                skipping += xml.isEmptyElement() ? 0 : 1;
            } else if (name == "h" || name == "p") {
                out.endLine();
                const bool title = name == "h";
                if (title) {
                    const int level = std::atoi(xml.attribute("outline-level").value_or("1").c_str());
                    if (level >= 1 && level <= 3)
                        out.startChapter(level);
                    out.beginTitle();
                }
                if (xml.isEmptyElement()) {
                    if (title)
                        out.endTitle();
                    else
                        out.lineBreak();
                } else {
                    titles.push_back(title);
                }
            } else if (name == "s" || name == "tab") {
                out.text(" ");
            } else if (name == "line-break") {
                out.lineBreak();
            }
            break;
        case XmlStream::Node::End:
            if (skipping > 0) {
                --skipping;
            } else if ((name == "h" || name == "p") && !titles.empty()) {
                if (titles.back())
                    out.endTitle();
                out.endLine();
                titles.pop_back();
            } else if (name == "text" && titles.empty()) {
                inText = false;
            }
            break;
        case XmlStream::Node::Text:
            if (inText && skipping == 0)
                out.text(xml.value());
            break;
        default: break;
        }
    });
}

} // namespace quorvit::books::detail
