/*
 * Builds parcel records from small shapefiles written to a temporary folder and checks their
 * names, search keys, order and WGS84 geometry. A test writes a map, loads it with its coordinate
 * system settled, copies the source vertices, and only then builds, because the build overwrites
 * those vertices. The copies go through gdaltransform, and its results are the reference for the
 * built geometries. Other cases cover rows that give no record, failed builds and their messages,
 * repeated builds on one layer, and maps large enough to be split between threads.
 */
#include "cadastral/cadastral_load.h"
#include "common/error.h"
#include "reference_points.h"
#include "support/shapefile_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace navrik;
using namespace navrik::test;

namespace {

// In latitude this is about a tenth of a millimetre on the ground, enough for rounding but not for
// a different transformation.
constexpr double kDegreeTolerance = 1e-9;

// The coordinate system has to be settled between reading and building: once a build has converted
// the geometries, _restore_crs throws.
CadastralLayer load(const QString& shp, const QString& epsg_key)
{
    CadastralLayer layer = _read_gdf_with_encoding(shp, QStringLiteral("auto"));
    _restore_crs(layer, epsg_key);
    return layer;
}

// Gives the message of a failed build. A build that succeeds returns a marker text instead, so a
// comparison with an expected message fails and shows why. Exceptions of types other than Error
// pass through and fail the test.
QString build_error(const CadastralLayer& layer, const QString& field)
{
    try {
        _build_items_from_gdf(layer, field);
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<build succeeded>");
}

// The source vertices of the given rows, row by row; taken before a build, which
// converts the layer's geometries in place.
std::vector<std::vector<XY>> source_points(const CadastralLayer& layer, const std::vector<qsizetype>& rows)
{
    std::vector<std::vector<XY>> out;
    // The result follows the order of the rows asked for. When they are the rows a build keeps,
    // entry i belongs to item i, which the comparison below relies on.
    for (qsizetype row : rows)
        out.push_back(points_of_wkb(layer.geometry_wkb(row)));
    return out;
}

// Every item's WGS84 vertices against gdaltransform's for its row's source vertices.
void expect_transformed_like_gdaltransform(const std::vector<std::vector<XY>>& source,
                                           const FeatureItems& items, int epsg)
{
    ASSERT_EQ(items.size(), source.size());
    std::vector<XY> all;
    for (const auto& pts : source)
        all.insert(all.end(), pts.begin(), pts.end());
    // All vertices go to the reference in one call, flattened in item order, rather than one call
    // per item. The counter k then walks this flat list across items.
    const std::vector<XY> want = gdaltransform_to_wgs84(epsg, all);
    ASSERT_EQ(want.size(), all.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::vector<XY> got = points_of_wkb(items[i].geom_wgs84);
        // Keeps k in step with the items: one vertex too few or too many would shift every later
        // comparison and blame the wrong items.
        ASSERT_EQ(got.size(), source[i].size()) << "item " << i;
        for (const XY& p : got) {
            EXPECT_NEAR(p.first, want[k].first, kDegreeTolerance) << "item " << i;
            EXPECT_NEAR(p.second, want[k].second, kDegreeTolerance) << "item " << i;
            ++k;
        }
    }
}

// A continuous-cadastre map in EPSG:5186 with CP949 texts and no .cpg.
ShapefileSpec cp949_map()
{
    ShapefileSpec setup;
    setup.text_encoding = TextEncoding::Cp949;
    setup.prj_epsg = 5186;
    setup.fields = {{QStringLiteral("PNU"), FieldKind::Integer64}, {QStringLiteral("지번")}};
    // The three shapes differ on purpose: a plain square, a polygon with a hole, and a
    // multipolygon of two parts. A conversion that missed inner rings or later parts would pass on
    // the square alone.
    setup.rows = {
        {{qint64(4113510300100010000), QStringLiteral("1-1대")}, square_wkt(201234.5, 541234.25, 12.5)},
        {{qint64(4113510300100020000), QStringLiteral("산12-3임")},
         QStringLiteral("POLYGON ((202000 542000,202000 542040,202040 542040,202040 542000,202000 542000),"
                        "(202010 542010,202020 542010,202020 542020,202010 542010))")},
        {{qint64(4113510300100030000), QStringLiteral("7 - 2")},
         QStringLiteral("MULTIPOLYGON (((203000 543000,203000 543010,203010 543010,203000 543000)),"
                        "((203100 543100,203100 543110,203110 543110,203110 543100,203100 543100)))")},
    };
    return setup;
}

TEST(BuildItems, WgsCoordinatesEqualProjsOwnForAKoreanMap)
{
    QTemporaryDir dir;
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), cp949_map()), QStringLiteral("AUTO"));
    ASSERT_EQ(layer.crs_text(), QStringLiteral("EPSG:5186"));
    const auto source = source_points(layer, {0, 1, 2});
    const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("지번"));

    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name_raw, QStringLiteral("1-1대"));
    // The key loses hyphens and spaces but keeps Hangul, while the raw name stays as stored.
    EXPECT_EQ(items[0].name_norm, QStringLiteral("11대"));
    EXPECT_EQ(items[1].name_raw, QStringLiteral("산12-3임"));
    EXPECT_EQ(items[1].name_norm, QStringLiteral("산123임"));
    EXPECT_EQ(items[2].name_raw, QStringLiteral("7 - 2"));
    EXPECT_EQ(items[2].name_norm, QStringLiteral("72"));
    expect_transformed_like_gdaltransform(source, items, 5186);

    // The WKB is 2D little-endian ISO: byte order 1, then the plain type code.
    for (const FeatureItem& item : items) {
        // Five bytes are the byte order mark and the four-byte type code, so the check also covers
        // the reads of byte 1 below.
        ASSERT_GE(item.geom_wgs84.size(), 5);
        EXPECT_EQ(item.geom_wgs84[0], 1);
    }
    // Byte 1 is the low byte of the type code. A polygon with Z in ISO form has code 1003 and
    // would show 235 here instead of 3.
    EXPECT_EQ(items[1].geom_wgs84[1], 3);  // Polygon
    EXPECT_EQ(items[2].geom_wgs84[1], 6);  // MultiPolygon
}

