/*
 * Makes text fit for XML 1.0 in two steps: unusable characters are replaced first, then the result
 * is written in pieces, with a reference in place of each carriage return.
 */
#include "gpx/xml_safe_text.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace navrik {

QString xml_safe_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A valid pair is copied whole and `++i` passes its low half. This must be tested first,
        // as the next branch would replace each half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate() || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) ||
                   u == 0xFFFE || u == 0xFFFF) {
            out.append(QChar::ReplacementCharacter);
        } else {
            out.append(c);
        }
    }
    return out;
}

void write_xml_text(QXmlStreamWriter& xml, const QString& text)
{
    const QStringList parts = xml_safe_text(text).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(parts[i]);
    }
}

}  // namespace navrik
