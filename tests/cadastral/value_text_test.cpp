/*
 * Checks how integers, dates and doubles are turned into text, first on chosen values and then on
 * 20000 random doubles that must come back equal through strtod. The calls in a test share one
 * buffer, so a result is compared or copied before the next call.
 */
#include "cadastral/value_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>
#include <string>

using namespace navrik;

namespace {

TEST(ValueText, IntegersAreDigitsAndDatesAreIso)
{
    ValueTextBuffer buf;
    EXPECT_EQ(integer_text(0, buf), "0");
    EXPECT_EQ(integer_text(-12, buf), "-12");
    EXPECT_EQ(integer_text(1111010100100010000LL, buf), "1111010100100010000");
    // The smallest 64-bit integer has no positive counterpart, so negating it before taking digits
    // would overflow.
    EXPECT_EQ(integer_text(std::numeric_limits<qint64>::min(), buf), "-9223372036854775808");
    EXPECT_EQ(date_text(2020, 1, 2, buf), "2020-01-02");
    EXPECT_EQ(date_text(987, 12, 31, buf), "0987-12-31");
}

TEST(ValueText, RealsUseTheFewestDigitsThatReadBack)
{
    // Negative zero loses its sign. The exponent form starts between 1e-6 and 1e-7 at the small
    // end, and between 1e20 and 1.5e21 at the large one.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {3.0, "3"},
        {-12.5, "-12.5"},
        {0.1, "0.1"},
        {10.25, "10.25"},
        {123.456, "123.456"},
        {0.000125, "0.000125"},
        {1e-6, "0.000001"},
        {1e-7, "1e-07"},
        {1111010100100010000.0, "1111010100100010000"},  // not the exact ...09984
        {1e20, "100000000000000000000"},
        {1.5e21, "1.5e+21"},
        {2.0 / 3.0, "0.6666666666666666"},
    };
    ValueTextBuffer buf;
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(real_text(value, buf), text);
    }
}

TEST(ValueText, RandomRealsReadBackExactly)
{
    std::mt19937_64 rng(5186);
    std::uniform_int_distribution<int> exponent(-12, 24);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    ValueTextBuffer buf;
    for (int i = 0; i < 20000; ++i) {
        const double value = mantissa(rng) * std::pow(10.0, exponent(rng));
        // strtod needs a terminated string, hence the copy.
        const std::string text(real_text(value, buf));
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

}  // namespace
