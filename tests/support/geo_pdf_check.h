#pragma once

// A geospatial PDF as a reader sees it: GDAL's PDF driver (gdalinfo -json) gives each
// page's coordinate system, neatline and geotransform, qpdf checks the file. Marks
// are positions on paper of places on the ground: each place, taken through the page's
// georeferencing as GDAL reads it, must land within 0.3 mm of its mark.

#include <QPointF>
#include <QString>

#include <array>
#include <vector>

namespace navrik::test {

struct GeoMark {
    double lon = 0, lat = 0;  // WGS84
    QPointF mm;               // where the page draws it, from the page's top left corner
};

struct GeoPageExpectation {
    std::size_t page = 1;  // counted from 1
    int epsg = 0;
    // The map frame's corners in that system (x easting or longitude), and how far the
    // neatline's may be from them (1 cm on the ground, in the system's units).
    std::array<QPointF, 4> frame;
    double tolerance = 0.01;
    std::vector<GeoMark> marks;
};

struct GeoPdfExpectation {
    std::vector<GeoPageExpectation> georeferenced;
    std::vector<std::size_t> plain;  // pages (from 1) that carry no georeferencing
};

// GoogleTest expectations. On Windows the file goes to the host with what it must
// hold ("FILE.geo", read by packaging/windows/test.sh with the same tools).
void expect_geo_pdf(const QString& path, const GeoPdfExpectation& expectation);

// Tolerance of 1 cm on the ground in degrees of latitude and longitude at `lat`.
double centimetre_in_degrees(double lat);

}  // namespace navrik::test
