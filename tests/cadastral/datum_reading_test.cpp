// .prj texts as GIS programs write them, each loaded with "AUTO": where the parcels
// land against the WGS84 position PROJ gives for the system the map really is in,
// what the status line names, and whether the datum is flagged as unconfirmed.

#include "cadastral/cadastral_load.h"
#include "cadastral/datum_shift.h"
#include "reference_points.h"
#include "support/shapefile_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <memory>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace navrik;
using namespace navrik::test;

namespace {

// Spliced whole into the DATUM clause by esri_tm, so the ellipsoid's name, axis and inverse
// flattening stay the same in each Bessel case and only the names and projection parameters vary.
const char* const BESSEL = R"(SPHEROID["Bessel_1841",6377397.155,299.1528128])";

// A transverse Mercator .prj in ESRI's form, latitude of origin 38°.
QByteArray esri_tm(const char* name, const char* gcs, const char* datum, const char* spheroid, const char* meridian,
                   const char* scale, const char* easting, const char* northing)
{
    // The multi-argument arg() fills the places by number in a single pass, so the values follow
    // %1 to %8 and not the order of this function's parameters: easting and northing (%5, %6) come
    // before meridian and scale (%7, %8). Numbers arrive as text, which keeps the digits a case
    // gives: 127.0028902777778 and 127.00289027777778 reach the .prj as two different spellings.
    return QStringLiteral(
               R"(PROJCS["%1",GEOGCS["%2",DATUM["%3",%4],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
               R"(PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",%5],PARAMETER["False_Northing",%6],)"
               R"(PARAMETER["Central_Meridian",%7],PARAMETER["Scale_Factor",%8],PARAMETER["Latitude_Of_Origin",38.0],)"
               R"(UNIT["Meter",1.0]])")
        .arg(QLatin1String(name), QLatin1String(gcs), QLatin1String(datum), QLatin1String(spheroid),
             QLatin1String(easting), QLatin1String(northing), QLatin1String(meridian), QLatin1String(scale))
        .toUtf8();
}

// As ArcGIS writes a Bessel system it has no name for, and as QGIS (GDAL) writes a
// custom one.
QByteArray arcgis_bessel(const char* name, const char* meridian, const char* scale, const char* easting,
                         const char* northing)
{
    // These names tell the ellipsoid but no datum with a known shift, so the reader has only the
    // projection parameters to recognise the system by.
    return esri_tm(name, "GCS_Bessel_1841", "D_Bessel_1841", BESSEL, meridian, scale, easting, northing);
}
QByteArray qgis_bessel(const char* meridian, const char* scale, const char* easting, const char* northing)
{
    // With "unknown" as the system's name, the expected status lines of these cases begin with
    // "unknown →".
    return esri_tm("unknown", "GCS_unknown", "D_Unknown_based_on_Bessel_1841_ellipsoid", BESSEL, meridian, scale,
                   easting, northing);
}

// OGC WKT with the datum's own shift, as older GDAL tools write it.
const QByteArray TOWGS84_PRJ =
    R"(PROJCS["Bessel_Central_3param",GEOGCS["Korean Bessel",DATUM["Korean_Bessel",SPHEROID["Bessel 1841",6377397.155,299.1528128],)"
    R"(TOWGS84[-146.43,507.89,681.46,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",38],PARAMETER["central_meridian",127.0028902777778],)"
    R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",200000],PARAMETER["false_northing",500000],UNIT["metre",1]])";

// Where a map truly is: `system` straight to WGS84 when `lonlat` is null; otherwise
// `system` to longitude and latitude on its own ellipsoid, then from the geographic
// system `datum` to WGS84 (none: no shift at all, as a ballpark transformation does).
struct Truth {
    // An EPSG code or a PROJ string, whatever SetFromUserInput accepts. The three pointers own
    // nothing: the text behind them must outlive the Truth.
    const char* system;
    // Set when the system has no datum shift of its own to rely on; it must be on the same
    // ellipsoid as `system`, so that the first step only undoes the projection.
    const char* lonlat = nullptr;
    // Looked at only when `lonlat` is set.
    const char* datum = nullptr;
};

