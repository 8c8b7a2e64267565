#include "gpx/save_gpx.h"

#include "common/whitespace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace navrik {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The power of ten of the leading significant digit of a checked, non-zero number text;
// saturates instead of overflowing on absurd exponents. Only its sign is used.
long long decimal_order(const std::string& s)
{
    const std::size_t exponent_at = std::min(s.find_first_of("eE"), s.size());
    const std::string mantissa = s.substr(0, exponent_at);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");

    long long order = first < point ? static_cast<long long>(point - first) - 1
                                    : -static_cast<long long>(first - point);
    if (exponent_at < s.size()) {
        std::size_t i = exponent_at + 1;
        const bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-')
            ++i;
        long long exponent = 0;
        for (; i < s.size(); ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000LL);
        order += negative ? -exponent : exponent;
    }
    return order;
}

// Plain ASCII decimal: digits with an optional point (at least one digit), then an
// optional exponent with digits. No hex, no underscores, no other scripts' digits.
bool is_decimal_text(const std::string& s)
{
    std::size_t i = 0;
    std::size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) { ++i; ++mantissa_digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) { ++i; ++mantissa_digits; }
    }
    if (mantissa_digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) { ++i; ++exponent_digits; }
        if (exponent_digits == 0)
            return false;
    }
    return i == s.size();
}

std::string lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::optional<double> parse_number(const QString& text)
{
    std::string s;
    s.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        s.push_back(static_cast<char>(c.unicode()));
    }

    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    const double sign = negative ? -1.0 : 1.0;

    const std::string word = lower(s);
    if (word == "inf" || word == "infinity")
        return sign * std::numeric_limits<double>::infinity();
    if (word == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (!is_decimal_text(s))
        return std::nullopt;

    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero, as a double parse does.
        value = decimal_order(s) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return sign * value;
}

}  // namespace

CornerAngleReading read_corner_angle_text(const QString& text)
{
    QString trimmed = trim_ws(text);
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("12");
    const std::optional<double> value = parse_number(trimmed);
    if (!value)
        return CornerAngleReading{12.0, false, false};
    // min first, then max, in this order: NaN fails both tests and ends at 60.0.
    const double capped = *value < 60.0 ? *value : 60.0;
    const double angle = capped > 0.5 ? capped : 0.5;
    return CornerAngleReading{angle, true, !(angle == *value)};
}

double read_corner_angle(const QString& text)
{
    return read_corner_angle_text(text).angle;
}

}  // namespace navrik
