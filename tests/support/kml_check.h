#pragma once

// Reading written KML and KMZ files back the way a GIS user would open them: through
// GDAL's KML driver (a KMZ through its doc.kml) or its LIBKML driver.

#include <QString>

#include <utility>
#include <vector>

namespace navrik::test {

using LonLatList = std::vector<std::pair<double, double>>;  // (lon, lat) per point

struct ReadKmlFeature {
    QString name;
    QString description;
    std::vector<std::vector<LonLatList>> polygons;  // per polygon: its outer ring, then its holes
    std::vector<LonLatList> lines;
    std::vector<std::pair<double, double>> points;
    std::vector<std::pair<QString, QString>> fields;  // every other field, as the driver names it
};

struct ReadKmlLayer {
    QString name;
    std::vector<ReadKmlFeature> features;
};

// Whether this GDAL has the driver (LIBKML is optional).
bool has_gdal_driver(const char* name);

// The layers of the file in the order the driver lists them. Throws std::runtime_error
// when the driver cannot open the file.
std::vector<ReadKmlLayer> read_kml(const QString& path, const char* driver);

}  // namespace navrik::test
