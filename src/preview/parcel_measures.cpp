/*
 * Sums geodesic lengths and areas over a parcel's rings, then turns the sums into display text.
 * Line parts are measured segment by segment, while polygon rings go to GeographicLib as latitude
 * and longitude arrays. The has_area flag set along the way decides whether the text speaks of an
 * area or of a length.
 */
#include "preview/parcel_measures.h"

#include <geodesic.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

namespace navrik {

namespace {

const geod_geodesic& wgs84()
{
    static const geod_geodesic g = [] {
        geod_geodesic out{};
        geod_init(&out, 6378137.0, 1 / 298.257223563);
        return out;
    }();
    return g;
}

QString metres(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    // Grouped digits: a district's area runs into the millions of square metres.
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

bool on_globe(const XY& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.y) <= 90.0 && std::abs(p.x) <= 180.0;
}

}  // namespace

ParcelMeasures measure_parcel(const ParcelShape& shape)
{
    ParcelMeasures m;
    std::vector<double> lats, lons;
    for (const ShapeRing& ring : shape.rings) {
        const XY* p = shape.begin_of(ring);
        for (std::uint32_t i = 0; i < ring.count; ++i)
            if (!on_globe(p[i])) {
                // One bad coordinate discards the sums so far, so no partial figure is shown;
                // metres() prints NaN as "-".
                m.area_m2 = m.perimeter_m = std::numeric_limits<double>::quiet_NaN();
                m.has_area = m.has_area || ring.role != RingRole::Line;
                return m;
            }
        if (ring.role == RingRole::Line) {
            for (std::uint32_t i = 1; i < ring.count; ++i) {
                double s = 0;
                // x is longitude and y latitude, but the geodesic call takes latitude first.
                geod_inverse(&wgs84(), p[i - 1].y, p[i - 1].x, p[i].y, p[i].x, &s, nullptr, nullptr);
                m.perimeter_m += s;
            }
            continue;
        }
        lats.clear();
        lons.clear();
        // The closing repeat adds nothing: the polygon is closed by the function.
        const std::uint32_t n = ring.count > 1 && p[0].x == p[ring.count - 1].x && p[0].y == p[ring.count - 1].y
                                    ? ring.count - 1
                                    : ring.count;
        for (std::uint32_t i = 0; i < n; ++i) {
            lats.push_back(p[i].y);
            lons.push_back(p[i].x);
        }
        double area = 0, perimeter = 0;
        if (n > 0)
            geod_polygonarea(&wgs84(), lats.data(), lons.data(), int(n), &area, &perimeter);
        m.perimeter_m += perimeter;
        // The sign of the computed area follows the ring's winding, so it is dropped and the role
        // decides: an outer ring of 500 and a hole of 80 give 420 whichever way they run.
        m.area_m2 += ring.role == RingRole::Hole ? -std::abs(area) : std::abs(area);
        m.has_area = true;
    }
    return m;
}

QString measures_text(const ParcelMeasures& measures)
{
    if (!measures.has_area)
        return QStringLiteral("길이 %1 m").arg(metres(measures.perimeter_m, 1));
    return QStringLiteral("면적 %1 m² · 둘레 %2 m").arg(metres(measures.area_m2, 1), metres(measures.perimeter_m, 1));
}

}  // namespace navrik
