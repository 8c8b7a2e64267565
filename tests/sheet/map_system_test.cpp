// The map's own coordinates on the sheet and in the corner table, and where each page
// of the sheet lies on the ground, for a map in Korea 2000, one on the Bessel
// ellipsoid read as Korean 1985, one in geographic WGS84, and one whose datum has no
// known shift.

#include "cadastral/map_plane.h"
#include "gpx/corner_table.h"
#include "sheet/export_corner_table.h"
#include "sheet/export_save.h"
#include "sheet/geo_pdf.h"
#include "sheet_map.h"
#include "support/bessel_prj.h"
#include "support/shapefile_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <ogr_spatialref.h>

namespace navrik {
namespace {

struct MapCase {
    const char* name;
    std::optional<int> prj_epsg;
    QByteArray prj;
    // Vertices (easting, northing) with three decimals, counter-clockwise, not closed.
    std::vector<std::pair<double, double>> ring;
    QString system;
};

const MapCase CASES[] = {
    {"Korea 2000 central belt", 5186, {},
     {{200012.347, 550003.181}, {200041.263, 550004.902}, {200039.118, 550027.634}, {200010.771, 550025.419}},
     QStringLiteral("EPSG:5186")},
    {"Bessel central belt read as Korean 1985", std::nullopt, test::BESSEL_CENTRAL_PRJ,
     {{200012.347, 550003.181}, {200041.263, 550004.902}, {200039.118, 550027.634}, {200010.771, 550025.419}},
     QStringLiteral("EPSG:5174")},
    // Half centimetres: rounded to two decimals they go the way the stored number does.
    {"Korea 2000, half centimetres", 5186, {},
     {{200012.345, 550003.185}, {200041.265, 550004.905}, {200039.115, 550027.635}, {200010.775, 550025.415}},
     QStringLiteral("EPSG:5186")},
    {"Bessel read as Korean 1985, half centimetres", std::nullopt, test::BESSEL_CENTRAL_PRJ,
     {{200012.345, 550003.185}, {200041.265, 550004.905}, {200039.115, 550027.635}, {200010.775, 550025.415}},
     QStringLiteral("EPSG:5174")},
};

ExportRequest request_of(const test::LoadedMap& map)
{
    ExportRequest r;
    r.items = map.items;
    r.selection = {0};
    r.shp_path_text = map.shp_path;
    r.corner_angle_text = QStringLiteral("12");
    return r;
}

test::LoadedMap load(const QString& folder, const std::optional<int>& epsg, const QByteArray& prj,
                     const QString& ring)
{
    test::ShapefileSpec set;
    set.fields = {{"JIBUN"}};
    set.prj_epsg = epsg;
    if (!prj.isEmpty())
        set.prj_bytes = prj;
    set.rows.push_back({{QStringLiteral("1")}, QStringLiteral("POLYGON (%1)").arg(ring)});
    return test::load_map(test::write_shapefile_set(folder, set));
}

// X and Y are the map's own vertices to the decimals written, also where the way to
// WGS84 is a seven-parameter shift whose inverse PROJ only approximates.
TEST(MapSystem, CornerXAndYAreTheMapsOwnVertices)
{
    for (const MapCase& c : CASES) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const test::LoadedMap map = load(dir.path(), c.prj_epsg, c.prj, test::ring_wkt(c.ring));
        const MapPlane plane(map.layer, map.items);
        ASSERT_TRUE(plane.system().endsWith(c.system)) << plane.system().toStdString();

        // The corner table (three decimals) and the sheet (two).
        const std::vector<ExportParcel> parcels = gather_request(request_of(map), &plane);
        ASSERT_EQ(parcels.size(), 1u);
        const CornerTable table = corner_table(parcels, plane.system());
        const QString csv = QString::fromUtf8(corner_table_csv(table));
        const SheetPlan plan = plan_sheet(request_of(map), plane, LegalDongTable(), QDate(2026, 1, 2));
        ASSERT_EQ(plan.pages.size(), 1u);
        const std::vector<SheetCornerRow>& rows = plan.pages[0].table.rows;
        ASSERT_EQ(rows.size(), c.ring.size());
        for (const auto& [east, north] : c.ring) {
            const QString north3 = QString::number(north, 'f', 3), east3 = QString::number(east, 'f', 3);
            EXPECT_TRUE(csv.contains(north3 + u',' + east3)) << north3.toStdString() << ' ' << east3.toStdString();
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const SheetCornerRow& r) {
                return r.cells[int(SheetColumn::North)] == QString::number(north, 'f', 2) &&
                       r.cells[int(SheetColumn::East)] == QString::number(east, 'f', 2);
            });
            EXPECT_NE(row, rows.end()) << north << ' ' << east;
        }
    }
}

