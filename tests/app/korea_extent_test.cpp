// A map read in the wrong coordinate system lands outside Korea: the load keeps its
// result and then warns, naming the drop-down's systems that would put it in place.

#include "window_harness.h"

#include "support/shapefile_fixture.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include <functional>

namespace navrik {
namespace {

using test::box_line;
using test::status_line;
using test::Window;

const QString TITLE = QStringLiteral("좌표계 확인");
const QString CHECK = QStringLiteral("\n\n입력좌표계를 확인하세요.");

struct Square {
    double x, y, size;
};

class KoreaExtent : public testing::Test {
protected:
    // Squares in the given coordinates, columns JIBUN and KIND; .prj of `prj_epsg`.
    QString write_map(const QString& base, const std::vector<Square>& squares, std::optional<int> prj_epsg)
    {
        test::ShapefileSpec set;
        set.base_name = base;
        set.prj_epsg = prj_epsg;
        set.fields = {{"JIBUN"}, {"KIND"}};
        for (std::size_t i = 0; i < squares.size(); ++i)
            set.rows.push_back({{QString::number(i + 1) + QStringLiteral("대"), QStringLiteral("대")},
                                test::square_wkt(squares[i].x, squares[i].y, squares[i].size)});
        return test::write_shapefile_set(dir.path(), set);
    }

    // Loads `path` with the coordinate system of drop-down entry `epsg_key`.
    void load(const QString& path, const QString& epsg_key)
    {
        App::_set_combobox_by_key(w.app->cmb_epsg, EPSG_PRESETS(), epsg_key);
        w.load(path);
    }

    QStringList boxes() const { return w.log.filter(QRegularExpression(QStringLiteral("^box\\|"))); }

    QTemporaryDir dir;
    Window w;
};

// The centre of the squares' corners taken from `epsg` to WGS84 by GDAL, as the
// box must name it.
std::pair<double, double> landed_centre(int epsg, const std::vector<Square>& squares)
{
    OGRSpatialReference src, dst;
    src.importFromEPSG(epsg);
    dst.importFromEPSG(4326);
    src.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    dst.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&src, &dst));
    double min_lon = 1e9, max_lon = -1e9, min_lat = 1e9, max_lat = -1e9;
    for (const Square& s : squares)
        for (double dx : {0.0, s.size})
            for (double dy : {0.0, s.size}) {
                double x = s.x + dx, y = s.y + dy;
                ct->Transform(1, &x, &y);
                min_lon = std::min(min_lon, x);
                max_lon = std::max(max_lon, x);
                min_lat = std::min(min_lat, y);
                max_lat = std::max(max_lat, y);
            }
    return {(min_lat + max_lat) / 2, (min_lon + max_lon) / 2};
}

QString head(const std::pair<double, double>& lat_lon)
{
    return QStringLiteral("지적도 좌표가 대한민국 범위를 벗어났습니다(중심 %1°N, %2°E).")
        .arg(lat_lon.first, 0, 'f', 2)
        .arg(lat_lon.second, 0, 'f', 2);
}

QString label_of(const char* key)
{
    for (const Preset& p : EPSG_PRESETS())
        if (p.key == QLatin1String(key))
            return p.label;
    return {};
}

QString fitting(std::initializer_list<const char*> keys)
{
    QStringList lines;
    for (const char* k : keys)
        lines << QStringLiteral("- ") + label_of(k);
    return QStringLiteral("\n\n다음 입력좌표계로 보면 대한민국 범위에 들어옵니다:\n") + lines.join(u'\n');
}

// Around Seoul's city hall in EPSG:5179 (Korea 2000 / Unified CS).
const std::vector<Square> SEOUL_5179{{953800, 1952000, 30}, {953900, 1952100, 25}};

