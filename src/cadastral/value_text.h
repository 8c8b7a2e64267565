#pragma once

// Text forms of attribute values that are not texts, as lot numbers and other
// values are shown and compared: plain digits for integers, the shortest decimal
// that reads back to the same double for reals, ISO dates.

#include <QtGlobal>
#include <string_view>

namespace navrik {

// Room for any of the forms below.
struct ValueTextBuffer {
    char data[64];
};

// "-12", "1234567890123".
std::string_view integer_text(qint64 value, ValueTextBuffer& buf);

// The fewest significant digits that read back to `value`, in plain notation for
// 1e-6 <= |value| < 1e21 ("12.5", "3", "0.000125", "1111010100100010000") and in
// exponent notation outside it ("1e-07", "1.5e+21"); zero of either sign is "0".
std::string_view real_text(double value, ValueTextBuffer& buf);

// "YYYY-MM-DD".
std::string_view date_text(int year, int month, int day, ValueTextBuffer& buf);

}  // namespace navrik
