#pragma once

#include <QString>
#include <optional>

namespace navrik {

// The lot-number key: whitespace and the four dashes (U+002D, U+2010, U+2013, U+2014)
// removed, nothing else changed. Lot numbers that differ only in spacing or dashes
// thereby share one key.
QString normalize_key(const QString& text);
QString normalize_key(const std::optional<QString>& text);

}  // namespace navrik
