// Area and perimeter from the WGS84 coordinates agree with the map's own coordinate
// system to 0.5%, wherever in Korea the parcel lies and whatever its shape.

#include "preview/parcel_measures.h"
#include "preview_items.h"
#include "support/shapefile_fixture.h"

#include <ogr_geometry.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace navrik {
namespace {

struct Figures {
    double area;
    double perimeter;
};

// Area and boundary length in the coordinate system the WKT is written in.
Figures planar(const QString& wkt)
{
    OGRGeometry* raw = nullptr;
    const QByteArray text = wkt.toUtf8();
    EXPECT_EQ(OGRGeometryFactory::createFromWkt(text.constData(), nullptr, &raw), OGRERR_NONE);
    const std::unique_ptr<OGRGeometry> geometry(raw);
    double area = 0, perimeter = 0;
    const auto add_polygon = [&](const OGRPolygon* polygon) {
        area += polygon->get_Area();
        for (const OGRLinearRing* ring : *polygon)
            perimeter += ring->get_Length();
    };
    if (const auto* multi = dynamic_cast<const OGRMultiPolygon*>(geometry.get()))
        for (const OGRPolygon* polygon : *multi)
            add_polygon(polygon);
    else
        add_polygon(geometry->toPolygon());
    return {area, perimeter};
}

// A shape written as offsets "x+N" and "y+N" in metres, placed at map coordinates (x, y).
QString offset_wkt(const char* shape, double x, double y)
{
    const QString wkt = QString::fromLatin1(shape);
    QString out;
    static const QRegularExpression number(QStringLiteral("([xy])\\+(-?[0-9.]+)"));
    qsizetype last = 0;
    for (auto it = number.globalMatch(wkt); it.hasNext();) {
        const auto m = it.next();
        out += wkt.mid(last, m.capturedStart() - last);
        const double base = m.captured(1) == QLatin1String("x") ? x : y;
        out += QString::number(base + m.captured(2).toDouble(), 'f', 3);
        last = m.capturedEnd();
    }
    return out + wkt.mid(last);
}

TEST(ParcelMeasures, AgreeWithTheMapsOwnCoordinateSystem)
{
    const char* shapes[] = {
        // 20 m x 30 m
        "POLYGON ((x+0 y+0, x+20 y+0, x+20 y+30, x+0 y+30, x+0 y+0))",
        // an L with a hole, and a long thin strip
        "POLYGON ((x+0 y+0, x+80 y+0, x+80 y+20, x+30 y+20, x+30 y+70, x+0 y+70, x+0 y+0), "
        "(x+5 y+5, x+5 y+15, x+15 y+15, x+15 y+5, x+5 y+5))",
        "MULTIPOLYGON (((x+0 y+0, x+400 y+3, x+400 y+9, x+0 y+6, x+0 y+0)), "
        "((x+500 y+500, x+540 y+500, x+520 y+530, x+500 y+500)))",
    };
    // (EPSG, x, y): parcels near the middle and near the edges of each system's zone.
    const struct {
        int epsg;
        double x, y;
    } places[] = {
        {5186, 200000, 550000}, {5186, 330000, 450000}, {5186, 90000, 300000},
        {5179, 950000, 1950000}, {5179, 1150000, 1700000},
        {32652, 320000, 4150000}, {32652, 560000, 3700000},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.epsg);
        SCOPED_TRACE(place.x);
        QTemporaryDir dir;
        test::ShapefileSpec setup;
        setup.prj_epsg = place.epsg;
        setup.fields = {{"JIBUN"}};
        std::vector<QString> wkts;
        for (const char* shape : shapes) {
            wkts.push_back(offset_wkt(shape, place.x, place.y));
            setup.rows.push_back({{QString::number(wkts.size())}, wkts.back()});
        }
        const FeatureItems items = test::load_items(test::write_shapefile_set(dir.path(), setup));
        ASSERT_EQ(items.size(), wkts.size());
        for (std::size_t i = 0; i < wkts.size(); ++i) {
            SCOPED_TRACE(i);
            ParcelShape shape;
            ASSERT_TRUE(read_parcel_shape(items.geometry(qsizetype(i)), shape));
            const ParcelMeasures m = measure_parcel(shape);
            const Figures own = planar(wkts[i]);
            EXPECT_TRUE(m.has_area);
            EXPECT_NEAR(m.area_m2, own.area, own.area * 0.005);
            EXPECT_NEAR(m.perimeter_m, own.perimeter, own.perimeter * 0.005);
        }
    }
}

TEST(ParcelMeasures, LinesHaveALengthAndOffGlobeCoordinatesNoFigures)
{
    ParcelShape line;
    ASSERT_TRUE(read_parcel_shape(test::wkb_of("LINESTRING (127 37, 127 37.001)"), line));
    const ParcelMeasures m = measure_parcel(line);
    EXPECT_FALSE(m.has_area);
    EXPECT_NEAR(m.perimeter_m, 110.96, 0.05);  // a thousandth of a degree of latitude at 37°N

    ParcelShape far;
    ASSERT_TRUE(read_parcel_shape(test::wkb_of("POLYGON ((200000 450000, 200010 450000, 200010 450010, 200000 450000))"), far));
    EXPECT_TRUE(std::isnan(measure_parcel(far).area_m2));
}

}  // namespace
}  // namespace navrik
