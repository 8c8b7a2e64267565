// After a load the map is held against what it says of itself: a datum whose shift to
// WGS84 nobody knows, and PNUs that name other districts than the ones the parcels
// land in. Each warns in "좌표계 확인" after the load's status, and the load keeps its
// result. An old Korean Bessel map without a datum is read as Korean 1985 and saved
// where the parcels truly are.

#include "window_harness.h"

#include "app/parcel_list_view.h"
#include "support/gpx_check.h"
#include "support/bessel_prj.h"
#include "support/shapefile_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include <cmath>
#include <memory>

namespace navrik {
namespace {

using test::box_line;
using test::status_line;
using test::Window;

const QString TITLE = QStringLiteral("좌표계 확인");

// Lon/lat points in EPSG:`epsg`, x first, by PROJ through GDAL.
std::vector<std::pair<double, double>> from_wgs84(int epsg, std::vector<std::pair<double, double>> points)
{
    OGRSpatialReference wgs84, target;
    wgs84.importFromEPSG(4326);
    target.importFromEPSG(epsg);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs84, &target));
    for (auto& p : points)
        EXPECT_TRUE(ct && ct->Transform(1, &p.first, &p.second)) << "EPSG:" << epsg;
    return points;
}

double metres_between(double lon_a, double lat_a, double lon_b, double lat_b)
{
    const double lat = (lat_a + lat_b) / 2 * 3.14159265358979323846 / 180;
    return std::hypot((lon_a - lon_b) * 111320.0 * std::cos(lat), (lat_a - lat_b) * 110574.0);
}

QString label_of(const char* key)
{
    for (const Preset& p : EPSG_PRESETS())
        if (p.key == QLatin1String(key))
            return p.label;
    return {};
}

struct Parcel {
    QString pnu;
    double lon, lat;  // where it truly is
};

class MapPlace : public testing::Test {
protected:
    MapPlace()
    {
        // The tables as the program ships them.
        w.app->help_places = [] { return HelpPlaces{QStringLiteral(NAVRIK_SOURCE_DIR "/resources"), {}, {}}; };
    }

    // One 20 m square per parcel at its true place in EPSG:`epsg`, its PNU in
    // column `column`; a .prj of `prj` (none: no .prj).
    QString write_map(const QString& base, const std::vector<Parcel>& parcels, int epsg, std::optional<int> prj,
                      const QString& column = QStringLiteral("PNU"))
    {
        std::vector<std::pair<double, double>> places;
        for (const Parcel& p : parcels)
            places.emplace_back(p.lon, p.lat);
        places = from_wgs84(epsg, places);
        test::ShapefileSpec set;
        set.base_name = base;
        set.prj_epsg = prj;
        set.fields = {{"JIBUN"}, {column}};
        for (std::size_t i = 0; i < parcels.size(); ++i)
            set.rows.push_back({{QString::number(i + 1) + QStringLiteral("대"), parcels[i].pnu},
                                test::square_wkt(places[i].first, places[i].second, 20)});
        return test::write_shapefile_set(dir.path(), set);
    }

    // Loads `path` with the coordinate system of drop-down entry `epsg_key`; the log
    // holds this load's lines only.
    void load(const QString& path, const QString& epsg_key)
    {
        App::_set_combobox_by_key(w.app->cmb_epsg, EPSG_PRESETS(), epsg_key);
        w.log.clear();
        w.load(path);
    }

    QStringList boxes() const { return w.log.filter(QRegularExpression(QStringLiteral("^box\\|"))); }

    QTemporaryDir dir;
    Window w;
};

// Inside each district's box, from the shipped table: 경기도 가평군, 서울특별시 종로구.
constexpr double GAPYEONG_LON = 127.42, GAPYEONG_LAT = 37.83;
constexpr double JONGNO_LON = 126.985, JONGNO_LAT = 37.60;

std::vector<Parcel> gapyeong(int count, double lon = GAPYEONG_LON, double lat = GAPYEONG_LAT)
{
    std::vector<Parcel> out;
    for (int i = 0; i < count; ++i)
        out.push_back({QStringLiteral("41820250211%1").arg(i + 1, 4, 10, QLatin1Char('0')) + "0000",
                       lon + 0.001 * i, lat});
    return out;
}

