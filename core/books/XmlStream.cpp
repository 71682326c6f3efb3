// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/XmlStream.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace quorvit::books::detail {

BookWarning recoveredWarning(const std::string &member, const XmlStreamError &recovered)
{
    return {.kind = BookWarning::Kind::Recovered,
            .member = member,
            .line = recovered.line,
            .detail = recovered.message,
            .xmlCode = recovered.code,
            .xmlEmpty = recovered.blank};
}

namespace {

// Nothing is ever fetched from outside the book: no DTD, no external entity,
// from no file and no network.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

// Errors arrive through each reader's own handler; the rest of libxml2's
// chatter must not reach the terminal.
void silence(void *, const char *, ...) {}

void prepareLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
    // Per thread in libxml2.
    xmlSetGenericErrorFunc(nullptr, silence);
}

std::string_view view(const xmlChar *text)
{
    return text ? std::string_view(reinterpret_cast<const char *>(text)) : std::string_view();
}

std::string oneLine(const char *message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

} // namespace

XmlStream::XmlStream(Read read, const std::string &name) : m_read(std::move(read))
{
    prepareLibxml();
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE, on purpose.
    m_reader = xmlReaderForIO(&XmlStream::readCallback, nullptr, this, name.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOCDATA);
    if (m_reader)
        xmlTextReaderSetStructuredErrorHandler(
            m_reader, [](void *context, xmlErrorPtr error) { errorCallback(context, error); }, this);
}

XmlStream::XmlStream(std::string_view bytes, const std::string &name)
    : XmlStream(
          [bytes, at = std::size_t(0)](char *data, int size) mutable {
              const std::size_t n = std::min(bytes.size() - at, static_cast<std::size_t>(size));
              std::memcpy(data, bytes.data() + at, n);
              at += n;
              return static_cast<int>(n);
          },
          name)
{
}

XmlStream::~XmlStream()
{
    if (m_reader)
        xmlFreeTextReader(m_reader);
    if (m_doc)
        xmlFreeDoc(m_doc);
}

std::optional<XmlStreamError> XmlStream::check(std::string_view bytes, const std::string &name)
{
    XmlStream xml(bytes, name);
    while (xml.next()) {
    }
    return xml.error();
}

XmlStream::Opened XmlStream::open(std::string_view bytes, const std::string &name)
{
    Opened opened;
    auto error = check(bytes, name);
    if (!error) {
        opened.stream = std::make_unique<XmlStream>(bytes, name);
        return opened;
    }
    // A bomb or a document past libxml2's limits stays refused: recovery
    // would only read what the limits are there to keep out.
    if (!isEntityLoop(error->code) && !isTooLarge(error->code))
        opened.stream = recovered(bytes, name);
    (opened.stream ? opened.recovered : opened.error) = std::move(error);
    return opened;
}

std::unique_ptr<XmlStream> XmlStream::recovered(std::string_view bytes, const std::string &name)
{
    prepareLibxml();
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    // No XML_PARSE_NOENT or XML_PARSE_DTDLOAD here either.
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return nullptr;
    xmlDocPtr doc = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), name.c_str(), nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_RECOVER | XML_PARSE_NOERROR |
                                          XML_PARSE_NOWARNING);
    const bool loop = context->lastError.code == XML_ERR_ENTITY_LOOP;
    xmlFreeParserCtxt(context);
    if (doc && (loop || !xmlDocGetRootElement(doc))) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    if (!doc)
        return nullptr;
    std::unique_ptr<XmlStream> stream(new XmlStream());
    stream->m_doc = doc;
    return stream;
}

