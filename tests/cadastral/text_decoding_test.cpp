/*
 * Tests strict decoding of byte strings as UTF-8 and CP949, where text comes back only if every
 * byte is valid in the chosen encoding. Tables of fixed byte strings pin down the boundaries of
 * each encoding. A random test then encodes each decoded text again and expects the original
 * bytes, which catches silent replacement or skipping that the tables might miss.
 */
#include "cadastral/text_decoding.h"
#include "support/shapefile_fixture.h"

#include <gtest/gtest.h>

#include <random>

using navrik::decode_strict;
using navrik::is_valid_utf8;
using navrik::TextEncoding;

namespace {

struct BytesCase {
    const char* label;
    QByteArray bytes;
    bool valid;
};

TEST(DecodeStrict, Utf8AcceptsWellFormedTextOnly)
{
    // Some literals are split because a hex escape takes in all hex digits after it: in "\xB0"
    // "12-3" the 1 and 2 would otherwise become part of the escape.
    const BytesCase cases[] = {
        {"empty", "", true},
        {"ascii", "123-4", true},
        {"hangul", "\xEC\x82\xB0" "12-3", true},                // 산12-3
        {"four-byte", "\xF0\x9F\x98\x80", true},                // U+1F600
        {"last code point", "\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"BOM is a character", "\xEF\xBB\xBF" "1", true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"cut at the end", "12\xEC\x82", false},
        {"ascii inside a sequence", "\xEC" "1" "\xB0", false},
        {"cp949 hangul", "\xBB\xEA", false},                    // 산 in CP949
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
        const auto text = decode_strict(c.bytes, TextEncoding::Utf8);
        // Must stop the test on a mismatch, because the block below dereferences text.
        ASSERT_EQ(text.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(text->toUtf8(), c.bytes);
        }
    }
}

TEST(DecodeStrict, Cp949DecodesKoreanAndRefusesUndefinedBytes)
{
    EXPECT_EQ(decode_strict("\xBB\xEA" "12-3", TextEncoding::Cp949), QStringLiteral("산12-3"));
    EXPECT_EQ(decode_strict("\xC1\xF6\xB9\xF8", TextEncoding::Cp949), QStringLiteral("지번"));
    // 똠 lies outside KS X 1001, in the extension that CP949 adds.
    EXPECT_EQ(decode_strict("\x8C\x63", TextEncoding::Cp949), QStringLiteral("똠"));
    // Empty input is a valid empty text, not a refusal: a result without a value would not equal
    // QString().
    EXPECT_EQ(decode_strict("", TextEncoding::Cp949), QString());

    const BytesCase invalid[] = {
        {"lone FF", "\xFF", false},
        {"lone 80", "\x80", false},
        {"lead byte at the end", "12\xB0", false},
        {"lead byte before ASCII control", "\xB0\x0A", false},
        {"utf-8 hangul", "\xEC\x82\xB0", false},
    };
    for (const BytesCase& c : invalid) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(decode_strict(c.bytes, TextEncoding::Cp949).has_value());
    }
}

// Whatever the bytes, a decoded text must be exactly what those bytes mean: encoding
// it again gives the same bytes. A lenient decoder (skipping or replacing bad bytes)
// breaks this on random input.
TEST(DecodeStrict, RandomBytesEitherFailOrRoundTrip)
{
    // A fixed seed repeats the same inputs on each run of a given build, so a failure can be
    // reproduced.
    std::mt19937 rng(949);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    int decoded[2] = {0, 0};
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes;
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
            const int b = byte(rng);
            bytes.append(char(b == 0 ? 1 : b));  // .dbf texts never hold NUL
        }
        for (TextEncoding enc : {TextEncoding::Utf8, TextEncoding::Cp949}) {
            const auto text = decode_strict(bytes, enc);
            if (!text)
                continue;
            // The comparison serves as the index: 0 counts UTF-8, 1 counts CP949.
            ++decoded[enc == TextEncoding::Cp949];
            // The bytes are printed in hex since they may not be readable as text.
            ASSERT_EQ(navrik::test::encode_text(*text, enc), bytes)
                << bytes.toHex().constData() << (enc == TextEncoding::Cp949 ? " cp949" : " utf-8");
        }
    }
    // Both paths were really exercised, not only the failures.
    EXPECT_GT(decoded[0], 1000);
    EXPECT_GT(decoded[1], 1000);
}

}  // namespace