TEST(BuildItems, AnAssignedCodeTakesTheNumbersAsTheyAre)
{
    QTemporaryDir dir;
    // The .prj says 5186, the user says 5179: no transformation from 5186.
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), cp949_map()), QStringLiteral("5179"));
    EXPECT_EQ(layer.crs_text(), QStringLiteral("EPSG:5179"));
    const auto source = source_points(layer, {0, 1, 2});
    const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("지번"));
    expect_transformed_like_gdaltransform(source, items, 5179);
}

TEST(BuildItems, NumericNameColumnsGiveDigits)
{
    QTemporaryDir dir;
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), cp949_map()), QStringLiteral("AUTO"));
    const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("PNU"));
    ASSERT_EQ(items.size(), 3u);
    // Near this value doubles lie 512 apart, so a number passed through a double would come back
    // with wrong last digits. The integer must be turned into text directly.
    EXPECT_EQ(items[0].name_raw, QStringLiteral("4113510300100010000"));
    EXPECT_EQ(items[0].name_norm, items[0].name_raw);
}

TEST(BuildItems, RowsWithoutUsableNameOrGeometryGiveNoRecord)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    const QString sq = square_wkt(200000, 550000, 5);
    setup.rows = {
        {{QStringLiteral("1")}, sq},
        {{std::monostate{}}, sq},                            // absent lot number
        {{QStringLiteral(" \u3000\t\u00A0")}, sq},           // blank once trimmed
        {{QStringLiteral("2")}, std::nullopt},               // no geometry
        {{QStringLiteral("3")}, QStringLiteral("POLYGON EMPTY")},
        {{QStringLiteral("\u00A0 12-3 \u2003")}, sq},        // trimmed with the whole set
        {{QStringLiteral("12-3")}, square_wkt(200010, 550000, 5)},  // same lot number again
        {{QStringLiteral("12-3")}, square_wkt(200020, 550000, 5)},
        {{QStringLiteral("-")}, sq},                         // a key that is empty
        {{QStringLiteral("\u200B")}, sq},                    // U+200B is not whitespace
    };
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), setup), QStringLiteral("AUTO"));
    // Of the ten rows, 1 and 2 have no usable name and 3 and 4 no usable geometry, which leaves
    // these six. Row 8 stays although its key is empty, because the raw name decides, not the key.
    const auto source = source_points(layer, {0, 5, 6, 7, 8, 9});
    const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("JIBUN"));

    std::vector<QString> names, keys;
    for (const FeatureItem& item : items) {
        names.push_back(item.name_raw);
        keys.push_back(item.name_norm);
    }
    // Equal lot numbers are neither merged nor dropped. Their squares lie at different places, so
    // the coordinate check below also proves that the three records of "12-3" keep row order.
    EXPECT_EQ(names, (std::vector<QString>{"1", "12-3", "12-3", "12-3", "-", QStringLiteral("\u200B")}));
    EXPECT_EQ(keys, (std::vector<QString>{"1", "123", "123", "123", "", QStringLiteral("\u200B")}));
    expect_transformed_like_gdaltransform(source, items, 5186);
}

