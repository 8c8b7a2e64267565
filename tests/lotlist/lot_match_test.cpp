// Lists matched against small maps written with GDAL and read by the program's own
// load: exact lot numbers, 산, category letters, dashes, places, PNUs, ambiguous,
// unknown, blank and header lines.

#include "cadastral/cadastral_load.h"
#include "lotlist/lot_index.h"
#include "lotlist/lot_match.h"
#include "places/legal_dong_table.h"
#include "support/shapefile_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

using test::FieldKind;
using test::FieldValue;
using test::ShapefileSpec;

// 읍내리 lies under both 가평읍 and 청평면, and 내리 is the tail of 읍내리, so a place compared as a mere
// substring would find too much. The last row names 가평읍 itself, whose code no parcel carries.
const QByteArray DONGS =
    "법정동코드\t법정동명\t폐지여부\n"
    "4182025021\t경기도 가평군 가평읍 읍내리\t존재\n"
    "4182025022\t경기도 가평군 가평읍 대곡리\t존재\n"
    "4182031021\t경기도 가평군 설악면 내리\t존재\n"
    "4182036021\t경기도 가평군 청평면 읍내리\t존재\n"
    "4182025000\t경기도 가평군 가평읍\t존재\n";

struct Parcel {
    // Ten digits of legal-dong code, one of land kind, four each of main and sub number:
    // 4182025021 2 0012 0003 is 산12-3 of 가평읍 읍내리, the 2 marking 산.
    const char* pnu;  // nullptr: absent
    const char16_t* jibun;
};

// Positions are the indexes of this table.
const Parcel PARCELS[] = {
    {"4182025021100120003", u"12-3대"},    // 0  가평읍 읍내리
    {"4182025021100010023", u"1-23전"},    // 1
    {"4182025021101120003", u"112-3대"},   // 2
    {"4182025021100120031", u"12-31전"},   // 3
    {"4182025021100120000", u"12대"},      // 4
    {"4182025021100120001", u"12-1대"},    // 5
    {"4182025021200120003", u"산12-3임"},  // 6
    {"4182025022100120003", u"12-3답"},    // 7  가평읍 대곡리
    {"4182036021100120003", u"12-3대"},    // 8  청평면 읍내리
    {"4182031021100120003", u"12-3"},      // 9  설악면 내리, no category
    {"4182025021105000000", u"7번 도로"},  // 10 no lot-number form
    {"4182025021101230000", u"123"},       // 11
    {nullptr, u"40"},                      // 12 no PNU
    {"4182025022101000001", u"100-1 대"},  // 13
    {"9999999999100120003", u"12-3대"},    // 14 a code the table lacks
};
constexpr qsizetype COUNT = qsizetype(std::size(PARCELS));

// PnuAsName writes the same file as PnuAndJibun; the difference is the name column handed to
// _build_items_from_gdf.
enum class Columns { PnuAndJibun, JibunOnly, PnuAsName };

// Writes PARCELS to a shapefile and takes it through reading, CRS and item building. The row order
// must survive, because the tests name parcels by their index in PARCELS.
FeatureItems load_map(const QString& folder, Columns columns, TextEncoding encoding = TextEncoding::Utf8)
{
    ShapefileSpec layout;
    layout.text_encoding = encoding;
    if (columns == Columns::JibunOnly)
        layout.fields = {{"JIBUN"}};
    else
        layout.fields = {{"AREA", FieldKind::Real}, {"PNU", FieldKind::String, 19}, {"JIBUN"}};
    for (qsizetype i = 0; i < COUNT; ++i) {
        const Parcel& p = PARCELS[i];
        std::vector<FieldValue> values;
        const QString jibun = QString::fromUtf16(p.jibun);
        if (columns == Columns::JibunOnly) {
            values = {jibun};
        } else {
            // The values follow the order of layout.fields: AREA, PNU, JIBUN. A default FieldValue
            // stands for the absent PNU of parcel 12.
            values = {100.0 + double(i), p.pnu ? FieldValue(QString::fromLatin1(p.pnu)) : FieldValue(), jibun};
        }
        layout.rows.push_back({values, test::square_wkt(200000 + 20.0 * double(i), 500000, 10)});
    }
    const QString shp = test::write_shapefile_set(folder, layout);
    // The encoding named here must be the one the set was written in, or 산 and the category
    // letters would be read as other characters.
    CadastralLayer layer = _read_gdf_with_encoding(shp, encoding == TextEncoding::Utf8 ? "utf-8" : "cp949");
    _restore_crs(layer, QStringLiteral("AUTO"));
    return _build_items_from_gdf(layer, columns == Columns::PnuAsName ? "PNU" : "JIBUN");
}

