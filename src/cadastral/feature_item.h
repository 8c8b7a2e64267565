#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace navrik {

// One parcel. Made only by the parcel-list builder, never changed afterwards.
// The geometry is kept as 2D ISO WKB (little endian) in EPSG:4326, x = longitude,
// y = latitude: a compact form that owns its bytes, so a parcel list of millions
// stays small and outlives the layer it came from. GEOS geometries are made from
// it only when outlines are needed.
struct FeatureItem {
    QString name_raw;    // trimmed, never empty
    QString name_norm;   // normalize_key(name_raw); may be empty
    QByteArray geom_wgs84;  // never empty
};

using FeatureItems = std::vector<FeatureItem>;
using Positions = std::vector<qsizetype>;

}  // namespace navrik
