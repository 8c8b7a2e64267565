// The bend angle read from arbitrary texts always lies in [0.5, 60]; a number
// written in plain decimal (any precision, exponent, sign, whitespace around it)
// gives that number limited to the range, exactly as strtod reads it.

#include "fuzz_check.h"

#include "gpx/save_gpx.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

QString whitespace(FuzzedDataProvider& in)
{
    static const char16_t set[] = {u' ', u'\t', u'\n', u'\u00A0', u'\u3000', u'\u2028', u'\u001F'};
    QString s;
    for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n)
        s.append(QChar(in.PickValueInArray(set)));
    return s;
}

double limited(double v)
{
    const double capped = v < 60.0 ? v : 60.0;
    return capped > 0.5 ? capped : 0.5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        // Any text at all.
        const std::string raw = in.ConsumeRemainingBytesAsString();
        const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        const double angle = navrik::read_corner_angle(text);
        FUZZ_CHECK(angle >= 0.5 && angle <= 60.0,
                   QString::asprintf("angle %g from ", angle) + navrik::fuzz::units(text));
        return 0;
    }
    // A number written as a person or another program might write it.
    const double value = in.ConsumeFloatingPoint<double>();
    const int precision = in.ConsumeIntegralInRange<int>(0, 25);
    static const char* const formats[] = {"%.*g", "%.*e", "%.*E", "%.*f", "%+.*g"};
    const char* format = in.PickValueInArray(formats);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, precision, value);
    if (!std::isfinite(value))
        return 0;  // printf's inf/nan spellings are covered by the any-text branch
    const QString text = whitespace(in) + QString::fromLatin1(buffer) + whitespace(in);
    const double expected = limited(std::strtod(buffer, nullptr));
    const double angle = navrik::read_corner_angle(text);
    FUZZ_CHECK(angle == expected, QString::asprintf("%s read as %.17g, expected %.17g", buffer, angle, expected));
    return 0;
}