struct MatchCase {
    const char16_t* line;
    // Compared as a whole, order included; empty when the line is to find nothing.
    Positions expected;
};

// Each line goes through match_list as a list of one, so no neighbouring line can lend it a header
// or a place.
void expect_matches(const LotIndex& index, const QString& region, std::initializer_list<MatchCase> cases)
{
    for (const MatchCase& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        SCOPED_TRACE(line.toStdString());
        const std::vector<LineMatch> matches = match_list(index, line, region);
        // A failed ASSERT leaves this helper before matches[0] is read from an empty vector; the
        // calling test itself goes on.
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].text, line);
        EXPECT_EQ(matches[0].parcels, c.expected);
    }
}

class LotMatch : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const LegalDongTable dongs = LegalDongTable::from_tsv(DONGS);
};

TEST_F(LotMatch, LinesOfEveryKindOnAMapWithPnus)
{
    const FeatureItems items = load_map(dir.path(), Columns::PnuAndJibun);
    // A row dropped in loading would shift the positions after it and make the cases below fail
    // for the wrong reason.
    ASSERT_EQ(qsizetype(items.size()), COUNT);
    const LotIndex index(items, dongs);
    EXPECT_TRUE(index.has_pnu());
    // 12-3 finds 0, 7, 8, 9 and 14 but not 6, which is 산12-3. Adding 대 drops 7, a 답, and keeps 9,
    // which has no letter to disagree. With 읍내리 in front 0 and 8 remain: 9 lies in 내리, and 14 has
    // a code without a name, so no place reaches it.
    expect_matches(index, REGION_ALL, {
        // Exact (산, main, sub): never a substring or another split of the digits.
        {u"12-3", {0, 7, 8, 9, 14}},
        {u"  12-3  ", {0, 7, 8, 9, 14}},
        {u"1-23", {1}},
        {u"123", {11}},
        {u"12", {4}},
        {u"112-3", {2}},
        {u"산12-3", {6}},
        {u"산 12-3 임", {6}},
        {u"산12-3 대", {}},
        // Dashes.
        {u"12\u20103", {0, 7, 8, 9, 14}},
        {u"12\u20133", {0, 7, 8, 9, 14}},
        {u"12\u20143", {0, 7, 8, 9, 14}},
        {u"12\u22123", {}},
        // Category letters agree where both have one.
        {u"12-3대", {0, 8, 9, 14}},
        {u"12-3 대", {0, 8, 9, 14}},
        {u"12-3\t답", {7, 9}},
        {u"12-3,전", {9}},
        {u"12전", {}},
        {u"100-1대", {13}},
        {u"100-1", {13}},
        // Places: the legal-dong name ends with the words, each a whole component.
        {u"가평읍 읍내리 12-3", {0}},
        {u"읍내리 12-3", {0, 8}},
        {u"내리 12-3", {9}},
        {u"설악면 내리 12-3", {9}},
        {u"가평군 가평읍 대곡리 12-3", {7}},
        {u"경기도 가평군 가평읍 읍내리 12-3대", {0}},
        {u"가평읍 12-3", {}},  // 가평읍 itself holds no parcel of the map
        {u"평읍 읍내리 12-3", {}},
        {u"서울 12-3", {}},
        {u"대곡리 100-1", {13}},
        // PNUs, also where the name column has another form.
        {u"4182025021100120003", {0}},
        {u"PNU: 4182025022100120003", {7}},
        {u"4182025021105000000", {10}},
        {u"9999999999100120003", {14}},
        {u"4182025021100120004", {}},
        // Lot numbers of no lot-number form match their whole key only.
        {u"7번 도로", {10}},
        {u"7번도로", {10}},
        {u"7번", {}},
        {u"40", {12}},
        // Unknown and header lines.
        {u"999-9", {}},
        {u"지번,지목", {}},
    });
}