TEST_F(KoreaExtent, AUnifiedCsMapReadAsCentralBeltWarnsAfterTheLoadAndNamesTheRightSystem)
{
    const QString shp = write_map("seoul", SEOUL_5179, std::nullopt);
    load(shp, "5186");
    const QString done = status_line(QStringLiteral("로드 완료: 2건 | CRS: EPSG:5186"));
    const QString box = box_line(BoxKind::Warning, TITLE,
                                 head(landed_centre(5186, SEOUL_5179)) + fitting({"5179"}) + CHECK);
    // The load goes through as chosen; the warning comes after its status.
    ASSERT_GE(w.log.size(), 2);
    EXPECT_EQ(w.log.mid(w.log.size() - 2), (QStringList{done, box}));
    EXPECT_EQ(w.app->_items.size(), 2u);
    EXPECT_EQ(w.app->status_var.get(), QStringLiteral("로드 완료: 2건 | CRS: EPSG:5186"));

    // Read right, the same set gives no box.
    w.log.clear();
    load(shp, "5179");
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("로드 완료: 2건 | CRS: EPSG:5179")));

    // A rebuild for another name column checks again.
    load(shp, "5186");
    w.log.clear();
    test::pick_entry(w.app->cmb_name, w.app->cmb_name->findText("KIND"));
    EXPECT_EQ(boxes(), (QStringList{box}));
}

TEST_F(KoreaExtent, AWrongPickOverARightPrjNamesAutoToo)
{
    const QString shp = write_map("prj", {{200000, 550000, 20}}, 5186);
    load(shp, "5179");
    const QStringList got = boxes();
    ASSERT_EQ(got.size(), 1);
    // The three belts differ only in their central meridian, 2° apart: each puts a
    // small map somewhere in Korea, so each is named, in the drop-down's order.
    EXPECT_TRUE(got.front().endsWith(fitting({"AUTO", "5186", "5185", "5187"}) + CHECK))
        << got.front().toStdString();
}

TEST_F(KoreaExtent, DegreesReadAsMetresNameTheirSystemOrNoneWhenNothingFits)
{
    // Longitude and latitude in Korea taken as metres of 5186 land south-west of Jeju.
    const std::vector<Square> korea{{127.0, 37.5, 0.001}};
    load(write_map("lonlat", korea, std::nullopt), "5186");
    QStringList got = boxes();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.front(), box_line(BoxKind::Warning, TITLE,
                                    head(landed_centre(5186, korea)) + fitting({"4326"}) + CHECK));

    // Degrees of Hokkaido lie in Korea in none of the systems: the list is left out.
    w.log.clear();
    const std::vector<Square> hokkaido{{142.5, 43.1, 0.001}};
    load(write_map("hokkaido", hokkaido, std::nullopt), "5186");
    got = boxes();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.front(), box_line(BoxKind::Warning, TITLE, head(landed_centre(5186, hokkaido)) + CHECK));
}

TEST_F(KoreaExtent, OneParcelOverTheEdgeIsEnoughAndAMapInsideStaysQuiet)
{
    // EPSG:5179 corners near the area's western edge at 124.0° E, at 37.8° N.
    OGRSpatialReference wgs, utmk;
    wgs.importFromEPSG(4326);
    utmk.importFromEPSG(5179);
    wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    utmk.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs, &utmk));
    auto at = [&](double lon, double lat) {
        ct->Transform(1, &lon, &lat);
        return Square{lon, lat, 20};
    };
    load(write_map("inside", {at(124.01, 37.8), at(126.9, 37.5)}, 5179), "AUTO");
    EXPECT_EQ(boxes(), QStringList());

    load(write_map("edge", {at(123.99, 37.8), at(126.9, 37.5)}, 5179), "AUTO");
    const QStringList got = boxes();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got.front().startsWith(QStringLiteral("box|warning|좌표계 확인|지적도 좌표가 대한민국 범위를 벗어났습니다")))
        << got.front().toStdString();
    EXPECT_EQ(w.app->_items.size(), 2u);
}

}  // namespace
}  // namespace navrik
