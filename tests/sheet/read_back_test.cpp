// The other formats read back by other programs agree with the GPX files point for
// point: the Google Earth document through GDAL's KML and LIBKML drivers and through
// GPSBabel, the corner table through GDAL's CSV driver, its plane coordinates against
// the map's own vertices.

#include "cadastral/map_plane.h"
#include "gpx/gpx_writers.h"
#include "sheet/export_save.h"
#include "sheet_map.h"
#include "support/gpx_check.h"
#include "support/kml_check.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>

namespace navrik {
namespace {

// In degrees: 1e-9 of latitude is about a tenth of a millimetre on the ground.
constexpr double kDegreeTolerance = 1e-9;
const Positions SELECTION = {3, 0, 1, 2};  // not in map order

// Members are initialised in the order declared, so dir must stay ahead of map, which is loaded
// from a folder inside it. The folder goes when the fixture is destroyed, so files in it can be
// read only while the fixture lives.
struct Fixture {
    QTemporaryDir dir;
    test::LoadedMap map;
    LegalDongTable dongs = test::sheet_legal_dongs();
    test::ReadGpx outlines, corners;

    Fixture() : map(test::load_sheet_map(dir.path(), test::mixed_parcels(200000, 550000)))
    {
        // The merged pair as the GPX save writes it, with the default options.
        _write_gpx_lines_merged(dir.filePath("pair_L.gpx"), map.items, SELECTION);
        _write_gpx_vertices_merged(dir.filePath("pair_P.gpx"), map.items, SELECTION, 12.0, true);
        outlines = test::read_gpx(dir.filePath("pair_L.gpx"));
        corners = test::read_gpx(dir.filePath("pair_P.gpx"));
    }

    // Selection, angle and the corners-only flag repeat what the constructor passed to the GPX
    // writers. Change one side alone and the two outputs may hold different corners.
    ExportRequest request() const
    {
        ExportRequest r;
        r.items = map.items;
        r.selection = SELECTION;
        r.shp_path_text = map.shp_path;
        r.corner_angle_text = QStringLiteral("12");
        r.corners_only = true;
        return r;
    }

    // The vertex file's waypoints of one parcel, in file order.
    std::vector<test::ReadWaypoint> corners_of(const QString& lot) const
    {
        // A waypoint belongs to the lot when its name is the lot, a hyphen and a positive whole
        // number. For lot "12", "12-1" is taken, but "12-3-1" leaves "3-1", which toInt turns into
        // 0, so it stays with lot "12-3".
        std::vector<test::ReadWaypoint> out;
        for (const auto& w : corners.waypoints)
            if (w.name.startsWith(lot + u'-') && w.name.mid(lot.size() + 1).toInt() > 0)
                out.push_back(w);
        return out;
    }
};

// The KML side holds (lon, lat) and the GPX side (lat, lon), hence first is compared with second.
// A size mismatch ends this helper before the loop can index past the shorter list, but the
// calling test carries on.
void expect_same_ring(const test::LonLatList& got, const std::vector<std::pair<double, double>>& want_lat_lon)
{
    ASSERT_EQ(got.size(), want_lat_lon.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want_lat_lon[i].second, kDegreeTolerance) << i;
        EXPECT_NEAR(got[i].second, want_lat_lon[i].first, kDegreeTolerance) << i;
    }
}

// The hole rings of a parcel as OGR reads its stored geometry, (lat, lon) per point.
std::vector<std::vector<std::pair<double, double>>> holes_of(const FeatureItem& item)
{
    // createFromWkb allocates the geometry and hands it over through raw; the unique_ptr below
    // then owns it.
    OGRGeometry* raw = nullptr;
    OGRGeometryFactory::createFromWkb(item.geom_wgs84.constData(), nullptr, &raw, item.geom_wgs84.size());
    const std::unique_ptr<OGRGeometry> geometry(raw);
    std::vector<std::vector<std::pair<double, double>>> holes;
    const auto add = [&holes](const OGRPolygon& polygon) {
        for (int h = 0; h < polygon.getNumInteriorRings(); ++h) {
            auto& ring = holes.emplace_back();
            const OGRLinearRing* r = polygon.getInteriorRing(h);
            for (int i = 0; i < r->getNumPoints(); ++i)
                ring.emplace_back(r->getY(i), r->getX(i));
        }
    };
    // wkbFlatten drops the Z and M flags, so a polygon with heights takes this branch too.
    // Whatever is not a polygon is taken for a multipolygon. Holes come out part by part, in ring
    // order, which is the order the KML comparison counts them in.
    if (wkbFlatten(geometry->getGeometryType()) == wkbPolygon)
        add(*geometry->toPolygon());
    else
        for (const OGRPolygon* part : *geometry->toMultiPolygon())
            add(*part);
    return holes;
}

// The parameters are the file suffix, which goes into the output path, and the name of the GDAL
// driver that reads the file back.
class KmlReadBack : public testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(KmlReadBack, SameShapesHolesAndCornersAsTheGpxFiles)
{
    const auto [suffix, driver] = GetParam();
    // Which drivers exist depends on how GDAL was built, so a missing one skips the case instead
    // of failing it.
    if (!test::has_gdal_driver(driver))
        GTEST_SKIP() << "this GDAL has no " << driver << " driver";
    Fixture f;
    const QString path = f.dir.filePath(QStringLiteral("out") + QLatin1String(suffix));
    const Outcome outcome = save_kml(f.request(), f.dongs, path);
    ASSERT_TRUE(outcome.box);
    ASSERT_EQ(outcome.box->kind, BoxKind::Information) << outcome.box->text.toStdString();

