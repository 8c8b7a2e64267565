// Work orders as spreadsheets hold them: tables read from pasted and saved text,
// their columns recognised by header or content, and every row matched on a
// district map of four ri that hold the same lot numbers.

#include "cadastral/cadastral_load.h"
#include "lotlist/list_file.h"
#include "lotlist/lot_columns.h"
#include "lotlist/lot_index.h"
#include "lotlist/lot_match.h"
#include "places/legal_dong_table.h"
#include "support/shapefile_fixture.h"
#include "support/workbook_fixture.h"

#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

using test::FieldKind;
using test::FieldValue;
using test::ShapefileSpec;

// With tabs in the text only they separate cells, and "a, b" stays whole; without them commas and
// semicolons both do, so a,b;c gives three cells. A quote opens a quoted cell only at the start of
// the cell, spaces aside, and only if it is closed again; any other quote is kept as a character.
TEST(ReadLotTable, CellsAsSpreadsheetsCopyAndSaveThem)
{
    const struct {
        const char* what;
        const char16_t* text;
        QStringList rows;  // cells joined by '|'
    } cases[] = {
        {"Excel's copy: tabs, CRLF, a trailing break", u"a\tb\r\nc\td\r\n", {"a|b", "c|d"}},
        {"a quoted cell holds a tab", u"\"x\ty\"\tz\n", {"x\ty|z"}},
        {"a quoted cell holds a line break", u"\"line\nbreak\"\t1\n2\t3", {"line\nbreak|1", "2|3"}},
        {"doubled quotes are one", u"\"say \"\"hi\"\"\",b", {"say \"hi\"|b"}},
        {"no tab: commas and semicolons", u"a,b;c\n\"경계 확인, 현장\",d", {"a|b|c", "경계 확인, 현장|d"}},
        {"with tabs, commas stay in the cell", u"a, b\tc", {"a, b|c"}},
        {"a quote left open is a character", u"\"open,b\nc", {"\"open|b", "c"}},
        {"a quote inside a cell is a character", u"12\"3,b", {"12\"3|b"}},
        {"spaces around cells and a quoted one", u"  \"q\" , x ", {"q|x"}},
        {"rows of empty cells are left out", u",,\n1,2\n ; \n", {"1|2"}},
        {"full-width digits and dash", u"１２－１\t산 ７", {"12-1|산 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LotTable table = read_lot_table(QString::fromUtf16(c.text));
        QStringList rows;
        // Joining with | shows where the cells were cut, since none of the texts contains that
        // character.
        for (const LotTable::Row& row : table.rows)
            rows << row.cells.join(u'|');
        EXPECT_EQ(rows, c.rows);
    }
    // Each row keeps its text as written, the quoted line break included.
    const LotTable table = read_lot_table(QStringLiteral("소재지\t비고\r\n대곡리\t\"현장\r\n확인\"\r\n"));
    ASSERT_EQ(table.rows.size(), 2u);
    // text is the raw slice of the input: quotes and inner CRLF stay, the break that ends the row
    // does not. The cells, by contrast, have lost their quotes.
    EXPECT_EQ(table.rows[1].text, QStringLiteral("대곡리\t\"현장\r\n확인\""));
    EXPECT_EQ(table.columns, 2);
}

// A digit anywhere in the first row rules a header out, as in No. and 주소1. Two cells of words are
// enough, whether they name roles or not; a single cell must name one, because 도로 alone may be a
// lot number like 7번 도로.
TEST(ReadLotTable, AFirstRowOfWordsIsAHeader)
{
    const struct {
        const char16_t* text;
        bool header;
    } cases[] = {
        {u"순번\t소재지\t지번\n1\t읍내리\t12", true},
        {u"번호\t비고\n1\t2", true},       // two cells of words
        {u"지번\n12-3", true},             // one cell naming a role
        {u"PNU\n4182025021100120003", true},
        {u"도로\n12-3", false},            // one word that names nothing: a lot number of another form
        {u"읍내리\t12-3\n대곡리\t4", false},
        {u"No.\t주소1\n1\t2", false},      // a digit
        {u"12-3\t대", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(read_lot_table(text).header, c.header);
    }
}

TEST(ColumnRoles, ARoleOtherThanPlaceHasOneColumn)
{
    using R = ColumnRole;
    // Giving a role takes it from the column that had it, except Place, which may stand on
    // several. A whole lot number and its split form exclude each other: Lot clears Main and Sub,
    // and Sub clears Lot. A column out of range changes nothing.
    const struct {
        ColumnRoles before;
        qsizetype column;
        ColumnRole role;
        ColumnRoles after;
    } cases[] = {
        {{R::None, R::Lot, R::None}, 2, R::Lot, {R::None, R::None, R::Lot}},
        {{R::Place, R::Lot, R::None}, 2, R::Place, {R::Place, R::Lot, R::Place}},
        {{R::Place, R::Main, R::Sub}, 0, R::Lot, {R::Lot, R::None, R::None}},
        {{R::Lot, R::None, R::Category}, 1, R::Sub, {R::None, R::Sub, R::Category}},
        {{R::Pnu, R::Lot, R::None}, 1, R::None, {R::Pnu, R::None, R::None}},
        {{R::Pnu, R::Lot}, 5, R::Lot, {R::Pnu, R::Lot}},  // no such column
    };
    for (const auto& c : cases)
        EXPECT_EQ(with_role(c.before, c.column, c.role), c.after);
    // Columns are counted from 1 for the user, and those without a role are not mentioned. When no
    // column holds the lot number, the text says that each line is searched instead, even if other
    // roles are set.
    EXPECT_EQ(columns_text({R::None, R::Place, R::Lot, R::Category, R::None}),
              QStringLiteral("열: 소재지 = 2열, 지번 = 3열, 지목 = 4열"));
    EXPECT_EQ(columns_text({R::Place, R::Category}), QStringLiteral("열: 지번 열 없음 (줄마다 지번을 찾음)"));
}

// The district: four ri of 가평군 (two of them named 읍내리), each with the same
// seven lot numbers. A parcel's position is ri * LOTS + lot.
const QByteArray DONGS =
    "법정동코드\t법정동명\t폐지여부\n"
    "4182025021\t경기도 가평군 가평읍 읍내리\t존재\n"
    "4182025022\t경기도 가평군 가평읍 대곡리\t존재\n"
    "4182031021\t경기도 가평군 설악면 신천리\t존재\n"
    "4182036021\t경기도 가평군 청평면 읍내리\t존재\n";
// The order must be that of enum Ri, since SetUp writes the parcels by index and at() computes
// positions from the enum.
const char* const RI_CODES[] = {"4182025021", "4182025022", "4182031021", "4182036021"};
enum Ri { EUPNAE, DAEGOK, SINCHEON, CHEONGPYEONG_EUPNAE };

// Appended to a code of RI_CODES, the tail completes a PNU of 19 digits: 4182025022 and 200120001
// make 산12-1 of 대곡리.
const struct {
    const char16_t* jibun;
    const char* pnu_tail;  // land kind, main, sub
} LOT_NUMBERS[] = {
    {u"1대", "100010000"},     {u"2전", "100020000"},  {u"3답", "100030000"},      {u"12-1대", "100120001"},
    {u"45전", "100450000"},    {u"산7임", "200070000"}, {u"산12-1임", "200120001"},
};
// One name for each row of LOT_NUMBERS, in the same order; a row added there needs its name here
// at the same place.
enum Lot { L1, L2, L3, L12_1, L45, SAN7, SAN12_1 };
constexpr qsizetype LOTS = qsizetype(std::size(LOT_NUMBERS));

// Position of a parcel in the items: at(DAEGOK, L12_1) is 1 * 7 + 3 = 10, and
// at(CHEONGPYEONG_EUPNAE, SAN7) is 3 * 7 + 5 = 26.
constexpr qsizetype at(Ri ri, Lot lot)
{
    return qsizetype(ri) * LOTS + qsizetype(lot);
}

// Every test gets a map of its own, written and loaded anew in SetUp. The index can be built only
// after loading, which is why it is held by pointer.
class Sheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShapefileSpec set;
        set.fields = {{"PNU", FieldKind::String, 19}, {"JIBUN"}};
        // The ri run outside and the lot numbers inside; at() counts on this nesting.
        for (qsizetype ri = 0; ri < qsizetype(std::size(RI_CODES)); ++ri)
            for (qsizetype lot = 0; lot < LOTS; ++lot)
                set.rows.push_back({{QString::fromLatin1(RI_CODES[ri]) + QString::fromLatin1(LOT_NUMBERS[lot].pnu_tail),
                                     QString::fromUtf16(LOT_NUMBERS[lot].jibun)},
                                    test::square_wkt(200000 + 20.0 * double(lot), 500000 + 20.0 * double(ri), 10)});
        CadastralLayer layer = _read_gdf_with_encoding(test::write_shapefile_set(dir.path(), set), "utf-8");
        _restore_crs(layer, QStringLiteral("AUTO"));
        index = std::make_unique<LotIndex>(_build_items_from_gdf(layer, "JIBUN"), dongs);
        // All 28 parcels have to arrive, or the positions from at() would point to others.
        ASSERT_EQ(qsizetype(index->items().size()), 4 * LOTS);
    }

    QTemporaryDir dir;
    const LegalDongTable dongs = LegalDongTable::from_tsv(DONGS);
    // Declared last and so destroyed first, while dongs still exists.
    std::unique_ptr<LotIndex> index;
};

struct Sheet {
    const char* what;
    const char16_t* text;
    const char16_t* columns;       // the line above "대조 결과"
    bool header;
    // An empty entry is a row that must find nothing; several positions mean that the place did
    // not settle the ri.
    std::vector<Positions> found;  // per data row
};

// Each sheet is checked twice: once for the columns recognise_columns picks, and once through
// match_list, which starts from the raw text and must arrive at the same reading by itself.
TEST_F(Sheets, EveryRowFindsItsParcel)
{
    // Rows that find nothing do so for a reason. 신천리 with main number 12 and no sub number is lot
    // 12, and the map has only 12-1. 대곡리 3 is a 답 but written as 대, and 대곡리 2 is a 전 but written
    // as 대지, which counts as 대. 330 and 1250 are no lot numbers of the map, so the column of 45
    // and 3 wins over theirs. An empty place takes the one above it; with none above, 12-1 is
    // found in all four ri.
    const Sheet sheets[] = {
        {"running number, place, lot number, category and area under a header",
         u"순번\t소재지\t지번\t지목\t면적\r\n1\t가평읍 대곡리\t12-1\t대\t330\r\n2\t설악면 신천리\t45\t전\t1250\r\n"
         u"3\t청평면 읍내리\t산7\t임\t5000\r\n",
         u"열: 소재지 = 2열, 지번 = 3열, 지목 = 4열", true,
         {{at(DAEGOK, L12_1)}, {at(SINCHEON, L45)}, {at(CHEONGPYEONG_EUPNAE, SAN7)}}},
        {"ri and lot number without header", u"대곡리\t12-1\r\n신천리\t3\r\n", u"열: 소재지 = 1열, 지번 = 2열", false,
         {{at(DAEGOK, L12_1)}, {at(SINCHEON, L3)}}},
        {"a register: ri, 산, main and sub number",
         u"리\t산\t본번\t부번\r\n대곡리\t\t12\t1\r\n신천리\t산\t7\t\r\n대곡리\t산\t12\t1\r\n신천리\t\t12\t\r\n",
         u"열: 소재지 = 1열, 산 = 2열, 본번 = 3열, 부번 = 4열", true,
         {{at(DAEGOK, L12_1)}, {at(SINCHEON, SAN7)}, {at(DAEGOK, SAN12_1)}, {}}},
        {"number, PNU and a quoted remark in CSV", u"번호,PNU,비고\r\n1,4182031021100450000,\"경계 확인, 현장\"\r\n",
         u"열: PNU = 2열", true, {{at(SINCHEON, L45)}}},
        {"a header in another order, a remark between",
         u"지목\t지번\t비고\t소재지\n대\t12-1\t\t가평읍 읍내리\n전\t45\t현장 확인\t신천리", u"열: 지목 = 1열, 지번 = 2열, 소재지 = 4열",
         true, {{at(EUPNAE, L12_1)}, {at(SINCHEON, L45)}}},
        {"extra columns and blank cells; a category written must agree",
         u"번호\t소유자\t소재지\t지번\t지목\t면적\t비고\n1\t홍길동\t대곡리\t1\t\t330\t\n2\t\t신천리\t2\t전\t\t급함\n"
         u"3\t김철수\t대곡리\t3\t대\t\t\n",
         u"열: 소재지 = 3열, 지번 = 4열, 지목 = 5열", true, {{at(DAEGOK, L1)}, {at(SINCHEON, L2)}, {}}},
        {"merged cells: the place only in the first row of its group",
         u"소재지\t지번\n가평읍 대곡리\t1\n\t2\n\t12-1번지\n설악면 신천리\t3\n\t산 7\n", u"열: 소재지 = 1열, 지번 = 2열", true,
         {{at(DAEGOK, L1)}, {at(DAEGOK, L2)}, {at(DAEGOK, L12_1)}, {at(SINCHEON, L3)}, {at(SINCHEON, SAN7)}}},
        {"full-width digits and dashes, 번지, 산 before the number",
         u"대곡리\t１２－１\n신천리\t４５번지\n청평면 읍내리\t산１２－１\n", u"열: 소재지 = 1열, 지번 = 2열", false,
         {{at(DAEGOK, L12_1)}, {at(SINCHEON, L45)}, {at(CHEONGPYEONG_EUPNAE, SAN12_1)}}},
        {"running number, place, lot number and category without header",
         u"1\t대곡리\t12-1\t대\n2\t신천리\t45\t전\n3\t청평면 읍내리\t2\t전\n", u"열: 소재지 = 2열, 지번 = 3열, 지목 = 4열", false,
         {{at(DAEGOK, L12_1)}, {at(SINCHEON, L45)}, {at(CHEONGPYEONG_EUPNAE, L2)}}},
        {"the map decides between two columns of numbers", u"대곡리\t330\t45\n신천리\t1250\t3\n",
         u"열: 소재지 = 1열, 지번 = 3열", false, {{at(DAEGOK, L45)}, {at(SINCHEON, L3)}}},
        {"no place, a place of two ri, a place of none",
         u"소재지\t지번\n\t12-1\n읍내리\t1\n서울\t1\n", u"열: 소재지 = 1열, 지번 = 2열", true,
         {{at(EUPNAE, L12_1), at(DAEGOK, L12_1), at(SINCHEON, L12_1), at(CHEONGPYEONG_EUPNAE, L12_1)},
          {at(EUPNAE, L1), at(CHEONGPYEONG_EUPNAE, L1)},
          {}}},
        {"Excel's quoted cells with a line break and a tab",
         u"소재지\t지번\t비고\r\n대곡리\t1\t\"현장\r\n확인\"\r\n신천리\t2\t\"a\tb\"\r\n", u"열: 소재지 = 1열, 지번 = 2열", true,
         {{at(DAEGOK, L1)}, {at(SINCHEON, L2)}}},
        {"a header shifted against its data: read by content",
         u"소재지\t지번\t지목\n가평읍 대곡리 1\t대\n신천리 45\t전\n", u"열: 지번 = 1열, 지목 = 2열", true,
         {{at(DAEGOK, L1)}, {at(SINCHEON, L45)}}},
        {"categories by their full names", u"소재지\t지번\t지목\n대곡리\t산7\t임야\n대곡리\t2\t대지\n신천리\t12-1\t대지\n",
         u"열: 소재지 = 1열, 지번 = 2열, 지목 = 3열", true, {{at(DAEGOK, SAN7)}, {}, {at(SINCHEON, L12_1)}}},
        {"a header naming the lot number twice: the left one",
         u"번지\t소재지\t지번\n12-1\t대곡리\t45\n", u"열: 지번 = 1열, 소재지 = 2열", true, {{at(DAEGOK, L12_1)}}},
        {"semicolons and a full address in the place column",
         u"주소;지번\n경기도 가평군 가평읍 대곡리 3;3\n청평면 읍내리;산12-1\n", u"열: 소재지 = 1열, 지번 = 2열", true,
         {{at(DAEGOK, L3)}, {at(CHEONGPYEONG_EUPNAE, SAN12_1)}}},
        {"one column of PNUs and lot numbers, as a plain list", u"4182025022100450000\n대곡리 12-1\n3\n",
         u"열: 지번 = 1열", false,
         {{at(DAEGOK, L45)}, {at(DAEGOK, L12_1)}, {at(EUPNAE, L3), at(DAEGOK, L3), at(SINCHEON, L3),
                                                  at(CHEONGPYEONG_EUPNAE, L3)}}},
        {"a header of several names over one-cell lines: each line read whole",
         u"동리\t지번\t지목\n대곡리 12-1\n4182031021100450000\n가평읍 읍내리 산 7\n",
         u"열: 지번 열 없음 (줄마다 지번을 찾음)", true,
         {{at(DAEGOK, L12_1)}, {at(SINCHEON, L45)}, {at(EUPNAE, SAN7)}}},
        {"one column of running numbers is a list of lot numbers", u"1\n2\n",
         u"열: 지번 = 1열", false,
         {{at(EUPNAE, L1), at(DAEGOK, L1), at(SINCHEON, L1), at(CHEONGPYEONG_EUPNAE, L1)},
          {at(EUPNAE, L2), at(DAEGOK, L2), at(SINCHEON, L2), at(CHEONGPYEONG_EUPNAE, L2)}}},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.what);
        const QString text = QString::fromUtf16(sheet.text);
        const LotTable table = read_lot_table(text);
        EXPECT_EQ(columns_text(recognise_columns(table, *index)), QString::fromUtf16(sheet.columns));
        const std::vector<LineMatch> matches = match_list(*index, text, REGION_ALL);
        // The header has a match of its own at index 0, so the data rows start one later; found
        // does not count it.
        const std::size_t first = sheet.header ? 1 : 0;
        ASSERT_EQ(matches.size(), first + sheet.found.size());
        if (sheet.header) {
            EXPECT_TRUE(matches[0].header);
            EXPECT_TRUE(matches[0].parcels.empty());
            EXPECT_EQ(match_result_text(matches[0]), QStringLiteral("제목 줄"));
        }
        // r counts data rows while matches and table.rows both include the header, hence first + r
        // on either side.
        for (std::size_t r = 0; r < sheet.found.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_FALSE(matches[first + r].header);
            EXPECT_EQ(matches[first + r].text, table.rows[first + r].text);
            EXPECT_EQ(matches[first + r].parcels, sheet.found[r]);
        }
    }
}

