#pragma once

// Checks on written GPX files: schema validation with xmllint, and reading a file back
// through GDAL's GPX driver, the way a GIS user would open it.

#include <QString>

#include <utility>
#include <vector>

namespace navrik::test {

struct SchemaCheck {
    bool valid = false;
    QString output;  // xmllint's messages, for the failure report
};

// xmllint --noout --nonet --schema <GPX 1.1 schema> path
SchemaCheck validate_gpx(const QString& path);

struct ReadWaypoint {
    double lat = 0.0;
    double lon = 0.0;
    QString name;
};

struct ReadTrack {
    QString name;
    std::vector<std::vector<std::pair<double, double>>> segments;  // (lat, lon) per point
};

struct ReadGpx {
    std::vector<ReadWaypoint> waypoints;
    std::vector<ReadTrack> tracks;
};

// The "waypoints" and "tracks" layers of the file as GDAL reads them. Throws
// std::runtime_error if GDAL cannot open the file as GPX.
ReadGpx read_gpx(const QString& path);

// Every .gpx file in `folder` validates against the schema and opens in GDAL
// (GoogleTest expectations, one trace per file).
void expect_folder_gpx_valid(const QString& folder);

}  // namespace navrik::test
