#pragma once

#include "cadastral/feature_item.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace navrik::test {

// A parcel as the loader would make it: 2D ISO WKB, little endian, built by GDAL from WKT.
FeatureItem make_item(const QString& name, const char* wkt);

// The same from an OGR geometry given as raw (x, y) pairs of one LineString, so tests can
// put NaN or infinite values in (WKT cannot spell them portably).
FeatureItem make_line_item(const QString& name, const std::vector<std::pair<double, double>>& xy);

// Bytes of a whole file, or an empty array with `exists` false when there is none.
QByteArray file_bytes(const QString& path, bool* exists = nullptr);

}  // namespace navrik::test