    const std::vector<test::ReadKmlLayer> layers = test::read_kml(path, driver);
    // One layer is expected per selected parcel, in selection order. SELECTION differs from the
    // map's order, so a document written in map order fails the name checks below.
    ASSERT_EQ(layers.size(), SELECTION.size());
    for (std::size_t i = 0; i < SELECTION.size(); ++i) {
        const FeatureItem item = f.map.items[SELECTION[i]];
        SCOPED_TRACE(item.name_raw.toStdString());
        const test::ReadKmlLayer& layer = layers[i];
        EXPECT_EQ(layer.name, item.name_raw);
        ASSERT_FALSE(layer.features.empty());

        // The shape: every exterior ring is a segment of the parcel's track, in order,
        // and the holes are those of the map.
        const test::ReadKmlFeature& shape = layer.features.front();
        EXPECT_EQ(shape.name, item.name_raw);
        // The track is looked up by lot name, so this test does not depend on the order of tracks
        // in the outline file.
        const auto track = std::find_if(f.outlines.tracks.begin(), f.outlines.tracks.end(),
                                        [&](const test::ReadTrack& t) { return t.name == item.name_raw; });
        ASSERT_NE(track, f.outlines.tracks.end());
        ASSERT_EQ(shape.polygons.size(), track->segments.size());
        const auto holes = holes_of(item);
        // Runs on across the polygons of a parcel, because holes_of returns one flat list. With
        // two parts of one hole each, the first part is compared with holes[0] and the second with
        // holes[1]. The check after the loop catches holes that the document left out.
        std::size_t hole = 0;
        for (std::size_t p = 0; p < shape.polygons.size(); ++p) {
            // Ring 0 of a polygon is its exterior; rings from 1 on are holes.
            expect_same_ring(shape.polygons[p].front(), track->segments[p]);
            for (std::size_t r = 1; r < shape.polygons[p].size(); ++r, ++hole) {
                ASSERT_LT(hole, holes.size());
                expect_same_ring(shape.polygons[p][r], holes[hole]);
            }
        }
        EXPECT_EQ(hole, holes.size());
        EXPECT_TRUE(shape.description.contains(QStringLiteral("경기도 가평군 가평읍 읍내리"))) << shape.description.toStdString();
        EXPECT_TRUE(shape.description.contains(QStringLiteral("면적 "))) << shape.description.toStdString();

        // The corners: the vertex file's waypoints of the parcel, names and places.
        const auto want = f.corners_of(item.name_raw);
        ASSERT_FALSE(want.empty());
        // Feature 0 is the shape, so corner k sits at index k + 1 and there is one feature more
        // than there are corners.
        ASSERT_EQ(layer.features.size(), want.size() + 1);
        for (std::size_t k = 0; k < want.size(); ++k) {
            const test::ReadKmlFeature& corner = layer.features[k + 1];
            EXPECT_EQ(corner.name, want[k].name);
            ASSERT_EQ(corner.points.size(), 1u);
            EXPECT_NEAR(corner.points[0].first, want[k].lon, kDegreeTolerance);
            EXPECT_NEAR(corner.points[0].second, want[k].lat, kDegreeTolerance);
        }
    }
    // Every corner of the vertex file is in the document.
    std::size_t kml_corners = 0;
    // The shape is subtracted from each layer's count. This total also catches waypoints that
    // corners_of assigned to none of the parcels, which the checks per parcel cannot see.
    for (const auto& layer : layers)
        kml_corners += layer.features.size() - 1;
    EXPECT_EQ(kml_corners, f.corners.waypoints.size());
}

// Two suffixes times two drivers give four cases.
INSTANTIATE_TEST_SUITE_P(Drivers, KmlReadBack,
                         testing::Combine(testing::Values(".kml", ".kmz"), testing::Values("KML", "LIBKML")));

TEST(GpsBabelReadBack, CornersOfTheKmlAreTheVertexFilesWaypoints)
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed here (scripts/setup.sh installs it)";
    Fixture f;
    const QString kml = f.dir.filePath("out.kml");
    ASSERT_EQ(save_kml(f.request(), f.dongs, kml).box->kind, BoxKind::Information);
    QProcess babel;
    // With the channels merged, readAll in the exit code check also shows what gpsbabel wrote to
    // standard error.
    babel.setProcessChannelMode(QProcess::MergedChannels);
    babel.start(gpsbabel, {"-i", "kml", "-f", kml, "-o", "gpx", "-F", f.dir.filePath("babel.gpx")});
    // The limit is in milliseconds. The call also returns false if the program could not be
    // started.
    ASSERT_TRUE(babel.waitForFinished(60000));
    ASSERT_EQ(babel.exitCode(), 0) << babel.readAll().toStdString();
    const test::ReadGpx back = test::read_gpx(f.dir.filePath("babel.gpx"));
    ASSERT_EQ(back.waypoints.size(), f.corners.waypoints.size());
    // Points are paired by index, so the order of the corners must survive the conversion as well
    // as their names and places.
    for (std::size_t i = 0; i < back.waypoints.size(); ++i) {
        EXPECT_EQ(back.waypoints[i].name, f.corners.waypoints[i].name);
        EXPECT_NEAR(back.waypoints[i].lat, f.corners.waypoints[i].lat, kDegreeTolerance);
        EXPECT_NEAR(back.waypoints[i].lon, f.corners.waypoints[i].lon, kDegreeTolerance);
    }
}

