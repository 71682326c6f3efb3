// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvit::books::detail {

class BookText;
class XmlStream;

// An FB2 document, node by node: the title and authors of <description>'s
// <title-info>, then every <body> with its nested <section>s as chapters.
// Notes bodies (name "notes" or "comments") are one chapter each, at the
// place they have in the file, which is after the main body. Reading ends
// at the first <binary>: only pictures follow.
class Fb2Reader {
  public:
    Fb2Reader(XmlStream &xml, BookText &out, const ReadOptions &options);

    // Reads to the end. An error is returned without the file name; the
    // caller adds it, and the XML's own errors are left to the caller.
    std::optional<BookError> read();
    const BookInfo &info() const { return m_info; }

  private:
    enum class Action {
        None,
        EndLine,
        BlankLine,
        CloseStyle,
        EndTitle,
        EndStyledLine,
        EndSection,
        EndPreformatted,
        EndBody
    };
    enum class Capture { None, Title, AuthorPart };

    std::optional<BookError> start(const std::string &name);
    void end();
    void startInBody(const std::string &name, const std::string &parent);
    void writeMissingTitle();
    void image(const std::string &parent);

    XmlStream &m_xml;
    BookText &m_out;
    const ReadOptions &m_options;
    BookInfo m_info;
    std::string m_titleUtf8;
    std::string m_authorUtf8;

    std::vector<std::string> m_path;
    std::vector<Action> m_actions;
    bool m_done = false;

    Capture m_capture = Capture::None;
    std::string m_captured;
    std::vector<std::string> m_authorParts;

    std::size_t m_bodyLevel = 0; // m_path's size inside the current body, 0 outside
    bool m_notes = false;
    bool m_mainBodySeen = false;
    bool m_needsTitle = false;
    int m_sectionDepth = 0;
};

} // namespace quorvit::books::detail