TEST_F(LotMatch, TheRegionNarrowsLinesWithoutAPlace)
{
    const LotIndex index(load_map(dir.path(), Columns::PnuAndJibun), dongs);
    // The names come sorted, not in table order, and cover the legal-dongs that hold parcels: 가평읍
    // itself is left out, and so is the unknown code of parcel 14.
    EXPECT_EQ(index.region_names(),
              (QStringList{"경기도 가평군 가평읍 대곡리", "경기도 가평군 가평읍 읍내리", "경기도 가평군 설악면 내리",
                           "경기도 가평군 청평면 읍내리"}));
    // The region cuts the five parcels of 12-3 down to position 0 and leaves 100-1 with nothing,
    // since parcel 13 lies in 대곡리.
    expect_matches(index, QStringLiteral("경기도 가평군 가평읍 읍내리"), {
        {u"12-3", {0}},
        {u"산12-3", {6}},
        {u"100-1", {}},
        {u"내리 12-3", {9}},                // a place of its own wins
        {u"4182025022100120003", {7}},      // a PNU says where it is
        {u"7번 도로", {10}},
    });
    // Both regions end in 읍내리, so the region has to be compared by its full name.
    expect_matches(index, QStringLiteral("경기도 가평군 청평면 읍내리"), {{u"12-3", {8}}});
}

// Without PNUs no parcel has a legal-dong code to compare a place with. The words before the lot
// number are then passed over instead of ruling everything out, so even 서울 12-3대 finds parcels. A
// line holding a PNU finds nothing.
TEST_F(LotMatch, WithoutPnuColumnPlacesAreNotNarrowing)
{
    const LotIndex index(load_map(dir.path(), Columns::JibunOnly), dongs);
    EXPECT_FALSE(index.has_pnu());
    EXPECT_TRUE(index.region_names().isEmpty());
    expect_matches(index, REGION_ALL, {
        {u"가평읍 읍내리 12-3", {0, 7, 8, 9, 14}},
        {u"서울 12-3대", {0, 8, 9, 14}},
        {u"산12-3", {6}},
        {u"4182025021100120003", {}},
        {u"7번 도로", {10}},
    });
    const std::vector<LineMatch> m = match_list(index, QStringLiteral("서울 산12-3"), REGION_ALL);
    EXPECT_EQ(match_result_text(m.at(0)), QStringLiteral("찾음"));
}

// The same positions as on the UTF-8 map are expected, for lines that depend on letters decoded
// from the file: 산, the categories and the words of 7번 도로.
TEST_F(LotMatch, ACp949MapReadsItsLettersAsTheUtf8OneDoes)
{
    const LotIndex index(load_map(dir.path(), Columns::PnuAndJibun, TextEncoding::Cp949), dongs);
    expect_matches(index, REGION_ALL, {
        {u"산12-3 임", {6}},
        {u"12-3대", {0, 8, 9, 14}},
        {u"12-3 답", {7, 9}},
        {u"7번 도로", {10}},
        {u"100-1 대", {13}},
        {u"가평읍 읍내리 12", {4}},
    });
}

// With PNU as the name column the lot numbers of JIBUN are not among the names, so 12-3 finds
// nothing while whole PNUs still do.
TEST_F(LotMatch, PnuAsNameColumnStillFindsByPnu)
{
    const LotIndex index(load_map(dir.path(), Columns::PnuAsName), dongs);
    expect_matches(index, REGION_ALL, {
        {u"4182025021100120003", {0}},
        {u"4182025021200120003", {6}},
        {u"12-3", {}},
    });
}