// Recognition only proposes roles. They are then changed with with_role and handed to match_table,
// which takes them as given and does not recognise anew.
TEST_F(Sheets, TheUsersRolesAndTheRegion)
{
    // Without a header the running number is passed over (both columns find parcels
    // here); the user makes it the lot number, then takes the place away: the region
    // narrows again.
    const LotTable table = read_lot_table(QStringLiteral("1\t대곡리\t2\n2\t신천리\t45\n"));
    // The first column holds 1 and 2, both lot numbers of the map, just as 2 and 45 in the third;
    // that it counts upwards from 1 is what sets it apart.
    ColumnRoles roles = recognise_columns(table, *index);
    EXPECT_EQ(roles, (ColumnRoles{ColumnRole::None, ColumnRole::Place, ColumnRole::Lot}));
    roles = with_role(roles, 0, ColumnRole::Lot);
    EXPECT_EQ(columns_text(roles), QStringLiteral("열: 지번 = 1열, 소재지 = 2열"));
    // The same rows now read as 대곡리 1 and 신천리 2, with the former lot column ignored.
    std::vector<LineMatch> matches = match_table(*index, table, roles, REGION_ALL);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].parcels, Positions{at(DAEGOK, L1)});
    EXPECT_EQ(matches[1].parcels, Positions{at(SINCHEON, L2)});
    roles = with_role(roles, 1, ColumnRole::None);
    // 대곡리 still stands in the first row, but its column has no role any more. The region alone
    // decides, and both rows land in 신천리.
    matches = match_table(*index, table, roles, QStringLiteral("경기도 가평군 설악면 신천리"));
    EXPECT_EQ(matches[0].parcels, Positions{at(SINCHEON, L1)});
    EXPECT_EQ(matches[1].parcels, Positions{at(SINCHEON, L2)});
}