// Each page's corners, taken from the map's own datum back to WGS84, are the corners of
// the view its map is drawn in; the system is named by code and WKT, a Bessel one with
// its shift to WGS84.
TEST(MapSystem, PagesLieWhereTheirMapsAreDrawn)
{
    for (const MapCase& c : CASES) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const test::LoadedMap map = load(dir.path(), c.prj_epsg, c.prj, test::ring_wkt(c.ring));
        const MapPlane plane(map.layer, map.items);
        const SheetPlan plan = plan_sheet(request_of(map), plane, LegalDongTable(), QDate(2026, 1, 2));
        ASSERT_EQ(plan.geo.pages.size(), 1u);
        EXPECT_TRUE(plan.geo.without.empty());
        const GeoPdfPage& geo = plan.geo.pages[0];
        EXPECT_EQ(geo.page, 0u);
        EXPECT_TRUE(geo.system.projected);
        EXPECT_EQ(QStringLiteral("EPSG:%1").arg(geo.system.epsg.value_or(0)), c.system);
        // Points of the page, from its top left corner.
        const QRectF frame_mm = plan.pages[0].map;
        EXPECT_NEAR(geo.frame.left(), frame_mm.left() * 72 / 25.4, 1e-9);
        EXPECT_NEAR(geo.frame.bottom(), frame_mm.bottom() * 72 / 25.4, 1e-9);

        OGRSpatialReference own;
        ASSERT_EQ(own.importFromWkt(geo.system.wkt.toUtf8().constData()), OGRERR_NONE);
        double towgs84[7];
        EXPECT_EQ(own.GetTOWGS84(towgs84, 7) == OGRERR_NONE, c.system == QStringLiteral("EPSG:5174"));
        // From the WKT's own geographic system (its TOWGS84 the only shift known) to WGS84.
        std::unique_ptr<OGRSpatialReference> geographic(own.CloneGeogCS());
        geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRCoordinateTransformation> ct(
            OGRCreateCoordinateTransformation(geographic.get(), &wgs84));
        ASSERT_TRUE(ct);
        const ViewTransform view = sheet_view(plan.pages[0], plan.parcels[0]);
        const QSizeF size = view.viewport();
        const QPointF corners[4] = {{0, 0}, {size.width(), 0}, {size.width(), size.height()}, {0, size.height()}};
        for (int k = 0; k < 4; ++k) {
            double lon = geo.corners[std::size_t(k)].lon, lat = geo.corners[std::size_t(k)].lat;
            ASSERT_TRUE(ct->Transform(1, &lon, &lat));
            const XY want = view.to_lon_lat(corners[k]);
            // A centimetre, where the datums differ by a metre (Korean 1985 is ~300 m off).
            EXPECT_NEAR(lon, want.x, 1.2e-7) << k;
            EXPECT_NEAR(lat, want.y, 1e-7) << k;
        }
    }
}