TEST(BuildItems, ABlankMapGivesNoRecordsAndNoFailure)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    setup.rows = {{{QStringLiteral("  ")}, square_wkt(200000, 550000, 5)}, {{std::monostate{}}, std::nullopt}};
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), setup), QStringLiteral("AUTO"));
    // A valid column with nothing usable in it is an empty result, not an error; the first row
    // fails on its blank name although it has a geometry.
    EXPECT_TRUE(_build_items_from_gdf(layer, QStringLiteral("JIBUN")).empty());
}

TEST(BuildItems, TheNameColumnMustBeAColumnOfTheLayer)
{
    QTemporaryDir dir;
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), cp949_map()), QStringLiteral("AUTO"));
    // The lower-case "pnu" shows that names are matched by case, and "geometry" that the shapes do
    // not count as a column.
    for (const char16_t* field : {u"", u" \t", u"NAME", u"pnu", u"geometry"}) {
        SCOPED_TRACE(QString::fromUtf16(field).toStdString());
        EXPECT_EQ(build_error(layer, QString::fromUtf16(field)), QStringLiteral("Name 컬럼이 유효하지 않습니다."));
    }
    // Blanks around the name are trimmed, the ideographic space included. The same layer still
    // builds in full after five rejected names, so a rejected call does not use it up.
    EXPECT_EQ(_build_items_from_gdf(layer, QStringLiteral(" PNU\u3000")).size(), 3u);
}

TEST(BuildItems, CoordinatesOutsideTheProjectionFailTheWholeBuild)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    // The first square lies on the central meridian of UTM zone 52N and converts; the second is
    // far beyond anything the projection can invert. One such row is enough to lose the good one
    // too.
    setup.rows = {
        {{QStringLiteral("1")}, square_wkt(500000, 4000000, 10)},
        {{QStringLiteral("2")}, square_wkt(1e20, 4000000, 10)},
    };
    setup.prj_epsg = 32652;
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), setup), QStringLiteral("AUTO"));
    const QString error = build_error(layer, QStringLiteral("JIBUN"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("WGS84 변환 실패: "))) << error.toStdString();
    // Some detail must follow the prefix, but its wording is left open here.
    EXPECT_GT(error.size(), QStringLiteral("WGS84 변환 실패: ").size());
    // Nothing of the failed build is kept: a second build fails alike.
    EXPECT_EQ(build_error(layer, QStringLiteral("JIBUN")), error);
}

// In a big map the points of one transformation call are shared between two
// threads; a failure in either share names its row.
TEST(BuildItems, AFailingPointInABigMapNamesItsRow)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.prj_epsg = 32652;
    setup.fields = {{QStringLiteral("JIBUN")}};
    for (int i = 0; i < 21000; ++i)
        setup.rows.push_back({{QString::number(i)}, square_wkt(500000 + (i % 100) * 20.0, 4000000 + (i / 100) * 20.0, 10)});
    // The indices count from 0 and the message from 1, so these two passes expect rows 2048 and 4.
    for (const int bad : {2047, 3}) {
        SCOPED_TRACE(bad);
        // Each pass breaks its own copy, so the bad row of the first does not linger in the
        // second. The separate base name keeps the two file sets apart in the shared folder.
        ShapefileSpec broken = setup;
        broken.base_name = QStringLiteral("broken%1").arg(bad);
        broken.rows[std::size_t(bad)].wkt = square_wkt(1e20, 4000000, 10);
        const CadastralLayer layer = load(write_shapefile_set(dir.path(), broken), QStringLiteral("AUTO"));
        EXPECT_EQ(build_error(layer, QStringLiteral("JIBUN")),
                  QStringLiteral("WGS84 변환 실패: %1행의 좌표를 변환할 수 없습니다.").arg(bad + 1));
    }
}

