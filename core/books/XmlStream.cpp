#include "books/XmlStream.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <mutex>

namespace quorvit::books::detail {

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

XmlStream::~XmlStream()
{
    if (m_reader)
        xmlFreeTextReader(m_reader);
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
    return view(xmlTextReaderConstLocalName(m_reader));
}

std::string_view XmlStream::value() const
{
    return view(xmlTextReaderConstValue(m_reader));
}

bool XmlStream::isEmptyElement() const
{
    return xmlTextReaderIsEmptyElement(m_reader) == 1;
}

std::optional<std::string> XmlStream::attribute(std::string_view localName) const
{
    std::optional<std::string> found;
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

bool XmlStream::isTooLarge(int code)
{
    // Huge text nodes and input lookups, excessive depth: libxml2 reports
    // them as internal or memory errors, or as a name too long.
    return code == XML_ERR_INTERNAL_ERROR || code == XML_ERR_NO_MEMORY || code == XML_ERR_NAME_TOO_LONG;
}

bool XmlStream::isEmptyDocument(int code)
{
    return code == XML_ERR_DOCUMENT_EMPTY;
}

bool XmlStream::isEntityLoop(int code)
{
    return code == XML_ERR_ENTITY_LOOP;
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
