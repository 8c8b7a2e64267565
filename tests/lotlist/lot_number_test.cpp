// Lot numbers and the lines of a list, read without any map.

#include "lotlist/list_line.h"
#include "lotlist/lot_number.h"

#include <gtest/gtest.h>

namespace navrik {
namespace {

struct LotCase {
    const char16_t* text;
    // When false, the fields after it are not looked at.
    bool parses;
    bool mountain;
    std::uint32_t main;
    std::uint32_t sub;
    char16_t category;  // 0: none
};

// The limits are inclusive: 65535 and 16383 parse, one more does not. After the digits come at
// most one category letter and 번지, in that order; any other rest makes the whole text no lot
// number, so 12-3대지 is refused rather than read as 12-3대.
TEST(ParseLotNumber, Table)
{
    const LotCase cases[] = {
        {u"123-4", true, false, 123, 4, 0},
        {u"  123-4\t", true, false, 123, 4, 0},
        {u"12", true, false, 12, 0, 0},
        {u"12대", true, false, 12, 0, u'대'},
        {u"12-3대", true, false, 12, 3, u'대'},
        {u"12-3 대", true, false, 12, 3, u'대'},
        {u"산12-3", true, true, 12, 3, 0},
        {u"산 12-3 임", true, true, 12, 3, u'임'},
        {u"12\u20103", true, false, 12, 3, 0},  // hyphen
        {u"12\u20133", true, false, 12, 3, 0},  // en dash
        {u"12\u20143", true, false, 12, 3, 0},  // em dash
        {u"12 - 3", true, false, 12, 3, 0},
        {u"123-4번지", true, false, 123, 4, 0},
        {u"123-4 대 번지", true, false, 123, 4, u'대'},
        {u"12\u00A0잡", true, false, 12, 0, u'잡'},
        {u"65535-16383", true, false, 65535, 16383, 0},
        {u"65536", false, false, 0, 0, 0},        // no lot number is that large
        {u"1-16384", false, false, 0, 0, 0},
        {u"12\u22123", false, false, 0, 0, 0},    // a minus sign is no dash
        {u"12 3", false, false, 0, 0, 0},         // 12-3 or 1-23: neither
        {u"12-", false, false, 0, 0, 0},
        {u"-3", false, false, 0, 0, 0},
        {u"12-3대지", false, false, 0, 0, 0},
        {u"12-3 외", false, false, 0, 0, 0},      // no category letter
        {u"12-3 대 전", false, false, 0, 0, 0},
        {u"산", false, false, 0, 0, 0},
        {u"가12", false, false, 0, 0, 0},
        {u"１２", false, false, 0, 0, 0},          // full-width digits
        {u"", false, false, 0, 0, 0},
    };
    for (const LotCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<LotNumber> lot = parse_lot_number(text);
        ASSERT_EQ(lot.has_value(), c.parses);
        // The ASSERT above has settled that this case was meant to fail; going on would read an
        // empty optional.
        if (!lot)
            continue;
        EXPECT_EQ(lot->mountain, c.mountain);
        EXPECT_EQ(lot->main, c.main);
        EXPECT_EQ(lot->sub, c.sub);
        // The table holds the letter, the parsed lot its code. Zero means no category on both
        // sides.
        EXPECT_EQ(lot->category, c.category ? land_category(QChar(c.category)) : 0);
    }
}

// The code of a letter is its index in LAND_CATEGORIES plus one, which keeps 0 free for no
// category. Reordering that array would change the codes.
TEST(ParseLotNumber, EveryCategoryLetterIsOneOfTwentyEight)
{
    for (std::size_t i = 0; i < 28; ++i) {
        EXPECT_EQ(land_category(QChar(LAND_CATEGORIES[i])), i + 1);
        const std::optional<LotNumber> lot = parse_lot_number(QStringLiteral("7") + QChar(LAND_CATEGORIES[i]));
        ASSERT_TRUE(lot);
        EXPECT_EQ(lot->category, i + 1);
    }
    EXPECT_EQ(land_category(QChar(u'외')), 0);
    EXPECT_EQ(land_category(QChar(u'A')), 0);
}

// The lot number has to end the text: 읍내리 12-3 홍길동 yields nothing. It may span several words, as 산
// 12-3 임 does, and all words before it become the place, even a bare number such as the 1 in 1 가평읍
// 12.
TEST(FindPlacedLot, WordsBeforeTheLotNumberAreThePlace)
{
    const struct {
        const char16_t* text;
        QStringList place;
        std::uint32_t main;  // 0: no lot number
    } cases[] = {
        {u"가평읍 읍내리 123-4", {"가평읍", "읍내리"}, 123},
        {u"  읍내리\u3000산 12-3 임 ", {"읍내리"}, 12},
        {u"12-3", {}, 12},
        {u"1 가평읍 12", {"1", "가평읍"}, 12},
        {u"지번", {}, 0},
        {u"읍내리", {}, 0},
        {u"읍내리 12-3 홍길동", {}, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<PlacedLot> placed = find_placed_lot(text);
        // main doubles as the flag here: 0 in the table says that no lot number is to be found.
        ASSERT_EQ(placed.has_value(), c.main != 0);
        if (!placed)
            continue;
        EXPECT_EQ(placed->place, c.place);
        EXPECT_EQ(placed->lot.main, c.main);
    }
}

TEST(ListLines, BreaksOfEveryKindAndBlankLinesLeftOut)
{
    // CRLF counts as one break, and a lone CR, LF, U+2028 or U+2029 is a break too. The line of a
    // space, a tab and an ideographic space is blank and left out.
    const QString text = QStringLiteral("a\r\nb\rc\n\n \t\u3000\nd\u2028e\u2029f\r\n\r\n");
    EXPECT_EQ(list_lines(text), (QStringList{"a", "b", "c", "d", "e", "f"}));
    // A null string gives an empty list, not a list with one empty line.
    EXPECT_EQ(list_lines(QString()), QStringList());
    // The line as written, surrounding spaces included.
    EXPECT_EQ(list_lines(QStringLiteral("  12-3 \n")), QStringList{QStringLiteral("  12-3 ")});
}

// A run of exactly 19 digits makes the line a PNU wherever it stands. Otherwise the first cell
// that reads as a lot number decides, here 읍내리 산7 after 소재지, and the cell behind it may add a
// category if it is a single letter: 대 counts, 대지 does not. What is left becomes Other.
TEST(ParseListLine, Table)
{
    using Kind = ListLine::Kind;
    const struct {
        const char16_t* text;
        Kind kind;
        // The key of Other is the first cell that is not empty, without its spaces: " ,7번 도로"
        // gives 7번도로.
        const char16_t* detail;  // the PNU, the key of Other, or the lot's place joined by spaces
        std::uint32_t main;
        char16_t category;
    } cases[] = {
        {u"4182025021100120003", Kind::Pnu, u"4182025021100120003", 0, 0},
        {u"PNU 4182025021100120003 비고", Kind::Pnu, u"4182025021100120003", 0, 0},
        {u"1\t4182025021100120003", Kind::Pnu, u"4182025021100120003", 0, 0},
        {u"418202502110012000", Kind::Other, u"418202502110012000", 0, 0},      // 18 digits
        {u"41820250211001200031", Kind::Other, u"41820250211001200031", 0, 0},  // 20 digits
        {u"가평읍 읍내리 12-3", Kind::Lot, u"가평읍 읍내리", 12, 0},
        {u"12-3\t대", Kind::Lot, u"", 12, u'대'},
        {u"12-3;대", Kind::Lot, u"", 12, u'대'},
        {u"12-3, 대 ", Kind::Lot, u"", 12, u'대'},
        {u"12-3임\t대", Kind::Lot, u"", 12, u'임'},  // its own letter wins
        {u"12-3\t대지", Kind::Lot, u"", 12, 0},
        {u"소재지\t읍내리 산7\t임야", Kind::Lot, u"읍내리", 7, 0},
        {u"지번,지목", Kind::Other, u"지번", 0, 0},
        {u" ,7번 도로", Kind::Other, u"7번도로", 0, 0},
        {u"12\u22123", Kind::Other, u"12\u22123", 0, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const ListLine line = parse_list_line(text);
        EXPECT_EQ(line.text, text);
        ASSERT_EQ(line.kind, c.kind);
        const QString detail = QString::fromUtf16(c.detail);
        // c.kind equals line.kind after the ASSERT, so each case reads the field that belongs to
        // its kind and leaves the others alone.
        switch (c.kind) {
        case Kind::Pnu:
            EXPECT_EQ(line.pnu, detail);
            break;
        case Kind::Other:
            EXPECT_EQ(line.key, detail);
            break;
        case Kind::Lot:
            // line.lot is a PlacedLot, place words and number together, hence lot.lot for the
            // number itself.
            EXPECT_EQ(line.lot.place.join(u' '), detail);
            EXPECT_EQ(line.lot.lot.main, c.main);
            EXPECT_EQ(line.lot.lot.category, c.category ? land_category(QChar(c.category)) : 0);
            break;
        }
    }
}

}  // namespace
}  // namespace navrik
