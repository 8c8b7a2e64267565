/*
 * Writes small shapefile sets into a temporary folder, some of them damaged on purpose, and reads
 * them back through _read_gdf_with_encoding. A good read is checked through the CadastralLayer it
 * returns: column names, value texts, geometry and row count. A bad one is checked through the
 * message of the Error it throws, which read_error turns into a plain string. The encoding key is
 * the main variable: cp949 and utf-8 are strict, while auto tries further encodings before it
 * gives up.
 */
#include "cadastral/cadastral_load.h"
#include "common/error.h"
#include "support/shapefile_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <memory>

using namespace navrik;
using namespace navrik::test;

namespace {

// Korean lot numbers in a column named in Korean, the usual continuous-cadastre
// shape: an ASCII first row, so a wrong decoding shows up only in row 2.
ShapefileSpec korean_set(TextEncoding enc)
{
    ShapefileSpec setup;
    setup.text_encoding = enc;
    setup.fields = {{QStringLiteral("PNU")}, {QStringLiteral("지번")}};
    setup.rows = {
        {{QStringLiteral("1111010100100010000"), QStringLiteral("1-1")}, square_wkt(200000, 550000, 10)},
        {{QStringLiteral("1111010100100020000"), QStringLiteral("산12-3임")}, square_wkt(200020, 550000, 10)},
        {{QStringLiteral("1111010100100030000"), QStringLiteral("7대")}, square_wkt(200040, 550000, 10)},
    };
    return setup;
}

// Turns the outcome of a read into text that can be compared. A read that wrongly succeeds yields
// the marker, which differs from the expected messages and so fails the comparison. Exceptions
// other than Error are not caught here and fail the test through the framework.
QString read_error(const QString& shp, const QString& key)
{
    try {
        _read_gdf_with_encoding(shp, key);
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<read succeeded>");
}

// Gives one text for each row, in row order. An absent value becomes the marker <absent>, so it
// cannot be mistaken for an empty text.
std::vector<QString> column_texts(const CadastralLayer& layer, qsizetype column)
{
    std::vector<QString> out;
    for (qsizetype r = 0; r < layer.row_count(); ++r)
        out.push_back(layer.value_text(r, column).value_or(QStringLiteral("<absent>")));
    return out;
}

TEST(ReadLayer, DecodesByTheChosenEncodingWithoutCpg)
{
    QTemporaryDir dir;
    // Both sets go into the same folder, so they need different base names to keep their files
    // apart.
    ShapefileSpec cp949 = korean_set(TextEncoding::Cp949);
    cp949.base_name = QStringLiteral("cp949");
    ShapefileSpec utf8 = korean_set(TextEncoding::Utf8);
    utf8.base_name = QStringLiteral("utf8");
    const QString cp949_shp = write_shapefile_set(dir.path(), cp949);
    const QString utf8_shp = write_shapefile_set(dir.path(), utf8);
    ASSERT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cp949.cpg"))));

    const std::vector<QString> lots{QStringLiteral("1-1"), QStringLiteral("산12-3임"), QStringLiteral("7대")};
    // Each file is read once by its own encoding and once by auto. Auto must reach the same texts
    // for both, with no .cpg to tell it which bytes it has.
    const struct {
        QString shp;
        const char* key;
    } readable[] = {{cp949_shp, "cp949"}, {cp949_shp, "auto"}, {utf8_shp, "utf-8"}, {utf8_shp, "auto"}};
    for (const auto& c : readable) {
        SCOPED_TRACE(c.shp.toStdString() + " " + c.key);
        const CadastralLayer layer = _read_gdf_with_encoding(c.shp, QLatin1String(c.key));
        // The second column name is Korean too, so this also checks that field names are decoded,
        // not just values.
        EXPECT_EQ(layer.attribute_columns(), (QStringList{QStringLiteral("PNU"), QStringLiteral("지번")}));
        EXPECT_EQ(layer.row_count(), 3);
        EXPECT_EQ(column_texts(layer, 1), lots);
    }
}

// The search runs row by row, then by column within a row, and the message counts rows from 1. A
// search down one column at a time would meet row 3 of column B first and name that instead.
TEST(ReadLayer, AStrictReadNamesTheFirstBadTextByRowAndColumn)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.text_encoding = TextEncoding::Cp949;
    setup.fields = {{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}};
    // Bad for UTF-8: row 3 in B and row 2 in C; the message names row 2, column C.
    setup.rows = {
        {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, square_wkt(0, 0, 1)},
        {{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("이")}, square_wkt(0, 0, 1)},
        {{QStringLiteral("3"), QStringLiteral("삼"), QStringLiteral("3")}, square_wkt(0, 0, 1)},
    };
    // This set is read before the second write below, which uses the same folder and base name.
    const QString shp = write_shapefile_set(dir.path(), setup);
    EXPECT_EQ(read_error(shp, QStringLiteral("utf-8")),
              QStringLiteral("2행 'C' 컬럼의 텍스트를 UTF-8로 읽을 수 없습니다."));

    // The same ordering for CP949, with bytes that are not CP949.
    setup.text_encoding = TextEncoding::Utf8;
    // Row 2 is bad in C and row 3 in both A and B, so a search by columns would report row 3 of A.
    // 0xFF cannot start a CP949 character, and 0xB0 is a lead byte that lacks its second byte.
    setup.rows[1].values[2] = RawText{"\xFF"};
    setup.rows[2].values[1] = RawText{"\xB0"};
    setup.rows[2].values[0] = RawText{"\x80"};
    const QString bad = write_shapefile_set(dir.path(), setup);
    EXPECT_EQ(read_error(bad, QStringLiteral("cp949")),
              QStringLiteral("2행 'C' 컬럼의 텍스트를 CP949로 읽을 수 없습니다."));
}

TEST(ReadLayer, AutoPassesOnTheCp949FailureWhenNothingDecodes)
{
    QTemporaryDir dir;
    ShapefileSpec setup = korean_set(TextEncoding::Cp949);
    setup.rows[2].values[1] = RawText{"7\xFF"};  // neither UTF-8 nor CP949
    const QString shp = write_shapefile_set(dir.path(), setup);

    const QString cp949_failure = QStringLiteral("3행 '지번' 컬럼의 텍스트를 CP949로 읽을 수 없습니다.");
    EXPECT_EQ(read_error(shp, QStringLiteral("cp949")), cp949_failure);
    // Auto has tried more than one encoding by now, and the failure it passes on must be the CP949
    // one, not the UTF-8 one below.
    EXPECT_EQ(read_error(shp, QStringLiteral("auto")), cp949_failure);
    // The strict UTF-8 read stops at the field names, before it gets to a row, although row 2
    // holds CP949 text as well.
    EXPECT_EQ(read_error(shp, QStringLiteral("utf-8")),
              QStringLiteral("2번째 필드 이름을 UTF-8로 읽을 수 없습니다."));  // 지번, after PNU
}

TEST(ReadLayer, AutoFallsBackToTheEncodingGdalChooses)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("NAME")}};
    // In UTF-8, 0xE9 would have to be followed by continuation bytes, but a space follows. 0xFF is
    // invalid in both encodings, so auto is left with the one named in the .cpg.
    setup.rows = {{{RawText{"caf\xE9 \xFF"}}, square_wkt(0, 0, 1)}};  // Latin-1, valid in neither
    setup.cpg = QByteArray("ISO-8859-1");
    const QString shp = write_shapefile_set(dir.path(), setup);

    const CadastralLayer layer = _read_gdf_with_encoding(shp, QStringLiteral("auto"));
    // ISO-8859-1 maps each byte to the code point of the same number: 0xE9 becomes é and 0xFF
    // becomes ÿ.
    EXPECT_EQ(layer.value_text(0, 0), QStringLiteral("café ÿ"));
    // A named encoding ignores the .cpg.
    EXPECT_EQ(read_error(shp, QStringLiteral("cp949")),
              QStringLiteral("1행 'NAME' 컬럼의 텍스트를 CP949로 읽을 수 없습니다."));
}

