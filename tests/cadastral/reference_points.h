#pragma once

// Independent references for the cadastral tests: the points of a WKB geometry as
// GDAL parses it, and coordinates transformed by the gdaltransform program (PROJ
// through GDAL's own tool, traditional x = longitude order).

#include <QByteArray>

#include <utility>
#include <vector>

namespace navrik::test {

using XY = std::pair<double, double>;

// Every vertex of the geometry, rings and parts in WKB order; Z and M dropped.
std::vector<XY> points_of_wkb(const QByteArray& wkb);

// `points` from EPSG:`from_epsg` to EPSG:4326 as (longitude, latitude). Fails the
// test (and returns nothing) when gdaltransform cannot be run.
std::vector<XY> gdaltransform_to_wgs84(int from_epsg, const std::vector<XY>& points);

}  // namespace navrik::test
