/*
 * Builds lot-number keys by copying text one UTF-16 unit at a time without whitespace or dashes:
 * "12 - 3" becomes "123".
 */
#include "cadastral/normalize_key.h"

#include "common/whitespace.h"

namespace navrik {

namespace {
constexpr bool is_key_dash(char16_t c) noexcept
{
    return c == u'-' || c == u'\u2010' || c == u'\u2013' || c == u'\u2014';
}
}  // namespace

QString normalize_key(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (is_whitespace(c) || is_key_dash(c.unicode()))
            continue;
        out.append(c);
    }
    return out;
}

// A missing value gives an empty key, equal to that of text holding only dashes.
QString normalize_key(const std::optional<QString>& text)
{
    return text ? normalize_key(*text) : QString();
}

}  // namespace navrik
