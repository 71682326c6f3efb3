// SPDX-License-Identifier: GPL-2.0-or-later
// libxml2's error codes as the book messages tell them apart. Only the
// library's header is read: the core names these codes without loading it.
#include "books/XmlStream.h"

#include <libxml/xmlerror.h>

namespace quorvit::books::detail {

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

} // namespace quorvit::books::detail