// A layer converts its geometries once, at the first build, and shares them with
// the parcels. Later builds (another name column) must give exactly what a fresh
// layer gives, also for rows the first build skipped, and the first parcels must
// stay whole when the layer is gone.
TEST(BuildItems, ASecondBuildEqualsAFreshOneAndParcelsOutliveTheLayer)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("A")}, {QStringLiteral("B")}};
    // The gaps in A and B overlap only in part. Row 3 has a B but no A, row 4 an A but no B, and
    // row 12 neither. The build by A thus skips ten rows that the build by B needs.
    for (int i = 0; i < 40; ++i) {
        const FieldValue a = i % 3 == 0 ? FieldValue{} : FieldValue{QStringLiteral("a%1").arg(i)};
        const FieldValue b = i % 4 == 0 ? FieldValue{} : FieldValue{QStringLiteral("b%1").arg(i)};
        setup.rows.push_back({{a, b}, square_wkt(200000 + i * 7.5, 550000 - i * 3.25, 5)});
    }
    const QString shp = write_shapefile_set(dir.path(), setup);
    // Reads the file again on each call, so its result always comes from the first build of a new
    // layer.
    const auto fresh = [&](const QString& field) {
        return _build_items_from_gdf(load(shp, QStringLiteral("AUTO")), field);
    };

    // Declared outside the block so that it outlives the layer; the comparison after the block
    // reads its geometries when the layer is already destroyed.
    FeatureItems first_a;
    {
        CadastralLayer layer = load(shp, QStringLiteral("AUTO"));
        first_a = _build_items_from_gdf(layer, QStringLiteral("A"));
        // B comes first because it needs rows that the build by A left out. A then repeats a
        // finished build, where converting the coordinates a second time would show. Geometries
        // are compared byte for byte, without a tolerance.
        for (const char* field : {"B", "A"}) {
            SCOPED_TRACE(field);
            const FeatureItems again = _build_items_from_gdf(layer, QLatin1String(field));
            const FeatureItems want = fresh(QLatin1String(field));
            ASSERT_EQ(again.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(again[i].name_raw, want[i].name_raw);
                EXPECT_EQ(again[i].geom_wgs84, want[i].geom_wgs84);
            }
        }
        // After a build the layer holds WGS84 coordinates, so giving it another source code would
        // misread them. The call must throw instead of relabelling.
        EXPECT_THROW(_restore_crs(layer, QStringLiteral("5179")), std::logic_error);
    }
    const FeatureItems want_a = fresh(QStringLiteral("A"));
    ASSERT_EQ(first_a.size(), want_a.size());
    for (std::size_t i = 0; i < want_a.size(); ++i)
        EXPECT_EQ(first_a[i].geom_wgs84, want_a[i].geom_wgs84);
}

// Big enough for the build to share the work between two threads: the records must
// still come in row order, each with its own row's geometry.
TEST(BuildItems, ALargeMapKeepsRowOrder)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    const int rows = 24000;
    std::vector<qsizetype> kept;
    for (int i = 0; i < rows; ++i) {
        // Drops rows 5, 1002, 1999 and so on, 25 in all. From item 5 onwards the item index no
        // longer equals the row index, so a build that mixed up the two would fail here.
        const bool skip = i % 997 == 5;
        setup.rows.push_back({{skip ? FieldValue{} : FieldValue{QString::number(i)}},
                             square_wkt(150000 + (i % 200) * 30.0, 450000 + (i / 200) * 30.0, 20)});
        if (!skip)
            kept.push_back(i);
    }
    const CadastralLayer layer = load(write_shapefile_set(dir.path(), setup), QStringLiteral("AUTO"));
    const auto source = source_points(layer, kept);
    std::vector<int> progress;
    const FeatureItems items =
        _build_items_from_gdf(layer, QStringLiteral("JIBUN"), [&](int p) { progress.push_back(p); });

    ASSERT_EQ(items.size(), kept.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(items[i].name_raw, QString::number(kept[i])) << i;
    // Neighbouring squares start 30 m apart, far more than the tolerance, so a geometry attached
    // to the wrong row cannot pass.
    expect_transformed_like_gdaltransform(source, items, 5186);

    // The last value is read below, which needs a non-empty list. At most 101 calls fit one per
    // percent from 0 to 100, so reporting every row would fail; values may repeat but not fall,
    // and the last must be 100.
    ASSERT_FALSE(progress.empty());
    EXPECT_LE(progress.size(), 101u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);

    // Again, from the converted geometries.
    const FeatureItems again = _build_items_from_gdf(layer, QStringLiteral(" JIBUN"));
    // The leading blank in the name is trimmed, so this is the same column. Byte equality shows
    // that a repeated large build neither converts again nor changes the order.
    ASSERT_EQ(again.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(again[i].name_raw, items[i].name_raw) << i;
        ASSERT_EQ(again[i].geom_wgs84, items[i].geom_wgs84) << i;
    }
}

}  // namespace
