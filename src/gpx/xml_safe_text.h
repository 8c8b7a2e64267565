#pragma once

#include <QString>

class QXmlStreamWriter;

namespace navrik {

// `text` with every character that XML 1.0 cannot carry (C0 controls other than tab,
// LF and CR; unpaired surrogates; U+FFFE and U+FFFF) replaced by U+FFFD, so a lot
// number with such a character still gives a well-formed file.
QString xml_safe_text(const QString& text);

// Writes `text` as character data made safe as above. XML readers turn a literal
// carriage return into a line feed, so one is written as a character reference and
// comes back as it was.
void write_xml_text(QXmlStreamWriter& xml, const QString& text);

}  // namespace navrik
