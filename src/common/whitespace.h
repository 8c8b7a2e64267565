#pragma once

#include <QString>

namespace navrik {

// The one whitespace set of the program: every White_Space code point plus the
// information separators U+001C..U+001F. U+200B and U+FEFF are deliberately not in it.
// All 29 members lie in the BMP, so testing UTF-16 units is exact.
constexpr bool is_whitespace(char32_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

inline bool is_whitespace(QChar c) noexcept { return is_whitespace(char32_t(c.unicode())); }

// Both ends stripped of whitespace from the set above (QString::trimmed uses Qt's own set).
QString trim_ws(const QString& text);

}  // namespace navrik