std::vector<Parcel> jongno(int count)
{
    std::vector<Parcel> out;
    for (int i = 0; i < count; ++i)
        out.push_back({QStringLiteral("11110101001%1").arg(i + 1, 4, 10, QLatin1Char('0')) + "0000",
                       JONGNO_LON + 0.001 * i, JONGNO_LAT});
    return out;
}

std::vector<Parcel> operator+(std::vector<Parcel> a, const std::vector<Parcel>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QString pnu_box(const QString& place, int judged, int outside, std::initializer_list<const char*> fitting)
{
    QString text = QStringLiteral("지적도의 PNU는 %1의 필지를 가리키는데, 확인한 %2필지 중 %3필지가 "
                                  "그 시군구 범위(여유 2 km) 밖에 놓였습니다.")
                       .arg(place)
                       .arg(judged)
                       .arg(outside);
    QStringList lines;
    for (const char* key : fitting)
        lines << QStringLiteral("- ") + label_of(key);
    if (!lines.isEmpty())
        text += QStringLiteral("\n\n다음 입력좌표계로 보면 PNU의 시군구에 들어옵니다:\n") + lines.join(u'\n');
    else
        text += QStringLiteral("\n\n목록의 입력좌표계로는 맞는 것이 없습니다. 지도의 좌표계를 밝힌 .prj 파일을 "
                               "지도와 같은 이름으로 두고 AUTO로 다시 로드하세요.");
    return box_line(BoxKind::Warning, TITLE, text + QStringLiteral("\n\n입력좌표계를 확인하세요."));
}

TEST_F(MapPlace, PnusThatNameOtherDistrictsWarnAfterTheLoadAndNameTheSystemsThatFit)
{
    const QString GAPYEONG = QStringLiteral("경기도 가평군");
    std::vector<Parcel> unknown_codes{
        {"3611010100100010000", JONGNO_LON, JONGNO_LAT},  // 세종: no box in the table
        {"9999910100100020000", JONGNO_LON, JONGNO_LAT},  // no such district
        {"411101010010003000", JONGNO_LON, JONGNO_LAT},   // 18 digits
        {"41820 2501100040000", JONGNO_LON, JONGNO_LAT},  // not all digits
    };
    const struct {
        const char* what;
        std::vector<Parcel> parcels;
        int epsg;                // of the coordinates written
        std::optional<int> prj;  // .prj written
        const char* key;         // entry picked in "입력좌표계"
        QStringList boxes;
        const char* column = "PNU";
    } cases[] = {
        {"right", gapyeong(3), 5186, 5186, "AUTO", {}},
        {"a wrong belt", gapyeong(3), 5186, std::nullopt, "5185", {pnu_box(GAPYEONG, 3, 3, {"5186"})}},
        {"a wrong pick over a right .prj", gapyeong(3), 5186, 5186, "5187", {pnu_box(GAPYEONG, 3, 3, {"AUTO", "5186"})}},
        // 100 km south, still in Korea; no entry of the list is Korean 1985.
        {"5174 read as 5186", gapyeong(3), 5174, std::nullopt, "5186", {pnu_box(GAPYEONG, 3, 3, {})}},
        {"two districts, right", gapyeong(2) + jongno(2), 5186, 5186, "AUTO", {}},
        {"two districts, a wrong belt", gapyeong(3) + jongno(2), 5186, std::nullopt, "5187",
         {pnu_box(GAPYEONG + QStringLiteral(" 외 1곳"), 5, 5, {"5186"})}},
        // Half of them misplaced is not most of them.
        {"half misplaced", gapyeong(2) + gapyeong(2, JONGNO_LON, JONGNO_LAT), 5186, 5186, "AUTO", {}},
        {"most misplaced", gapyeong(1) + gapyeong(2, JONGNO_LON, JONGNO_LAT), 5186, 5186, "AUTO",
         {pnu_box(GAPYEONG, 3, 2, {})}},
        // Codes the table cannot place are not judged: one parcel in place speaks.
        {"codes not in the table", unknown_codes + gapyeong(1), 5186, 5186, "AUTO", {}},
        {"a lower-case column", gapyeong(3), 5186, std::nullopt, "5185", {pnu_box(GAPYEONG, 3, 3, {"5186"})}, "pnu"},
        {"no PNU column", gapyeong(3), 5186, std::nullopt, "5185", {}, "CODE"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(write_map(QStringLiteral("map%1").arg(++n), c.parcels, c.epsg, c.prj, QLatin1String(c.column)),
             QLatin1String(c.key));
        ASSERT_EQ(w.app->_items.size(), c.parcels.size());
        EXPECT_EQ(boxes(), c.boxes);
        // The load's result stands; the box comes after its status.
        const QString done = QStringLiteral("로드 완료: %1건").arg(c.parcels.size());
        EXPECT_TRUE(w.app->status_var.get().startsWith(done)) << w.app->status_var.get().toStdString();
        if (!c.boxes.isEmpty()) {
            EXPECT_EQ(w.log.last(), c.boxes.last());
        }
    }
}

TEST_F(MapPlace, TheSampleSpreadsThroughTheWholeFile)
{
    // More parcels than are judged: the first ones in place, most of the file not.
    const qsizetype right = 3000, wrong = 6000;
    std::vector<Parcel> parcels;
    for (qsizetype i = 0; i < right + wrong; ++i)
        parcels.push_back({QStringLiteral("4182025021100010000"),
                           (i < right ? GAPYEONG_LON : JONGNO_LON) + 0.0003 * double(i % 100),
                           (i < right ? GAPYEONG_LAT : JONGNO_LAT) + 0.0003 * double(i / 100 % 30)});
    load(write_map(QStringLiteral("long"), parcels, 5186, 5186), QStringLiteral("AUTO"));
    ASSERT_EQ(w.app->_items.size(), std::size_t(right + wrong));
    const QStringList got = boxes();
    ASSERT_EQ(got.size(), 1);
    // 4096 judged, spread evenly: a third of them from the first part of the file.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("확인한 (\\d+)필지 중 (\\d+)필지가")).match(got.front());
    ASSERT_TRUE(m.hasMatch()) << got.front().toStdString();
    const int judged = m.captured(1).toInt(), outside = m.captured(2).toInt();
    EXPECT_EQ(judged, 4096);
    EXPECT_NEAR(double(outside) / judged, double(wrong) / double(right + wrong), 0.01);
}

TEST_F(MapPlace, AMapOutsideKoreaIsToldSoOnce)
{
    // Korea 2000 metres read as UTM: thousands of kilometres off, PNUs or not.
    load(write_map(QStringLiteral("far"), gapyeong(2), 5186, std::nullopt), QStringLiteral("32652"));
    const QStringList got = boxes();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got.front().startsWith(box_line(BoxKind::Warning, TITLE, "지적도 좌표가 대한민국 범위를 벗어났습니다")))
        << got.front().toStdString();
}

TEST_F(MapPlace, ABesselMapWithoutADatumIsSavedWhereEpsg5174PutsIt)
{
    // Two parcels of 가평군 in Korean 1985 / Modified Central Belt, their PNUs agreeing.
    const std::vector<std::pair<double, double>> corners =
        from_wgs84(5174, {{GAPYEONG_LON, GAPYEONG_LAT}, {GAPYEONG_LON + 0.001, GAPYEONG_LAT}});
    test::ShapefileSpec set;
    set.base_name = QStringLiteral("bessel");
    set.prj_bytes = QByteArray(test::BESSEL_CENTRAL_PRJ);
    set.fields = {{"JIBUN"}, {"PNU"}};
    std::vector<std::pair<double, double>> source;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double x = std::round(corners[i].first), y = std::round(corners[i].second);
        set.rows.push_back({{QStringLiteral("%1대").arg(i + 1), QStringLiteral("4182025021100%1").arg(i + 1, 2, 10, QLatin1Char('0')) + "0000"},
                            QStringLiteral("POLYGON ((%1 %2, %1 %3, %4 %3, %4 %2, %1 %2))")
                                .arg(x, 0, 'f', 0)
                                .arg(y, 0, 'f', 0)
                                .arg(y + 30, 0, 'f', 0)
                                .arg(x + 40, 0, 'f', 0)});
        source.insert(source.end(), {{x, y}, {x, y + 30}, {x + 40, y + 30}, {x + 40, y}});
    }
    load(test::write_shapefile_set(dir.path(), set), QStringLiteral("AUTO"));
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(w.app->status_var.get(), QStringLiteral("로드 완료: 2건 | CRS: Bessel_TM_Central → EPSG:5174"));

    test::select_rows(w.app->lst_left, {0, 1});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    ASSERT_EQ(w.rows(w.app->lst_right).size(), 2);
    test::click(w.app->findChild<QPushButton*>("btn_save"));
    test::expect_folder_gpx_valid(dir.path());

    // Each corner where EPSG:5174 (Korean 1985, EPSG's own shift) puts it.
    OGRSpatialReference k1985, wgs84;
    k1985.importFromEPSG(5174);
    wgs84.importFromEPSG(4326);
    k1985.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&k1985, &wgs84));
    ASSERT_TRUE(ct);
    std::vector<test::ReadWaypoint> saved;
    for (const char* name : {"1대P.gpx", "2대P.gpx"}) {
        const std::vector<test::ReadWaypoint> wpts = test::read_gpx(dir.filePath(name)).waypoints;
        saved.insert(saved.end(), wpts.begin(), wpts.end());
    }
    ASSERT_EQ(saved.size(), source.size());
    for (auto [x, y] : source) {
        ASSERT_TRUE(ct->Transform(1, &x, &y));
        double nearest = 1e300;
        for (const test::ReadWaypoint& wp : saved)
            nearest = std::min(nearest, metres_between(wp.lon, wp.lat, x, y));
        EXPECT_LT(nearest, 1.0) << x << ' ' << y;
    }
}

