#pragma once

// Parcels for the preview tests: WKB made by GDAL from WKT, and maps loaded through
// the program's own load from shapefile sets written in a temporary folder.

#include "cadastral/feature_item.h"

#include <QByteArray>
#include <QString>

namespace navrik::test {

// 2D little-endian ISO WKB, as the parcel list stores geometries.
QByteArray wkb_of(const QString& wkt);
FeatureItem parcel(const QString& name, const QString& wkt);

// WKT of a square of `size` degrees with its lower-left corner at (lon, lat).
QString square_deg(double lon, double lat, double size);

// A grid of `columns` x `rows` square parcels of `size` degrees from (lon, lat), named
// "{column}-{row}", in row order.
FeatureItems grid_items(int columns, int rows, double lon, double lat, double size);

// The parcels of a shapefile set as the window's load builds them (encoding "auto",
// coordinate system "AUTO", the chosen name column).
FeatureItems load_items(const QString& shp_path);

}  // namespace navrik::test
