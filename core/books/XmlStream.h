// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _xmlTextReader xmlTextReader;
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace quorvit::books::detail {

struct XmlStreamError {
    int code = 0;          // libxml2's error code
    std::int64_t line = 0; // 0 when unknown
    std::string message;   // libxml2's words, one line
    bool blank = false;    // the document holds nothing but blanks
};

// The console's warning for a member that was read in recovery mode.
BookWarning recoveredWarning(const std::string &member, const XmlStreamError &recovered);

// One XML document read node by node with libxml2's xmlTextReader, so that
// only the current node is in memory. Safe for hostile input: no network, no
// DTD or other external entity is ever loaded, entities are not substituted
// (HTML's named ones arrive as EntityReference nodes), and libxml2's own
// limits apply (text nodes up to 10 MB, depth 256, entity loops refused).
class XmlStream {
  public:
    // Gives up to size bytes into data; 0 at the end, -1 on an error (the
    // source keeps its own account of what went wrong).
    using Read = std::function<int(char *data, int size)>;

    XmlStream(Read read, const std::string &name);
    // Bytes in memory; they must outlive the stream.
    XmlStream(std::string_view bytes, const std::string &name);
    ~XmlStream();

    // A document that is not well-formed, read as a reader would take it:
    // parsed whole in libxml2's recovery mode and then walked node by node as
    // a stream. Entities stay unsubstituted. Nothing when no element can be had.
    static std::unique_ptr<XmlStream> recovered(std::string_view bytes, const std::string &name);
    // The bytes to read: as they stream when they are well-formed, else
    // recovered (with the error that made it needed), else nothing and the
    // error. Entity loops are never recovered.
    struct Opened {
        std::unique_ptr<XmlStream> stream;
        std::optional<XmlStreamError> recovered;
        std::optional<XmlStreamError> error;
    };
    static Opened open(std::string_view bytes, const std::string &name);
    // An HTML page read with libxml2's HTML parser (in recovery mode, HTML's
    // entities substituted, element names in lower case) and walked as a
    // recovered document is. The page's declared charset is followed; with
    // none, UTF-8 when the bytes are that, else Windows-1251.
    static std::unique_ptr<XmlStream> html(std::string_view bytes, const std::string &name);
    // Walks the bytes through to their end: the error that makes them not
    // well-formed, or nothing.
    static std::optional<XmlStreamError> check(std::string_view bytes, const std::string &name);
    XmlStream(const XmlStream &) = delete;
    XmlStream &operator=(const XmlStream &) = delete;

    enum class Node { Start, End, Text, EntityReference, Other };

    // The next node; false at the end of the document or on an error.
    bool next();

    Node node() const { return m_node; }
    // Of the current element or entity reference, without namespace prefix.
    std::string_view localName() const;
    // Of a Text node.
    std::string_view value() const;
    // A Start node that has no End node (<br/>).
    bool isEmptyElement() const;
    // The value of the current element's attribute with this local name,
    // whatever its namespace.
    std::optional<std::string> attribute(std::string_view localName) const;

    using Error = XmlStreamError;
    // Set once next() has failed.
    const std::optional<Error> &error() const { return m_error; }
    // libxml2's code of an entity loop (XML_ERR_ENTITY_LOOP).
    static bool isEntityLoop(int code);
    // libxml2's codes of a node too large or nested too deep for its limits.
    static bool isTooLarge(int code);
    // libxml2's code of a document without any element.
    static bool isEmptyDocument(int code);
    // The character of one of HTML's named entities ("nbsp", "mdash"), from
    // libxml2's table.
    static std::optional<char32_t> htmlEntity(std::string_view name);

  private:
    XmlStream() = default;
    bool nextInTree();

    static int readCallback(void *context, char *buffer, int size);
    static void errorCallback(void *context, void *error);

    Read m_read;
    xmlTextReader *m_reader = nullptr;
    // A recovered document: the node at hand, and whether it is being left.
    xmlDoc *m_doc = nullptr;
    xmlNode *m_at = nullptr;
    bool m_leaving = false;
    Node m_node = Node::Other;
    std::optional<Error> m_error;
    bool m_anyByte = false; // read so far: a byte other than a blank
    // The first fatal error libxml2 reported, else its first error: the message.
    std::optional<Error> m_firstFatal;
    std::optional<Error> m_firstError;
};

} // namespace quorvit::books::detail