QString tm_bessel(double meridian, double scale, int easting, int northing)
{
    // 17 significant digits bring a double back unchanged from its text, so rounding here cannot
    // move the expected position. The string names an ellipsoid and no datum, hence the second
    // step through Truth::datum.
    return QStringLiteral("+proj=tmerc +lat_0=38 +lon_0=%1 +k=%2 +x_0=%3 +y_0=%4 +ellps=bessel +units=m +no_defs")
        .arg(meridian, 0, 'g', 17)
        .arg(scale, 0, 'g', 17)
        .arg(easting)
        .arg(northing);
}

// `points` from `from` to `to` by PROJ through GDAL, x first whatever the axis order.
std::vector<XY> transformed(const char* from, const char* to, std::vector<XY> points)
{
    OGRSpatialReference src, dst;
    // Both systems are parsed before any point is touched. ASSERT macros cannot be used in a
    // function that returns a value, so a bad system records a failure and returns no points; the
    // caller's check for four corners then ends the test.
    if (src.SetFromUserInput(from) != OGRERR_NONE || dst.SetFromUserInput(to) != OGRERR_NONE) {
        ADD_FAILURE() << "no system " << from << " or " << to;
        return {};
    }
    // Without this, EPSG:4326 would deliver latitude first, while metres_between takes `first` as
    // the longitude. It has to come before the transformation is created, which works on its own
    // copies of the two systems.
    src.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    dst.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Null when no transformation can be made; the loop then reports a failure for each point
    // instead of dereferencing it.
    const std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&src, &dst));
    for (XY& p : points)
        if (!ct || !ct->Transform(1, &p.first, &p.second))
            ADD_FAILURE() << "cannot transform from " << from << " to " << to;
    return points;
}

std::vector<XY> true_position(const Truth& truth, const std::vector<XY>& source)
{
    // One step is enough where the system carries its own shift, as an EPSG code or +towgs84 does.
    if (!truth.lonlat)
        return transformed(truth.system, "EPSG:4326", source);
    // The degrees of the first step are read again as degrees of `datum`. KATEC's corner (454400,
    // 363500) becomes longitude and latitude on the Bessel ellipsoid, and these numbers, taken as
    // EPSG:4162, are shifted to WGS84. With no `datum` they are returned as they are.
    const std::vector<XY> lonlat = transformed(truth.system, truth.lonlat, source);
    return truth.datum ? transformed(truth.datum, "EPSG:4326", lonlat) : lonlat;
}

double metres_between(const XY& a, const XY& b)
{
    // Flat-earth distance with fixed metres per degree, the longitude scaled by the cosine of the
    // mean latitude: at 38° one degree of longitude counts as about 87.7 km. That is precise
    // enough for points around a metre apart, which is all the test has to judge.
    const double lat = (a.second + b.second) / 2 * 3.14159265358979323846 / 180;
    return std::hypot((a.first - b.first) * 111320.0 * std::cos(lat), (a.second - b.second) * 110574.0);
}