TEST_F(Sheets, SavedAsCp949CsvUtf8CsvWithBomAndTsv)
{
    const QString sheet = QStringLiteral("순번\t소재지\t지번\t지목\r\n1\t대곡리\t12-1\t대\r\n2\t청평면 읍내리\t산 7\t임\r\n");
    QString csv = sheet;
    // No cell of the sheet contains a comma, so swapping the tabs is enough to make valid CSV
    // without quoting.
    csv.replace(u'\t', u',');
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"excel.csv", test::encode_text(csv, TextEncoding::Cp949)},
        {"excel-utf8.csv", "\xEF\xBB\xBF" + csv.toUtf8()},
        {"sheet.tsv", sheet.toUtf8()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(f.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.bytes);
        // Closed before reading, because the bytes may still sit in the buffer of QFile when
        // read_list_file opens the path.
        file.close();
        const std::vector<LineMatch> matches = match_list(*index, read_list_file(path), REGION_ALL);
        ASSERT_EQ(matches.size(), 3u);
        EXPECT_TRUE(matches[0].header);
        EXPECT_EQ(matches[1].parcels, Positions{at(DAEGOK, L12_1)});
        EXPECT_EQ(matches[2].parcels, Positions{at(CHEONGPYEONG_EUPNAE, SAN7)});
        // The header is no line without parcel.
        Positions selection;
        // match_rows checks both rows, since each has a single parcel, and the status counts them
        // as added. Counting the header as a line without parcel would turn the last number into
        // 1.
        const ListAddResult added = add_checked_to_selection(matches, match_rows(matches), selection);
        EXPECT_EQ(list_add_status(added), QStringLiteral("지번 목록: 2건 추가, 확인 필요 0줄, 없음 0줄"));
    }
}