TEST_F(MapPlace, ADatumWithoutAKnownShiftWarnsAndTheStatusSaysUnconfirmed)
{
    const QByteArray clarke =
        R"(PROJCS["Clarke_TM",GEOGCS["GCS_Clarke_1866",DATUM["D_Clarke_1866",SPHEROID["Clarke_1866",6378206.4,294.9786982]],)"
        R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["False_Easting",200000.0],PARAMETER["False_Northing",500000.0],PARAMETER["Central_Meridian",127.0],)"
        R"(PARAMETER["Scale_Factor",1.0],PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])";
    test::ShapefileSpec set;
    set.base_name = QStringLiteral("clarke");
    set.prj_bytes = clarke;
    set.fields = {{"JIBUN"}};
    set.rows = {{{QStringLiteral("1")}, test::square_wkt(198000, 451600, 20)}};
    const QString shp = test::write_shapefile_set(dir.path(), set);
    load(shp, QStringLiteral("AUTO"));
    const QString done = QStringLiteral("로드 완료: 1건 | CRS: Clarke_TM (미확인: 측지계 변환 없음)");
    const QString box = box_line(
        BoxKind::Warning, TITLE,
        QStringLiteral("측지계 'Not specified based on Clarke 1866 ellipsoid'(타원체 Clarke 1866)에서 WGS84로 가는 "
                       "알려진 변환이 없어, 타원체만 바꾸어 변환했습니다. 필지 위치가 수백 m 어긋날 수 있습니다.\n\n"
                       "측지계를 밝힌 .prj 파일(예: Korean 1985의 EPSG:5174, Korea 2000의 EPSG:5186)을 지도와 같은 "
                       "이름으로 두고 다시 로드하거나, 맞는 입력좌표계를 고르세요."));
    ASSERT_GE(w.log.size(), 2);
    EXPECT_EQ(w.log.mid(w.log.size() - 2), (QStringList{status_line(done), box}));
    EXPECT_EQ(w.app->_items.size(), 1u);

    // A rebuild for another name column does not repeat it; a system picked in the
    // list is not unconfirmed.
    const qsizetype before = w.log.size();
    test::pick_entry(w.app->cmb_name, 0);
    EXPECT_EQ(w.log_since(before).filter(QRegularExpression(QStringLiteral("^box\\|"))), QStringList());
    load(shp, QStringLiteral("5186"));
    EXPECT_EQ(w.app->status_var.get(), QStringLiteral("로드 완료: 1건 | CRS: EPSG:5186"));
    EXPECT_EQ(boxes(), QStringList());
}

}  // namespace
}  // namespace navrik
