#pragma once

#include <QString>

namespace navrik {

// `text` with every character that XML 1.0 cannot carry (C0 controls other than tab,
// LF and CR; unpaired surrogates; U+FFFE and U+FFFF) replaced by U+FFFD, so a lot
// number with such a character still gives a well-formed file.
QString xml_safe_text(const QString& text);

}  // namespace navrik