// The header promises three columns, but the rows fill only the first. Each line therefore has to
// be read whole, with its place, lot number or PNU in one cell. The empty cells of the padded form
// must not change that reading.
TEST_F(Sheets, AOneCellListUnderAHeaderAddsEveryLot)
{
    // As typed, and as Excel saves it tab-delimited: every row padded to the header's width.
    for (const QString& text :
         {QStringLiteral("동리\t지번\t지목\n대곡리 12-1\n4182031021100450000\n가평읍 읍내리 산 7\n"),
          QStringLiteral("동리\t지번\t지목\r\n대곡리 12-1\t\t\r\n4182031021100450000\t\t\r\n가평읍 읍내리 산 7\t\t\r\n")}) {
        SCOPED_TRACE(text.toStdString());
        const std::vector<LineMatch> matches = match_list(*index, text, REGION_ALL);
        Positions selection;
        const ListAddResult added = add_checked_to_selection(matches, match_rows(matches), selection);
        EXPECT_EQ(list_add_status(added), QStringLiteral("지번 목록: 3건 추가, 확인 필요 0줄, 없음 0줄"));
    }
}

// Lot numbers a spreadsheet made dates of still make their column the lot column: the
// dates find nothing, and the areas beside them are never taken for lot numbers. A
// column of survey dates alone is no lot column. The same, copied out of the
// spreadsheet as the text it shows.
TEST_F(Sheets, ALotColumnTurnedIntoDatesStaysTheLotColumn)
{
    using test::FixtureCell;
    // The three helpers build cells of a given kind. Numbers and dates are passed as text, and the
    // kind tells the writer how to store them.
    const auto text = [](const char16_t* t) { return FixtureCell{CellKind::Text, QString::fromUtf16(t)}; };
    const auto number = [](const char* n) { return FixtureCell{CellKind::Number, QString::fromLatin1(n)}; };
    const auto date = [](const char* d) { return FixtureCell{CellKind::Date, QString::fromLatin1(d)}; };
    // 순번 | 동리 | 지번 | 면적 | 측량일: 45 and 2 are lot numbers of 대곡리 too.
    const std::vector<test::FixtureRow> data = {
        {number("1"), text(u"대곡리"), date("2024-03-01"), number("45"), date("2024-05-02")},
        {number("2"), {}, date("2024-02-02"), number("2"), date("2024-05-02")},
        {number("3"), {}, text(u"12-1"), number("330"), date("2024-05-03")},
    };
    std::vector<test::FixtureRow> with_header = data;
    with_header.insert(with_header.begin(),
                       {text(u"순번"), text(u"동리"), text(u"지번"), text(u"면적"), text(u"측량일")});
    // Both calls write the same dates.xlsx. That works because each table has been read and
    // returned before the next call replaces the file.
    const auto workbook = [&](const std::vector<test::FixtureRow>& rows) {
        const QString path = dir.filePath(QStringLiteral("dates.xlsx"));
        test::write_xlsx(path, {{QStringLiteral("작업"), false, rows}});
        return read_lot_table(read_workbook(path).sheets.at(0));
    };
    // Two ways a date can be shown, 03월 01일 and 2024-02-02, stand in the lot column; neither may
    // be read as a lot number or keep the column from being recognised.
    const QString pasted = QStringLiteral(
        "1\t대곡리\t03월 01일\t45\t2024-05-02\n2\t\t2024-02-02\t2\t2024-05-02\n3\t\t12-1\t330\t2024-05-03\n");
    const struct {
        const char* what;
        LotTable table;
    } sheets[] = {
        {"workbook under a header", workbook(with_header)},
        {"workbook without one", workbook(data)},
        {"pasted under a header", read_lot_table(QStringLiteral("순번\t동리\t지번\t면적\t측량일\n") + pasted)},
        {"pasted without one", read_lot_table(pasted)},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.what);
        const LotTable& table = sheet.table;
        const ColumnRoles roles = recognise_columns(table, *index);
        // One real lot number out of three rows, 12-1, is enough here. The survey dates in the
        // fifth column get no role, with or without a header.
        EXPECT_EQ(columns_text(roles), QStringLiteral("열: 소재지 = 2열, 지번 = 3열"));
        const std::vector<LineMatch> matches = match_table(*index, table, roles, REGION_ALL);
        // 1 under a header and 0 without, so the same checks serve all four tables.
        const std::size_t first = table.first_data_row();
        ASSERT_EQ(matches.size(), first + 3);
        EXPECT_TRUE(matches[first].parcels.empty());
        EXPECT_TRUE(matches[first + 1].parcels.empty());
        // Shows both that the column was kept and that the place of the first row was carried down
        // past a row whose lot number was lost.
        EXPECT_EQ(matches[first + 2].parcels, Positions{at(DAEGOK, L12_1)});
    }
}

