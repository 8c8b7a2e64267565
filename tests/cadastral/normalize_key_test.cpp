/*
 * Checks how lot-number keys are normalised and which characters the program takes as whitespace.
 * A table runs texts through normalize_key, and the later tests pin down the whitespace set by its
 * size and by sample members, then the trimming of text ends. Look-alike characters outside the
 * sets must survive in both.
 */
#include "cadastral/normalize_key.h"
#include "common/whitespace.h"

#include <gtest/gtest.h>

using navrik::normalize_key;

namespace {

// UTF-16 literals, so that invisible characters can be written as escapes.
struct KeyCase {
    const char16_t* text;
    const char16_t* key;
};

TEST(NormalizeKey, RemovesWhitespaceAndTheFourDashesOnly)
{
    const KeyCase cases[] = {
        {u"", u""},
        {u" -\u2010\u2013\u2014\t", u""},
        {u"123-4", u"1234"},
        {u"12-34", u"1234"},
        {u"1 2 3 4", u"1234"},
        {u"산 12\u20133", u"산123"},
        {u"12\u00A03\u30004\t5", u"12345"},
        {u"1\u200B2", u"1\u200B2"},      // zero-width space is not whitespace
        {u"1\uFEFF2", u"1\uFEFF2"},
        {u"1\u22122", u"1\u22122"},      // minus sign stays
        {u"1\u20112", u"1\u20112"},      // non-breaking hyphen stays
        {u"1\u20122", u"1\u20122"},      // figure dash stays
        {u"1\u20152", u"1\u20152"},      // horizontal bar stays
        {u"1\uFF0D2", u"1\uFF0D2"},      // full-width hyphen-minus stays
        {u"Ab-1", u"Ab1"},
        {u"\u001C1\u001F2\u0085\u2028\u2029\u202F\u205F\u16803", u"123"},
        {u"-", u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(normalize_key(text), QString::fromUtf16(c.key));
    }
    // Keys keep letter case.
    EXPECT_NE(normalize_key(QStringLiteral("ab1")), normalize_key(QStringLiteral("AB1")));
    // An absent text gives an empty key; QString's comparison does not tell null from empty.
    EXPECT_EQ(normalize_key(std::optional<QString>()), QString());
}

TEST(Whitespace, SetHasExactly29CodePoints)
{
    int members = 0;
    // Walks the whole Unicode range, so an addition anywhere changes the count.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        members += navrik::is_whitespace(c) ? 1 : 0;
    EXPECT_EQ(members, 29);
    // The count alone would miss one member swapped for another.
    EXPECT_FALSE(navrik::is_whitespace(char32_t(0x200B)));
    EXPECT_FALSE(navrik::is_whitespace(char32_t(0xFEFF)));
    EXPECT_TRUE(navrik::is_whitespace(char32_t(0x1C)));
}

TEST(Whitespace, TrimUsesTheProgramsSet)
{
    EXPECT_EQ(navrik::trim_ws(QString::fromUtf16(u"\u3000\u001C 12-3 \u00A0\u0085")),
              QStringLiteral("12-3"));
    // Zero-width spaces at the ends are not trimmed.
    EXPECT_EQ(navrik::trim_ws(QString::fromUtf16(u"\u200B12\u200B")),
              QString::fromUtf16(u"\u200B12\u200B"));
    EXPECT_EQ(navrik::trim_ws(QStringLiteral(" \t ")), QString());
}

}  // namespace