// The map's own vertices of each row, read from the .shp by OGR without any
// transformation: (easting, northing).
std::vector<std::vector<std::pair<double, double>>> source_vertices(const QString& shp)
{
    // The outer index of the result is the row in the .shp. The corner table test indexes it with
    // parcel positions, so map.items must keep the file's row order.
    const GDALDatasetUniquePtr ds(GDALDataset::Open(shp.toUtf8().constData(), GDAL_OF_VECTOR));
    std::vector<std::vector<std::pair<double, double>>> out;
    for (const auto& feature : *ds->GetLayer(0)) {
        auto& points = out.emplace_back();
        // forceToMultiPolygon takes ownership of what it is given, so it gets a clone and the
        // feature keeps its own geometry. A single polygon comes back wrapped, and one loop then
        // serves both kinds.
        const std::unique_ptr<OGRGeometry> multi(
            OGRGeometryFactory::forceToMultiPolygon(feature->GetGeometryRef()->clone()));
        for (const OGRPolygon* polygon : *multi->toMultiPolygon())
            for (const OGRLinearRing* ring : *polygon)
                for (int i = 0; i < ring->getNumPoints(); ++i)
                    points.emplace_back(ring->getX(i), ring->getY(i));
    }
    return out;
}

TEST(CornerTableReadBack, RowsAreTheVertexFilesWaypointsOnTheMapsOwnVertices)
{
    Fixture f;
    const QString path = f.dir.filePath("table.csv");
    const MapPlane plane(f.map.layer, f.map.items);
    const Outcome outcome = save_corner_csv(f.request(), plane, path);
    ASSERT_TRUE(outcome.box);
    ASSERT_EQ(outcome.box->kind, BoxKind::Information) << outcome.box->text.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark takes three bytes, which mid(3) skips before the header is
    // compared.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));  // CRLF throughout; no text here holds a line break
    EXPECT_TRUE(bytes.mid(3).startsWith(QStringLiteral("지번,점이름,위도,경도,X,Y,좌표계\r\n").toUtf8()));

    GDALAllRegister();
    // The list, ended by a null pointer, restricts opening to the CSV driver.
    const char* const drivers[] = {"CSV", nullptr};
    const GDALDatasetUniquePtr csv(
        GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    ASSERT_TRUE(csv);
    const auto vertices = source_vertices(f.map.shp_path);
    std::size_t row = 0;
    for (const auto& feature : *csv->GetLayer(0)) {
        // Guards the index before row moves on; the count after the loop catches a table that is
        // too short.
        ASSERT_LT(row, f.corners.waypoints.size());
        const test::ReadWaypoint& want = f.corners.waypoints[row++];
        const auto text = [&](const char* field) { return QString::fromUtf8(feature->GetFieldAsString(field)); };
        const QString lot = text("지번");
        SCOPED_TRACE(want.name.toStdString());
        EXPECT_EQ(text("점이름"), want.name);
        EXPECT_TRUE(want.name.startsWith(lot + u'-'));
        EXPECT_NEAR(text("위도").toDouble(), want.lat, kDegreeTolerance);
        EXPECT_NEAR(text("경도").toDouble(), want.lon, kDegreeTolerance);
        EXPECT_EQ(text("좌표계"), QStringLiteral("EPSG:5186"));
        // X north, Y east: a vertex of this very parcel in the map's own system.
        const auto position = std::find_if(SELECTION.begin(), SELECTION.end(),
                                           [&](qsizetype p) { return f.map.items.name_raw(p) == lot; });
        ASSERT_NE(position, SELECTION.end()) << lot.toStdString();
        const double x = text("X").toDouble(), y = text("Y").toDouble();
        // Starting from infinity makes the check fail for a parcel without vertices.
        double nearest = HUGE_VAL;
        for (const auto& [east, north] : vertices[std::size_t(*position)])
            nearest = std::min(nearest, std::hypot(east - y, north - x));
        // One millimetre leaves room for three written decimals: rounding shifts each axis by at
        // most 0.0005, together about 0.0007.
        EXPECT_LT(nearest, 0.001) << x << ' ' << y;
    }
    EXPECT_EQ(row, f.corners.waypoints.size());
}

}  // namespace
}  // namespace navrik