// The same sheets are written in three formats and must give the same columns, parcels and
// messages in each, so a difference points to how one format is read and not to the matching.
TEST_F(Sheets, WorkbooksMatchAsTheirSheetsShowThem)
{
    const std::function<void(const QString&, const std::vector<test::FixtureSheet>&)> writers[] = {
        test::write_xlsx, test::write_ods, test::write_xls};
    const char* const names[] = {"work.xlsx", "work.ods", "work.xls"};
    // A double has 53 bits of precision. Around 4.18E+18 neighbouring values lie 512 apart, so the
    // last digits of a PNU kept as a number are lost and the parcel cannot be told from it.
    const QString pnu_digits = QStringLiteral("PNU가 숫자로 저장되어 끝자리가 바뀌었습니다 (텍스트로 저장하세요)");
    const struct {
        Positions found;
        // nullptr stands for the long pnu_digits message, which is built once above.
        const char16_t* result;
    } rows[] = {
        {{at(DAEGOK, L12_1)}, u"찾음"},
        {{at(DAEGOK, L45)}, u"찾음"},  // kept as a number, under the place merged above
        {{at(DAEGOK, SAN7)}, u"찾음"},
        {{at(SINCHEON, L2)}, u"찾음"},
        {{}, u"없음"},  // a date: never a lot number
        {{}, u"없음"},  // 12.1 is neither 12-1 nor 121
        {{}, nullptr},  // the PNU kept as a number
        {{at(EUPNAE, L2)}, u"찾음"},  // the PNU typed as text
    };
    for (std::size_t f = 0; f < std::size(writers); ++f) {
        SCOPED_TRACE(names[f]);
        const QString path = dir.filePath(QString::fromLatin1(names[f]));
        writers[f](path, test::work_order_sheets());
        const Workbook book = read_workbook(path);
        // Both sheets are indexed below, so a missing one has to end the test here.
        ASSERT_GE(book.sheets.size(), 2u);
        const LotTable table = read_lot_table(book.sheets[0]);
        const ColumnRoles roles = recognise_columns(table, *index);
        EXPECT_EQ(columns_text(roles), QStringLiteral("열: 소재지 = 2열, 지번 = 3열, PNU = 4열"));
        const std::vector<LineMatch> matches = match_table(*index, table, roles, REGION_ALL);
        ASSERT_EQ(matches.size(), 1 + std::size(rows));
        EXPECT_TRUE(matches[0].header);
        for (std::size_t r = 0; r < std::size(rows); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(matches[1 + r].parcels, rows[r].found);
            // Compared as std::string, which gtest prints as text when the comparison fails.
            EXPECT_EQ(match_result_text(matches[1 + r]).toStdString(),
                      (rows[r].result ? QString::fromUtf16(rows[r].result) : pnu_digits).toStdString());
        }
        // The lines as the sheet shows them, the text the list shows.
        EXPECT_EQ(matches[6].text.toStdString(), QStringLiteral("6\t\t12.1").toStdString());
        // Turning the sheet into text and reading that again must give as many rows, or the lines
        // shown would no longer correspond to the matches.
        EXPECT_EQ(read_lot_table(sheet_text(book.sheets[0])).rows.size(), table.rows.size());
        Positions selection;
        const ListAddResult added = add_checked_to_selection(matches, match_rows(matches), selection);
        // Five of the eight rows found a parcel. The date, 12.1 and the damaged PNU count as
        // missing like any other line without one; the header does not count.
        EXPECT_EQ(list_add_status(added), QStringLiteral("지번 목록: 5건 추가, 확인 필요 0줄, 없음 3줄"));

        // The second sheet has its columns recognised on its own and gives a header and one row.
        const LotTable more = read_lot_table(book.sheets[1]);
        const std::vector<LineMatch> added_sheet = match_table(*index, more, recognise_columns(more, *index), REGION_ALL);
        ASSERT_EQ(added_sheet.size(), 2u);
        EXPECT_EQ(added_sheet[1].parcels, Positions{at(SINCHEON, SAN12_1)});
    }
}