TEST(ReadLayer, KeepsFieldOrderAndGivesTextFormsOfEveryValueKind)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    // The names are in no sorted order and mix upper and lower case, so a reader that sorts its
    // columns would be noticed.
    setup.fields = {
        {QStringLiteral("zeta")},
        {QStringLiteral("COUNT"), FieldKind::Integer},
        {QStringLiteral("PNU"), FieldKind::Integer64},
        {QStringLiteral("AREA"), FieldKind::Real, 16, 4},
        {QStringLiteral("SURVEYED"), FieldKind::Date},
        {QStringLiteral("alpha")},
    };
    // Row 2 holds no value and no geometry. Rows 2 and 3 also give five values for six fields, and
    // the alpha left out must read as absent.
    setup.rows = {
        {{QStringLiteral("a"), qint64(-42), qint64(111101010010001LL), 10.25, QDate(2021, 3, 4), QStringLiteral("x")},
         square_wkt(0, 0, 1)},
        {{std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}}, std::nullopt},
        {{QStringLiteral("c"), qint64(0), qint64(7), 3.0, QDate(1999, 12, 31)}, square_wkt(0, 0, 1)},
    };
    const QString shp = write_shapefile_set(dir.path(), setup);
    const CadastralLayer layer = _read_gdf_with_encoding(shp, QStringLiteral("utf-8"));

    EXPECT_EQ(layer.attribute_columns(),
              (QStringList{QStringLiteral("zeta"), QStringLiteral("COUNT"), QStringLiteral("PNU"),
                           QStringLiteral("AREA"), QStringLiteral("SURVEYED"), QStringLiteral("alpha")}));
    // The geometry has a column name of its own, but it must not appear among the attributes.
    EXPECT_FALSE(layer.attribute_columns().contains(layer.geometry_column()));
    // Indexed by column first and row second, the other way round from setup.rows. Numbers come
    // without padding: 3.0 in the AREA column reads as 3, and dates take the ISO form.
    const std::vector<std::vector<QString>> want{
        {"a", "<absent>", "c"},
        {"-42", "<absent>", "0"},
        {"111101010010001", "<absent>", "7"},
        {"10.25", "<absent>", "3"},
        {"2021-03-04", "<absent>", "1999-12-31"},
        {"x", "<absent>", "<absent>"},
    };
    for (qsizetype c = 0; c < qsizetype(want.size()); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(column_texts(layer, c), want[std::size_t(c)]);
    }
}

