#pragma once

#include <QString>

namespace navrik {

// A coordinate as GPX wants it (xsd:decimal): plain digits, never an exponent, and
// the fewest digits that read back to the same double. Negative zero is written "0".
// Digits beyond the 24th decimal place are rounded off (see the .cpp). `value` must
// be finite.
QString gpx_decimal(double value);

}  // namespace navrik
