// The parcel sheet as offline map apps read it: every page with a map is a geospatial
// PDF of its map frame in the map's own system (GDAL's PDF driver reads its code, its
// neatline, and puts every corner of the parcel on its mark), a continuation page is
// not, qpdf finds nothing wrong, and text and look are those of the sheet as painted.

#include "window_harness.h"

#include "app/parcel_list_view.h"
#include "cadastral/map_plane.h"
#include "sheet/export_save.h"
#include "support/geo_pdf_check.h"
#include "support/bessel_prj.h"
#include "support/shapefile_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <ogr_spatialref.h>

namespace navrik {
namespace {

using test::Window;

QString polygon(const std::vector<std::pair<double, double>>& ring)
{
    QStringList points;
    for (const auto& [x, y] : ring)
        points << QStringLiteral("%1 %2").arg(x, 0, 'f', 9).arg(y, 0, 'f', 9);
    points << points.front();
    return QStringLiteral("POLYGON ((%1))").arg(points.join(QStringLiteral(", ")));
}

// A parcel a little askew at (x, y), `size` across, and a round one of many corners
// beside it whose corner table runs onto a second page.
std::vector<QString> parcels_at(double x, double y, double size)
{
    const std::vector<std::pair<double, double>> askew = {
        {x, y}, {x + size, y + 0.1 * size}, {x + 0.9 * size, y + 0.7 * size}, {x - 0.05 * size, y + 0.6 * size}};
    std::vector<std::pair<double, double>> round;
    for (int i = 0; i < 40; ++i)
        round.emplace_back(x + 3 * size + size * std::cos(i * M_PI / 20), y + size * std::sin(i * M_PI / 20));
    return {polygon(askew), polygon(round)};
}

struct GeoCase {
    const char* name;
    std::optional<int> prj_epsg;
    QByteArray prj;
    int epsg;  // the system the pages name
    std::vector<QString> parcels;
};

const GeoCase CASES[] = {
    {"Korea 2000 central belt", 5186, {}, 5186, parcels_at(200012.345, 550003.5, 30)},
    {"Bessel central belt read as Korean 1985", std::nullopt, test::BESSEL_CENTRAL_PRJ, 5174,
     parcels_at(200012.345, 550003.5, 30)},
    {"geographic WGS84", 4326, {}, 4326, parcels_at(127.30012, 37.60034, 0.0003)},
};

#ifndef _WIN32
bool run(const QString& tool, const QStringList& arguments, QByteArray* output = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
#endif

class GeoSheet : public testing::Test {
protected:
    QTemporaryDir dir;
    Window w;

    void load(const GeoCase& c)
    {
        QDir(dir.path()).mkpath("map");
        test::ShapefileSpec set;
        set.base_name = QStringLiteral("지적도");
        set.fields = {{"JIBUN"}};
        set.prj_epsg = c.prj_epsg;
        if (!c.prj.isEmpty())
            set.prj_bytes = c.prj;
        for (std::size_t i = 0; i < c.parcels.size(); ++i)
            set.rows.push_back({{QString::number(i + 1)}, c.parcels[i]});
        w.app->shp_path_var.set(test::write_shapefile_set(dir.filePath("map"), set));
        test::run_scheduled_loads();
        ASSERT_EQ(w.app->_items.size(), c.parcels.size());
        for (int row = 0; row < int(c.parcels.size()); ++row) {
            test::select_rows(w.app->lst_left, {row});
            test::click(w.app->findChild<QPushButton*>("btn_add"));
        }
    }

    void save(const QString& path)
    {
        w.dialogs.save_answers.push_back(path);
        w.app->on_save_sheet_pdf();
        ASSERT_TRUE(test::wait_until([&] { return !w.app->sheet_pdf_running(); }, 60000));
        ASSERT_TRUE(w.log.back().startsWith(test::status_line(QStringLiteral("PDF 저장 완료")))) << w.log.back().toStdString();
    }

    // The pages as the window composes them for the current selection.
    SheetPlan plan() const
    {
        ExportRequest request;
        request.items = w.app->_items;
        request.selection = w.app->_right_idx;
        request.shp_path_text = w.app->shp_path_var.get();
        request.corner_angle_text = w.app->corner_angle_var.get();
        request.corners_only = w.app->corners_only_var.get();
        const MapPlane plane(*w.app->_gdf, w.app->_items);
        return plan_sheet(request, plane, LegalDongTable(), QDate::currentDate());
    }
};

// Where the page's frame and marks lie, from the layout and the waypoints themselves,
// the frame taken to the map's system by PROJ as any reader would.
test::GeoPdfExpectation expectation(const SheetPlan& plan, int epsg)
{
    OGRSpatialReference wgs84, system;
    wgs84.importFromEPSG(4326);
    system.importFromEPSG(epsg);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    system.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs84, &system));
    test::GeoPdfExpectation out;
    for (std::size_t i = 0; i < plan.pages.size(); ++i) {
        const SheetPage& page = plan.pages[i];
        if (page.map.isEmpty()) {
            out.plain.push_back(i + 1);
            continue;
        }
        const ExportParcel& parcel = plan.parcels[page.parcel];
        const ViewTransform view = sheet_view(page, parcel);
        test::GeoPageExpectation g;
        g.page = i + 1;
        g.epsg = epsg;
        const QSizeF size = view.viewport();
        const QPointF corners[4] = {{0, 0}, {size.width(), 0}, {size.width(), size.height()}, {0, size.height()}};
        for (int k = 0; k < 4; ++k) {
            const XY p = view.to_lon_lat(corners[k]);
            double x = p.x, y = p.y;
            EXPECT_TRUE(ct->Transform(1, &x, &y));
            g.frame[std::size_t(k)] = QPointF(x, y);
        }
        g.tolerance = system.IsGeographic() ? test::centimetre_in_degrees(parcel.box.centre_y()) : 0.01;
        for (const GpxWaypoint& corner : parcel.corners) {
            const QPointF mm = page.map.topLeft() + view.to_screen(corner.lon, corner.lat) * kSheetMapPixelMm;
            g.marks.push_back({corner.lon, corner.lat, mm});
        }
        out.georeferenced.push_back(g);
    }
    return out;
}

TEST_F(GeoSheet, EveryMapPageIsGeoreferencedInTheMapsOwnSystem)
{
    for (const GeoCase& c : CASES) {
        SCOPED_TRACE(c.name);
        QDir(dir.filePath("map")).removeRecursively();
        w.app->_right_idx.clear();
        ASSERT_NO_FATAL_FAILURE(load(c));
        const SheetPlan pages = plan();
        ASSERT_EQ(pages.pages.size(), 3u);  // the round parcel's table runs on
        const QString painted = dir.filePath(QStringLiteral("%1-painted.pdf").arg(c.epsg));
        const QString geo = dir.filePath(QStringLiteral("%1-geo.pdf").arg(c.epsg));
        w.app->sheet_georeferenced = false;
        ASSERT_NO_FATAL_FAILURE(save(painted));
        w.app->sheet_georeferenced = true;
        const qsizetype from = w.log.size();
        ASSERT_NO_FATAL_FAILURE(save(geo));
        // Every page with a map has its place: the box names no page without.
        EXPECT_FALSE(w.log_since(from).join(u'\n').contains(QStringLiteral("지도 위치 정보")));

        const test::GeoPdfExpectation expected = expectation(pages, c.epsg);
        EXPECT_EQ(expected.georeferenced.size(), 2u);
        EXPECT_EQ(expected.plain, (std::vector<std::size_t>{3}));
        test::expect_geo_pdf(geo, expected);

#ifndef _WIN32
        // The same text, and every page the same to the pixel, as painted.
        QByteArray text_painted, text_geo;
        ASSERT_TRUE(run("pdftotext", {"-layout", "-enc", "UTF-8", painted, "-"}, &text_painted));
        ASSERT_TRUE(run("pdftotext", {"-layout", "-enc", "UTF-8", geo, "-"}, &text_geo));
        EXPECT_EQ(text_geo, text_painted);
        ASSERT_TRUE(run("pdftoppm", {"-r", "60", painted, dir.filePath("painted")}));
        ASSERT_TRUE(run("pdftoppm", {"-r", "60", geo, dir.filePath("geo")}));
        for (int page = 1; page <= 3; ++page) {
            const QByteArray a = bytes_of(dir.filePath(QStringLiteral("painted-%1.ppm").arg(page)));
            const QByteArray b = bytes_of(dir.filePath(QStringLiteral("geo-%1.ppm").arg(page)));
            EXPECT_FALSE(a.isEmpty());
            EXPECT_TRUE(a == b) << "page " << page << " looks different";
        }
#endif
    }
}

// A map whose datum has no known shift: no page is georeferenced (its corners would
// be hundreds of metres off), and the completion box names the pages and why.
TEST_F(GeoSheet, NoPageIsGeoreferencedWithoutAKnownDatumShift)
{
    const GeoCase c{"Bessel, unknown datum", std::nullopt, test::BESSEL_UNKNOWN_PRJ, 0, parcels_at(200012.345, 550003.5, 30)};
    ASSERT_NO_FATAL_FAILURE(load(c));
    const QString pdf = dir.filePath("unknown.pdf");
    const qsizetype from = w.log.size();
    ASSERT_NO_FATAL_FAILURE(save(pdf));
    const QString boxes = w.log_since(from).join(u'\n');
    EXPECT_TRUE(boxes.contains(QStringLiteral(
        "지도 위치 정보(지오PDF)가 없는 쪽: 1, 2\n"
        "지적도의 측지계에서 WGS84로 가는 알려진 변환이 없어 위치를 넣지 않았습니다.")))
        << boxes.toStdString();
    test::GeoPdfExpectation expected;
    expected.plain = {1, 2, 3};
    test::expect_geo_pdf(pdf, expected);
}

}  // namespace
}  // namespace navrik