TEST(ReadLayer, KeepsEveryRowWithItsGeometryOfAnyPolygonType)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    const QString with_hole = QStringLiteral("POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))");
    const QString two_parts =
        QStringLiteral("MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5)))");
    // Rows 2 and 4 have no usable geometry. They must still count as rows, or the geometry of row
    // 3 would move to another lot.
    setup.rows = {
        {{QStringLiteral("1")}, with_hole},
        {{QStringLiteral("2")}, std::nullopt},
        {{QStringLiteral("3")}, two_parts},
        {{QStringLiteral("4")}, QStringLiteral("POLYGON EMPTY")},
    };
    const QString shp = write_shapefile_set(dir.path(), setup);
    const CadastralLayer layer = _read_gdf_with_encoding(shp, QStringLiteral("auto"));
    // Fatal on purpose, because the checks below index rows 0 to 3.
    ASSERT_EQ(layer.row_count(), 4);

    // GDAL's own reading of the same file, for comparison.
    const auto same_as = [](const QByteArray& wkb, const QString& wkt) {
        // The factory hands over ownership through a raw pointer, so each result goes straight
        // into a unique_ptr. A failed parse leaves null, and null on either side counts as
        // different.
        OGRGeometry* raw = nullptr;
        OGRGeometryFactory::createFromWkb(wkb.constData(), nullptr, &raw, wkb.size());
        std::unique_ptr<OGRGeometry> got(raw);
        OGRGeometry* w = nullptr;
        OGRGeometryFactory::createFromWkt(wkt.toUtf8().constData(), nullptr, &w);
        std::unique_ptr<OGRGeometry> want(w);
        return got && want && got->Equals(want.get());
    };
    EXPECT_TRUE(same_as(layer.geometry_wkb(0), with_hole));
    EXPECT_TRUE(layer.geometry_wkb(1).isEmpty());
    EXPECT_TRUE(same_as(layer.geometry_wkb(2), two_parts));
    // A shape without parts: GDAL hands it over as no geometry at all.
    EXPECT_TRUE(layer.geometry_wkb(3).isEmpty());
}

