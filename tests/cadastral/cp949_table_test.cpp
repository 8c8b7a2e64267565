// The CP949 table against the C library's converter it was made from: every one- and
// two-byte sequence, and each of those between other bytes, must decode (or be refused)
// exactly as iconv does, and every character must encode as iconv encodes it. Where
// the C library has no iconv there is nothing to compare with.
#if __has_include(<iconv.h>)

#include "cadastral/cp949_table.h"
#include "cadastral/text_decoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>

namespace navrik {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing when iconv refuses any part of it.
    std::optional<std::string> convert(const std::string& input)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in = input;
        std::string out(in.size() * 4 + 8, '\0');
        char* src = in.data();
        size_t src_left = in.size();
        char* dst = out.data();
        size_t dst_left = out.size();
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == size_t(-1))
            return std::nullopt;
        out.resize(out.size() - dst_left);
        return out;
    }

private:
    iconv_t cd_;
};

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// Counts disagreements instead of failing per sequence: one report, not thousands.
struct Disagreements {
    int count = 0;
    std::string first;
    void check(Iconv& reference, const std::string& bytes)
    {
        const std::optional<std::string> expected = reference.convert(bytes);
        const std::optional<QString> got = decode_strict(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                                         TextEncoding::Cp949);
        const bool same = expected.has_value() == got.has_value()
                          && (!expected || got->toUtf8() == QByteArray::fromStdString(*expected));
        if (!same && count++ == 0)
            first = hex(bytes) + (expected ? "iconv decodes it" : "iconv refuses it") + ", the table "
                    + (got ? "decodes it" : "refuses it");
    }
};

TEST(Cp949Table, DecodesEveryShortSequenceAsIconvDoes)
{
    Iconv reference("UTF-8", "CP949");
    ASSERT_TRUE(reference.ok());
    Disagreements d;
    for (int a = 0; a < 256; ++a) {
        d.check(reference, std::string(1, char(a)));
        for (int b = 0; b < 256; ++b) {
            const std::string pair{char(a), char(b)};
            d.check(reference, pair);
            // The same pair after and before bytes that are a character alone, a lead
            // byte, or nothing: a sequence's reading must not depend on its neighbours.
            for (const char* around : {"A", "\xB0\xA1", "\xA1", "\xE8", "\xFF"}) {
                d.check(reference, around + pair);
                d.check(reference, pair + around);
            }
        }
    }
    EXPECT_EQ(d.count, 0) << "first: " << d.first;
}

TEST(Cp949Table, EncodesEveryCharacterAsIconvDoes)
{
    Iconv reference("CP949", "UTF-8");
    ASSERT_TRUE(reference.ok());
    int count = 0;
    int encodable = 0;
    std::string first;
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const QByteArray utf8 = QString(QChar(char16_t(code))).toUtf8();
        const std::optional<std::string> expected = reference.convert(utf8.toStdString());
        const std::string got = cp949_bytes_of(code);
        if (expected)
            ++encodable;
        if (expected.value_or(std::string()) != got && count++ == 0)
            first = "U+" + QString::number(uint(code), 16).toUpper().toStdString() + ": iconv "
                    + (expected ? hex(*expected) : "refuses") + ", the table " + (got.empty() ? "refuses" : hex(got));
    }
    EXPECT_EQ(count, 0) << "first: " << first;
    // ASCII and the 17,048 two-byte characters (KS X 1001 and the UHC additions).
    EXPECT_EQ(encodable, 128 + 17048);
}

TEST(Cp949Table, ReplacingDecoderMarksEachBadSequence)
{
    struct Case {
        const char* bytes;
        const char16_t* text;
    };
    const Case cases[] = {
        {"\xB0\xA1", u"가"},
        {"\x81\x41", u"갂"},                     // a UHC addition
        {"\xB0", u"\uFFFD"},                      // a lead byte that ends the text
        {"A\xB0", u"A\uFFFD"},
        {"\x80" "A", u"\uFFFD" "A"},              // no character at all
        {"\xFF\xB0\xA1", u"\uFFFD가"},
        {"\xB0" "0", u"\uFFFD" "0"},              // a lead byte with a digit after it
        {"\xA2\xE8", u"\uFFFD\uFFFD"},            // reserved pair at the end of the text
        {"A\xA2\xE8" "B", u"A\uFFFD\uFFFD" "B"},  // ... and inside it: E8 42 is no pair
        {"\xC9\xA1", u"\uFFFD\uFFFD"},            // user-defined rows are no characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_EQ(decode_cp949_replacing(QByteArrayView(c.bytes)), QString::fromUtf16(c.text));
    }
}

}  // namespace
}  // namespace navrik

#endif
