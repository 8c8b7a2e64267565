#include "cadastral/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace navrik {

std::string_view integer_text(qint64 value, ValueTextBuffer& buf)
{
    const auto res = std::to_chars(buf.data, buf.data + sizeof buf.data, value);
    return {buf.data, std::size_t(res.ptr - buf.data)};
}

std::string_view real_text(double value, ValueTextBuffer& buf)
{
    if (value == 0.0) {
        buf.data[0] = '0';
        return {buf.data, 1};
    }
    // The shortest significant digits that read back to the value, e.g. "-1.2345e+18".
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const std::string_view text(sci, std::size_t(res.ptr - sci));
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-6 && magnitude < 1e21)) {
        std::memcpy(buf.data, text.data(), text.size());
        return {buf.data, text.size()};
    }

    // Plain notation with those digits, padded with zeros as needed, so that whole
    // numbers such as lot codes read as digits ("1111010100100010000", not the
    // binary value's exact "1111010100100009984").
    const bool negative = text.front() == '-';
    const std::size_t e_pos = text.find('e');
    char digits[24];
    std::size_t n = 0;
    for (std::size_t i = negative ? 1 : 0; i < e_pos; ++i)
        if (text[i] != '.')
            digits[n++] = text[i];
    int exponent = 0;
    std::from_chars(text.data() + e_pos + (text[e_pos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    const int point = exponent + 1;  // digits before the decimal point

    std::size_t len = 0;
    if (negative)
        buf.data[len++] = '-';
    if (point <= 0) {
        buf.data[len++] = '0';
        buf.data[len++] = '.';
        for (int i = 0; i < -point; ++i)
            buf.data[len++] = '0';
        for (std::size_t i = 0; i < n; ++i)
            buf.data[len++] = digits[i];
    } else if (std::size_t(point) >= n) {
        for (std::size_t i = 0; i < n; ++i)
            buf.data[len++] = digits[i];
        for (std::size_t i = n; i < std::size_t(point); ++i)
            buf.data[len++] = '0';
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (i == std::size_t(point))
                buf.data[len++] = '.';
            buf.data[len++] = digits[i];
        }
    }
    return {buf.data, len};
}

std::string_view date_text(int year, int month, int day, ValueTextBuffer& buf)
{
    // By hand: snprintf was a noticeable share of loading a map with a date column.
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) {
        const int n = std::snprintf(buf.data, sizeof buf.data, "%04d-%02d-%02d", year, month, day);
        return {buf.data, std::size_t(n > 0 ? n : 0)};
    }
    const auto two = [](char* p, int v) {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    };
    two(buf.data, year / 100);
    two(buf.data + 2, year % 100);
    buf.data[4] = '-';
    two(buf.data + 5, month);
    buf.data[7] = '-';
    two(buf.data + 8, day);
    return {buf.data, 10};
}

}  // namespace navrik
