// Text forms of .dbf numbers, for any double or integer a damaged file can hold:
// they fit their buffer, read back to the same value, and use plain digits (no
// exponent) from 1e-6 up to 1e21.

#include "fuzz_check.h"

#include "cadastral/value_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    navrik::ValueTextBuffer buf;

    const double value = in.ConsumeFloatingPoint<double>();
    const std::string real(navrik::real_text(value, buf));
    const auto shown = [&] { return QString::asprintf("%.17g -> ", value) + QString::fromStdString(real); };
    FUZZ_CHECK(!real.empty() && real.size() < sizeof buf.data, "bad length: " + shown());
    if (std::isfinite(value)) {
        char* end = nullptr;
        const double back = std::strtod(real.c_str(), &end);
        FUZZ_CHECK(*end == '\0' && back == value, "does not read back: " + shown());
        const double magnitude = std::fabs(value);
        if (magnitude >= 1e-6 && magnitude < 1e21)
            FUZZ_CHECK(real.find_first_of("eE") == std::string::npos, "exponent in plain range: " + shown());
    }

    const qint64 integer = in.ConsumeIntegral<qint64>();
    const std::string digits(navrik::integer_text(integer, buf));
    FUZZ_CHECK(std::strtoll(digits.c_str(), nullptr, 10) == integer,
               QString::asprintf("%lld -> ", static_cast<long long>(integer)) + QString::fromStdString(digits));
    return 0;
}
