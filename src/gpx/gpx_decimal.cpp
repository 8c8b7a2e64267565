#include "gpx/gpx_decimal.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace navrik {

namespace {

// libxml2, behind xmllint and many GPX tools, refuses an xsd:decimal with more than
// 24 digits after the point. Only values within about 1e-8 of zero need more; for
// those the rounding is far below a millimetre.
constexpr int max_fraction_digits = 24;

// Room for any finite double in fixed notation (309 integer digits at most).
constexpr int buffer_size = 400;

std::string_view fixed(double value, char* buffer, int precision)
{
    const auto result = precision < 0
                            ? std::to_chars(buffer, buffer + buffer_size, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + buffer_size, value, std::chars_format::fixed,
                                            precision);
    return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

QString gpx_decimal(double value)
{
    char buffer[buffer_size];
    std::string_view text = fixed(value, buffer, -1);  // shortest text that round-trips

    const auto point = text.find('.');
    if (point != std::string_view::npos && text.size() - point - 1 > max_fraction_digits) {
        text = fixed(value, buffer, max_fraction_digits);
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    // "-0" would be valid but reads as an oddity in a track; the sign of zero means nothing here.
    if (text == "-0")
        text = "0";
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace navrik