TEST_F(LotMatch, ListsGiveOneMatchPerNonBlankLineAndTheResultTexts)
{
    const LotIndex index(load_map(dir.path(), Columns::PnuAndJibun), dongs);
    // The empty line and the one of two spaces give no match, which leaves four; the CRLF after
    // the second entry must not end up in its text.
    const QString list = QStringLiteral("지번\n\n가평읍 읍내리 12-3\r\n  \n읍내리 12-3\n999\n");
    const std::vector<LineMatch> matches = match_list(index, list, REGION_ALL);
    ASSERT_EQ(matches.size(), 4u);
    const QStringList texts{"지번", "가평읍 읍내리 12-3", "읍내리 12-3", "999"};
    // One parcel reads 찾음, several read 여러 필지 with their number, none reads 없음. 지번 names a column,
    // so the first line is told as a header and not as a lot that was not found.
    const QStringList results{"제목 줄", "찾음", "여러 필지 2", "없음"};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches[i].text, texts[qsizetype(i)]);
        EXPECT_EQ(match_result_text(matches[i]), results[qsizetype(i)]);
    }
    EXPECT_TRUE(match_list(index, QStringLiteral(" \n\t\n"), REGION_ALL).empty());
}

TEST(LotMatchRows, SingleMatchesCheckedCandidatesNotAndAddingKeepsTheSelection)
{
    const std::vector<LineMatch> matches = {
        {"a", {5}},
        {"b", {}},
        {"c", {2, 7, 9}},
        {"d", {3}},
        {"e", {}},
        {"f", {1, 4}},
    };
    std::vector<MatchRow> rows = match_rows(matches);
    // Line index, parcel, checked. A line without parcels still gets one row, with parcel -1, so
    // that the table can show it; a line with several gets a row for each, none of them checked.
    const std::vector<std::tuple<qsizetype, qsizetype, bool>> expected = {
        {0, 5, true}, {1, -1, false}, {2, 2, false}, {2, 7, false}, {2, 9, false},
        {3, 3, true}, {4, -1, false}, {5, 1, false}, {5, 4, false},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].line, std::get<0>(expected[i]));
        EXPECT_EQ(rows[i].parcel, std::get<1>(expected[i]));
        EXPECT_EQ(rows[i].checked, std::get<2>(expected[i]));
    }

    // The user takes candidate 9 of line c and unchecks line d; 3 and 5 are
    // selected already and keep their places.
    rows[4].checked = true;
    rows[5].checked = false;
    Positions selection{3, 8, 5};
    // Parcels 5 and 9 are checked and 5 is already in the selection, so one is added. Line c
    // counts as settled by its one checked candidate, and line d is not counted although it is
    // unchecked. Lines b and e are the two missing.
    const ListAddResult result = add_checked_to_selection(matches, rows, selection);
    EXPECT_EQ(selection, (Positions{3, 8, 5, 9}));
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.unresolved, 1);  // line f
    EXPECT_EQ(result.missing, 2);
    EXPECT_EQ(list_add_status(result), QStringLiteral("지번 목록: 1건 추가, 확인 필요 1줄, 없음 2줄"));

    // Table order, and one parcel checked on two lines is added once.
    rows[7].checked = true;
    rows[2].checked = true;
    rows[8].checked = true;
    Positions fresh;
    // Checked are now rows 0, 2, 4, 7 and 8, which gives 5, 2, 9, 1, 4 in the order of the rows,
    // not of the parcel numbers. Row 5 stays unchecked, so 3 is absent.
    const ListAddResult second = add_checked_to_selection(matches, rows, fresh);
    EXPECT_EQ(fresh, (Positions{5, 2, 9, 1, 4}));
    EXPECT_EQ(second.added, 5);
    EXPECT_EQ(second.unresolved, 0);
}

}  // namespace
}  // namespace navrik
