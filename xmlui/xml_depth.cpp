/*
 * Checks nesting in one streaming pass that counts open elements; it fails as soon as a start tag
 * goes past kMaxXmlDepth, so 64 levels pass and 65 fail.
 */
#include "xmlui/xml_depth.h"

#include <QXmlStreamReader>

bool XmlNestingWithinBound(const QByteArray& text) {
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (++depth > kMaxXmlDepth) return false;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
        }
    }
    return !reader.hasError();
}