// One fixture object serves the whole table of cases, so the directory and the counter are shared
// by all the maps read in a test.
class DatumReading : public ::testing::Test {
protected:
    // Reads a 20 m square at (x, y) with the .prj `prj`, settles its CRS with "AUTO".
    CadastralLayer read(const QByteArray& prj, double x, double y)
    {
        ShapefileSpec set;
        // A new name for each call, map1, map2 and so on, keeps a set from overwriting the files
        // of an earlier case in the same directory.
        set.base_name = QStringLiteral("map%1").arg(++count_);
        set.fields = {{QStringLiteral("JIBUN")}};
        set.rows = {{{QStringLiteral("1")}, square_wkt(x, y, 20)}};
        set.prj_bytes = prj;
        CadastralLayer layer = _read_gdf_with_encoding(write_shapefile_set(dir_.path(), set), QStringLiteral("auto"));
        // The CRS must be settled here, before the caller asks for the status text, the warning or
        // the converted items.
        EXPECT_EQ(_restore_crs(layer, QStringLiteral("AUTO")), std::nullopt);
        return layer;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(DatumReading, EachPrjLandsWithinAMetreOfItsTrueSystem)
{
    // Systems without an EPSG code of their own, spelled out for the true position; the parameters
    // must agree with those in the matching .prj below.
    const QString katec = tm_bessel(128, 0.9999, 400000, 600000);
    const QString jeju = tm_bessel(127, 1, 200000, 550000);
    const QString east_sea = tm_bessel(131, 1, 200000, 500000);
    const QString off_belt = tm_bessel(127.5, 1, 200000, 500000);
    const QString clarke =
        QStringLiteral("+proj=tmerc +lat_0=38 +lon_0=127 +k=1 +x_0=200000 +y_0=500000 +ellps=clrk66 +units=m");
    // Named locals because Truth keeps bare pointers into these bytes: constData() of a temporary
    // would dangle by the time the loop runs.
    const QByteArray katec_b = katec.toLatin1(), jeju_b = jeju.toLatin1(), east_sea_b = east_sea.toLatin1(),
                     off_belt_b = off_belt.toLatin1(), clarke_b = clarke.toLatin1();
    // Longitude and latitude on the bare ellipsoid, with no datum named, so that the step into it
    // brings in no shift.
    const char* const BESSEL_LONLAT = "+proj=longlat +ellps=bessel +no_defs";
    // To add a case, give the .prj, a corner inside the map's area, the independent truth and the
    // exact status text. Neighbouring systems are told apart by the position too:
    // 127.0028902777778 and 127 differ by about 250 m on the ground, far beyond the one metre
    // allowed.
    const struct {
        const char* what;
        QByteArray prj;
        XY at;  // the square's corner, in the map's own coordinates
        Truth truth;
        const char* status;  // the {crs} of the status line
        bool unconfirmed;
    } cases[] = {
        // Korea's Bessel systems without a datum: read as Korean 1985.
        {"ArcGIS, modified central belt", arcgis_bessel("Bessel_TM_Central", "127.0028902777778", "1.0", "200000.0", "500000.0"),
         {198000, 451600}, {"EPSG:5174"}, "Bessel_TM_Central → EPSG:5174", false},
        {"QGIS, modified west belt", qgis_bessel("125.002890277778", "1.0", "200000.0", "500000.0"),
         {314700, 109800}, {"EPSG:5173"}, "unknown → EPSG:5173", false},
        {"ArcGIS, modified Jeju belt", arcgis_bessel("Bessel_Jeju", "127.00289027777778", "1.0", "200000.0", "550000.0"),
         {156200, 50500}, {"EPSG:5175"}, "Bessel_Jeju → EPSG:5175", false},
        {"QGIS, modified east belt", qgis_bessel("129.002890277778", "1.0", "200000.0", "500000.0"),
         {189400, 472000}, {"EPSG:5176"}, "unknown → EPSG:5176", false},
        {"ArcGIS, modified East Sea belt", arcgis_bessel("Bessel_East_Sea", "131.0028902777778", "1.0", "200000.0", "500000.0"),
         {188500, 443100}, {"EPSG:5177"}, "Bessel_East_Sea → EPSG:5177", false},
        {"ArcGIS, west belt", arcgis_bessel("Bessel_West", "125.0", "1.0", "200000.0", "500000.0"),
         {314700, 109800}, {"EPSG:2098"}, "Bessel_West → EPSG:2098", false},
        {"QGIS, central belt", qgis_bessel("127.0", "1.0", "200000.0", "500000.0"),
         {198000, 451600}, {"EPSG:2097"}, "unknown → EPSG:2097", false},
        {"ArcGIS, east belt", arcgis_bessel("Bessel_East", "129.0", "1.0", "200000.0", "500000.0"),
         {189400, 472000}, {"EPSG:2096"}, "Bessel_East → EPSG:2096", false},
        {"ArcGIS, Jeju belt (no EPSG system)", arcgis_bessel("Bessel_Jeju_Old", "127.0", "1.0", "200000.0", "550000.0"),
         {156200, 50500}, {jeju_b.constData(), BESSEL_LONLAT, "EPSG:4162"},
         "Bessel_Jeju_Old → Korean 1985 / Central Belt Jeju", false},
        {"QGIS, East Sea belt (no EPSG system)", qgis_bessel("131.0", "1.0", "200000.0", "500000.0"),
         {188500, 443100}, {east_sea_b.constData(), BESSEL_LONLAT, "EPSG:4162"},
         "unknown → Korean 1985 / East Sea Belt", false},
        {"ArcGIS, KATEC", arcgis_bessel("KATEC", "128.0", "0.9999", "400000.0", "600000.0"),
         {454400, 363500}, {katec_b.constData(), BESSEL_LONLAT, "EPSG:4162"}, "KATEC → Korean 1985 / KATEC", false},
        {"ArcGIS, Bessel unified system", arcgis_bessel("Bessel_UTM_K", "127.5", "0.9996", "1000000.0", "2000000.0"),
         {954100, 1951700}, {"EPSG:5178"}, "Bessel_UTM_K → EPSG:5178", false},
        // Datums PROJ knows keep PROJ's own reading.
        {"ESRI Korean 1985", esri_prj_of_epsg(5174), {198000, 451600}, {"EPSG:5174"}, "EPSG:5174", false},
        {"Tokyo datum, modified central belt",
         esri_tm("Tokyo_Central", "GCS_Tokyo", "D_Tokyo", BESSEL, "127.0028902777778", "1.0", "200000.0", "500000.0"),
         {198000, 451600}, {"+proj=tmerc +lat_0=38 +lon_0=127.0028902777778 +k=1 +x_0=200000 +y_0=500000 +ellps=bessel",
                            BESSEL_LONLAT, "EPSG:4301"},
         "Tokyo_Central", false},
        {"its own TOWGS84", TOWGS84_PRJ, {198000, 451600},
         {"+proj=tmerc +lat_0=38 +lon_0=127.0028902777778 +k=1 +x_0=200000 +y_0=500000 +ellps=bessel "
          "+towgs84=-146.43,507.89,681.46"},
         "Bessel_Central_3param", false},
        {"Korea 2000 central belt", esri_prj_of_epsg(5186), {198100, 551900}, {"EPSG:5186"}, "EPSG:5186", false},
        {"Korea 2000 unified system", esri_prj_of_epsg(5179), {953900, 1952000}, {"EPSG:5179"}, "EPSG:5179", false},
        {"GRS80 without a datum",
         esri_tm("GRS80_TM", "GCS_unknown", "D_Unknown_based_on_GRS80_ellipsoid",
                 R"(SPHEROID["GRS_1980",6378137.0,298.257222101])", "127.0", "1.0", "200000.0", "600000.0"),
         {198100, 551900}, {"EPSG:5186"}, "GRS80_TM", false},
        // No shift known: the ellipsoid changed only, and flagged.
        {"Bessel off Korea's belts", arcgis_bessel("Bessel_Other", "127.5", "1.0", "200000.0", "500000.0"),
         {198000, 451600}, {off_belt_b.constData(), BESSEL_LONLAT}, "Bessel_Other (미확인: 측지계 변환 없음)", true},
        {"Clarke 1866 without a datum",
         esri_tm("Clarke_TM", "GCS_Clarke_1866", "D_Clarke_1866",
                 R"(SPHEROID["Clarke_1866",6378206.4,294.9786982])", "127.0", "1.0", "200000.0", "500000.0"),
         {198000, 451600}, {clarke_b.constData(), "+proj=longlat +ellps=clrk66 +no_defs"},
         "Clarke_TM (미확인: 측지계 변환 없음)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CadastralLayer layer = read(c.prj, c.at.first, c.at.second);
        EXPECT_EQ(layer.crs_text(), QString::fromUtf8(c.status));
        // Only the presence of a warning is compared, not its wording.
        EXPECT_EQ(datum_shift_warning(layer).has_value(), c.unconfirmed);
        const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("JIBUN"));
        // Fatal, since items[0] is read next.
        ASSERT_EQ(items.size(), 1u);
        const std::vector<XY> got = points_of_wkb(items[0].geom_wgs84);
        const double x = c.at.first, y = c.at.second;
        // The same 20 m square that read() wrote, for example (198000, 451600) to (198020,
        // 451620). Both sizes must change together.
        const std::vector<XY> want = true_position(c.truth, {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}});
        // Catches a truth that PROJ could not supply; with an empty `want` the first loop below
        // would check nothing.
        ASSERT_EQ(want.size(), 4u);
        // The shapefile keeps the ring in its own order: corners are matched by place.
        const auto nearest = [](const XY& p, const std::vector<XY>& among) {
            // Stays this large when there is nothing to compare with, so an empty geometry fails
            // the limit instead of passing.
            double best = 1e300;
            for (const XY& q : among)
                best = std::min(best, metres_between(p, q));
            return best;
        };
        // Checked both ways: this loop finds a true corner that no point reached, the next one a
        // point that landed away from all corners. Neither counts points, so a ring's repeated
        // closing point does no harm.
        for (const XY& corner : want)
            EXPECT_LT(nearest(corner, got), 1.0) << "true corner " << corner.first << ' ' << corner.second;
        for (const XY& p : got)
            EXPECT_LT(nearest(p, want), 1.0) << "landed at " << p.first << ' ' << p.second;
    }
}

}  // namespace