namespace {

bool isUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool declaresCharset(std::string_view bytes)
{
    std::string head(bytes.substr(0, 4096));
    for (char &c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.find("charset") != std::string::npos || head.starts_with("\xEF\xBB\xBF") ||
           head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
}

} // namespace

std::unique_ptr<XmlStream> XmlStream::html(std::string_view bytes, const std::string &name)
{
    prepareLibxml();
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    const char *encoding = nullptr;
    if (!declaresCharset(bytes))
        encoding = isUtf8(bytes) ? "UTF-8" : "windows-1251";
    htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), encoding,
                                    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (!doc)
        return nullptr;
    if (!xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    std::unique_ptr<XmlStream> stream(new XmlStream());
    stream->m_doc = doc;
    return stream;
}

// Depth first through the tree: an element with children gives Start and, on
// the way back, End; one without is an empty element.
bool XmlStream::nextInTree()
{
    if (!m_at) {
        if (m_leaving)
            return false; // walked through
        m_at = m_doc->children;
    } else if (!m_leaving && m_at->type == XML_ELEMENT_NODE && m_at->children) {
        m_at = m_at->children;
    } else if (m_at->next) {
        m_at = m_at->next;
        m_leaving = false;
    } else {
        m_at = m_at->parent;
        m_leaving = true;
        if (!m_at || m_at->type == XML_DOCUMENT_NODE) {
            m_at = nullptr;
            m_node = Node::Other;
            return false;
        }
        m_node = Node::End;
        return true;
    }
    m_leaving = false;
    if (!m_at) {
        m_leaving = true;
        return false;
    }
    switch (m_at->type) {
    case XML_ELEMENT_NODE: m_node = Node::Start; break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: m_node = Node::Text; break;
    case XML_ENTITY_REF_NODE: m_node = Node::EntityReference; break;
    default: m_node = Node::Other; break;
    }
    return true;
}

int XmlStream::readCallback(void *context, char *buffer, int size)
{
    auto *self = static_cast<XmlStream *>(context);
    const int count = self->m_read(buffer, size);
    // Whether the document holds more than blanks, for an error that comes
    // before any node.
    for (int i = 0; i < count && !self->m_anyByte; ++i)
        self->m_anyByte = buffer[i] != ' ' && buffer[i] != '\t' && buffer[i] != '\r' && buffer[i] != '\n';
    return count;
}

void XmlStream::errorCallback(void *context, void *error)
{
    auto *self = static_cast<XmlStream *>(context);
    const auto *e = static_cast<const xmlError *>(error);
    if (!e || e->level < XML_ERR_ERROR)
        return;
    auto &kept = e->level == XML_ERR_FATAL ? self->m_firstFatal : self->m_firstError;
    if (!kept)
        kept = Error{e->code, e->line, oneLine(e->message)};
}

bool XmlStream::next()
{
    if (m_doc)
        return nextInTree();
    if (m_error)
        return false;
    if (!m_reader) {
        m_error = Error{0, 0, "the XML reader could not be created"};
        return false;
    }
    const int result = xmlTextReaderRead(m_reader);
    if (result == 1) {
        switch (xmlTextReaderNodeType(m_reader)) {
        case XML_READER_TYPE_ELEMENT: m_node = Node::Start; break;
        case XML_READER_TYPE_END_ELEMENT: m_node = Node::End; break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: m_node = Node::Text; break;
        case XML_READER_TYPE_ENTITY_REFERENCE: m_node = Node::EntityReference; break;
        default: m_node = Node::Other; break;
        }
        return true;
    }
    m_node = Node::Other;
    if (result < 0) {
        m_error = m_firstFatal   ? *m_firstFatal
                  : m_firstError ? *m_firstError
                                 : Error{0, 0, "the XML could not be read"};
        m_error->blank = !m_anyByte;
    }
    return false;
}

std::string_view XmlStream::localName() const
{
    if (m_doc)
        return m_at ? view(m_at->name) : std::string_view();
    return view(xmlTextReaderConstLocalName(m_reader));
}

std::string_view XmlStream::value() const
{
    if (m_doc)
        return m_at && m_node == Node::Text ? view(m_at->content) : std::string_view();
    return view(xmlTextReaderConstValue(m_reader));
}

bool XmlStream::isEmptyElement() const
{
    if (m_doc)
        return m_at && m_node == Node::Start && !m_at->children;
    return xmlTextReaderIsEmptyElement(m_reader) == 1;
}

std::optional<std::string> XmlStream::attribute(std::string_view localName) const
{
    std::optional<std::string> found;
    if (m_doc) {
        if (!m_at || m_at->type != XML_ELEMENT_NODE)
            return found;
        for (xmlAttrPtr attribute = m_at->properties; attribute; attribute = attribute->next)
            if (view(attribute->name) == localName) {
                xmlChar *text = xmlNodeListGetString(m_doc, attribute->children, 1);
                found = std::string(view(text));
                xmlFree(text);
                break;
            }
        return found;
    }
    if (xmlTextReaderMoveToFirstAttribute(m_reader) != 1)
        return found;
    do {
        if (view(xmlTextReaderConstLocalName(m_reader)) == localName) {
            found = std::string(view(xmlTextReaderConstValue(m_reader)));
            break;
        }
    } while (xmlTextReaderMoveToNextAttribute(m_reader) == 1);
    xmlTextReaderMoveToElement(m_reader);
    return found;
}

std::optional<char32_t> XmlStream::htmlEntity(std::string_view name)
{
    const std::string key(name);
    const htmlEntityDesc *entity = htmlEntityLookup(reinterpret_cast<const xmlChar *>(key.c_str()));
    if (!entity)
        return std::nullopt;
    return static_cast<char32_t>(entity->value);
}

} // namespace quorvit::books::detail