// A .prj of Korean 1985's central belt with a datum shift of its own is read with that
// shift and named EPSG:5174 in the status line; its pages carry the WKT with the shift
// and no code, since a reader takes a code before the WKT, and EPSG's own shift for
// Korean 1985 lands metres away.
TEST(MapSystem, AProjectionWithItsOwnDatumShiftIsNotNamedByTheCode)
{
    QTemporaryDir dir;
    const test::LoadedMap map = load(dir.path(), std::nullopt, test::KOREAN_1985_CENTRAL_TOWGS84_PRJ,
                                     test::ring_wkt({{200010, 550000}, {200040, 550000}, {200040, 550030}}));
    const MapPlane plane(map.layer, map.items);
    ASSERT_TRUE(plane.system().endsWith(QStringLiteral("EPSG:5174"))) << plane.system().toStdString();
    const MapSystemDescription system = plane.description();
    EXPECT_FALSE(system.epsg.has_value()) << plane.system().toStdString();
    OGRSpatialReference read;
    ASSERT_EQ(read.importFromWkt(system.wkt.toUtf8().constData()), OGRERR_NONE);
    double towgs84[7];
    ASSERT_EQ(read.GetTOWGS84(towgs84, 7), OGRERR_NONE);
    EXPECT_DOUBLE_EQ(towgs84[0], -146.43);

    // The same projection without a shift of its own keeps its code.
    QTemporaryDir plain;
    const test::LoadedMap coded = load(plain.path(), 5174, {},
                                       test::ring_wkt({{200010, 550000}, {200040, 550000}, {200040, 550030}}));
    EXPECT_EQ(MapPlane(coded.layer, coded.items).description().epsg, 5174);
}

// A long corner table's continuation page has no map and no georeferencing; a geographic
// map's pages are georeferenced in degrees on its own datum.
TEST(MapSystem, GeographicMapAndContinuationPage)
{
    QTemporaryDir dir;
    std::vector<std::pair<double, double>> circle;
    for (int i = 0; i < 60; ++i)
        circle.emplace_back(127.3 + 0.0004 * std::cos(i * M_PI / 30), 37.6 + 0.0003 * std::sin(i * M_PI / 30));
    const test::LoadedMap map = load(dir.path(), 4326, {}, test::ring_wkt(circle));
    const MapPlane plane(map.layer, map.items);
    const SheetPlan plan = plan_sheet(request_of(map), plane, LegalDongTable(), QDate(2026, 1, 2));
    ASSERT_GE(plan.pages.size(), 2u);
    ASSERT_EQ(plan.geo.pages.size(), 1u);
    EXPECT_TRUE(plan.geo.without.empty());
    const GeoPdfPage& geo = plan.geo.pages[0];
    EXPECT_FALSE(geo.system.projected);
    EXPECT_EQ(geo.system.epsg, 4326);
    const ViewTransform view = sheet_view(plan.pages[0], plan.parcels[0]);
    const XY top_left = view.to_lon_lat(QPointF(0, 0));
    EXPECT_NEAR(geo.corners[0].lon, top_left.x, 1e-9);
    EXPECT_NEAR(geo.corners[0].lat, top_left.y, 1e-9);
}

// Corners placed by changing the ellipsoid alone would be hundreds of metres off: such a
// map's pages carry no georeferencing, and the completion box says which and why.
TEST(MapSystem, NoGeoreferencingWithoutAKnownDatumShift)
{
    QTemporaryDir dir;
    const test::LoadedMap map = load(dir.path(), std::nullopt, test::BESSEL_UNKNOWN_PRJ,
                                     test::ring_wkt({{200010, 550000}, {200040, 550000}, {200040, 550030}}));
    const MapPlane plane(map.layer, map.items);
    ASSERT_TRUE(plane.datum_unconfirmed());
    const SheetPlan plan = plan_sheet(request_of(map), plane, LegalDongTable(), QDate(2026, 1, 2));
    EXPECT_TRUE(plan.geo.pages.empty());
    EXPECT_EQ(plan.geo.without, (std::vector<std::size_t>{0}));
    const Outcome outcome = sheet_saved(plan, dir.filePath("s.pdf"));
    ASSERT_TRUE(outcome.box);
    EXPECT_TRUE(outcome.box->text.endsWith(
        QStringLiteral("\n\n지도 위치 정보(지오PDF)가 없는 쪽: 1\n"
                       "지적도의 측지계에서 WGS84로 가는 알려진 변환이 없어 위치를 넣지 않았습니다.")))
        << outcome.box->text.toStdString();
}

}  // namespace
}  // namespace navrik