TEST(ReadLayer, ADbfWithoutFieldsGivesNoAttributeColumns)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    // Two records without a single value: the row count has to come from the records, not from a
    // column.
    setup.rows = {{{}, square_wkt(0, 0, 1)}, {{}, square_wkt(2, 0, 1)}};
    const QString shp = write_shapefile_set(dir.path(), setup);
    const CadastralLayer layer = _read_gdf_with_encoding(shp, QStringLiteral("auto"));
    EXPECT_TRUE(layer.attribute_columns().isEmpty());
    EXPECT_EQ(layer.row_count(), 2);
    EXPECT_FALSE(layer.geometry_column().isEmpty());
}

TEST(ReadLayer, AnUnreadableSetFailsWithGdalsMessage)
{
    QTemporaryDir dir;
    ShapefileSpec setup = korean_set(TextEncoding::Cp949);
    const QString shp = write_shapefile_set(dir.path(), setup);
    QFile file(shp);
    // Only the .shp is overwritten, including its whole 100-byte header. The .dbf and .shx stay
    // intact, so the failure has to come from the shapes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(200, 'x'));
    file.close();

    const QString cp949 = read_error(shp, QStringLiteral("cp949"));
    // Without this check, two reads that both succeeded would return the same marker and pass the
    // comparison below.
    EXPECT_NE(cp949, QStringLiteral("<read succeeded>"));
    EXPECT_FALSE(cp949.isEmpty());
    EXPECT_EQ(read_error(shp, QStringLiteral("auto")), cp949);
}

// GDAL reads past a damaged record, leaving it without geometry; the read must not
// pass that off as a good layer.
TEST(ReadLayer, ADamagedRecordFailsTheRead)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    for (int i = 0; i < 3; ++i)
        setup.rows.push_back({{QString::number(i)}, square_wkt(200000 + i * 10, 550000, 5)});
    const QString shp = write_shapefile_set(dir.path(), setup);
    QFile file(shp);
    // ReadWrite keeps the existing bytes; WriteOnly alone would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Record 2 follows the file header (100) and record 1 (8 + 44 + 4 + 5 * 16 bytes);
    // its point count sits after its header, type, box and part count.
    const qint64 record = 100 + 8 + 44 + 4 + 5 * 16;
    // Record 2 starts at byte 100 + 8 + 44 + 4 + 80 = 236, so its point count is at 236 + 48 =
    // 284.
    ASSERT_TRUE(file.seek(record + 8 + 4 + 32 + 4));
    // Little-endian 0x007FFFFF, that is 8,388,607 points, where the record has room for 5. The
    // value stays positive as a signed 32-bit number.
    const char huge_count[4] = {'\xff', '\xff', '\x7f', '\0'};
    ASSERT_EQ(file.write(huge_count, 4), 4);
    file.close();

    const QString error = read_error(shp, QStringLiteral("auto"));
    // The wording is GDAL's, so one word is matched rather than the whole message.
    EXPECT_TRUE(error.contains(QLatin1String("Corrupted"))) << error.toStdString();
}

TEST(ReadLayer, ReportsProgressRarelyAndInOrder)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    // With 500 rows, a report for each row would go far over the limit of 101 checked below.
    for (int i = 0; i < 500; ++i)
        setup.rows.push_back({{QString::number(i)}, square_wkt(i, 0, 1)});
    const QString shp = write_shapefile_set(dir.path(), setup);
    std::vector<int> seen;
    _read_gdf_with_encoding(shp, QStringLiteral("auto"), [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    // 101 is one call for each whole percentage from 0 to 100. The order check allows repeats, and
    // the last call must be 100.
    EXPECT_LE(seen.size(), 101u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

}  // namespace