TEST_F(Sheets, AColumnOfPnusKeptAsNumbersSaysWhy)
{
    // Copied out of the spreadsheet, as it shows such a number in General format.
    const std::vector<LineMatch> pasted =
        match_list(*index, QStringLiteral("PNU\n4.18203E+18\n4182031021100450000\n"), REGION_ALL);
    ASSERT_EQ(pasted.size(), 3u);
    // 4.18203E+18 keeps only six digits, too few to tell even the legal-dong. The line is marked
    // as damaged instead of being looked up, while the PNU written out below it is found as usual.
    EXPECT_EQ(pasted[1].damage, NumberDamage::PnuDigits);
    EXPECT_TRUE(pasted[1].parcels.empty());
    EXPECT_EQ(pasted[2].parcels, Positions{at(SINCHEON, L45)});

    // A whole column formatted as numbers (GDAL reads it as one of numbers): still the
    // PNU column, every row told, as Excel and as other writers store the numbers.
    QTemporaryDir here;
    const QString path = here.filePath(QStringLiteral("pnu.xlsx"));
    // The second number is spelled out in full, yet it is refused like the first: as a numeric
    // cell it has passed through a double, and its last digits can no longer be relied on.
    test::write_xlsx(path, {{QStringLiteral("PNU"),
                             false,
                             {{{CellKind::Text, QStringLiteral("PNU")}},
                              {{CellKind::Number, QStringLiteral("4.1820250221004502E+18")}},  // Excel's
                              {{CellKind::Number, QStringLiteral("4182031021100120001")}}}}});
    const Workbook book = read_workbook(path);
    ASSERT_EQ(book.sheets.size(), 1u);
    const LotTable table = read_lot_table(book.sheets[0]);
    const std::vector<LineMatch> matches = match_table(*index, table, recognise_columns(table, *index), REGION_ALL);
    ASSERT_EQ(matches.size(), 3u);
    // From 1, since row 0 is the header. Both rows must give the reason as well as an empty
    // result, or the user would read them as lots the map does not have.
    for (std::size_t r = 1; r < 3; ++r) {
        EXPECT_TRUE(matches[r].parcels.empty());
        EXPECT_EQ(matches[r].damage, NumberDamage::PnuDigits);
    }
}

}  // namespace
}  // namespace navrik
