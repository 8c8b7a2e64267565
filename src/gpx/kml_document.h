#pragma once

// The KML this program writes for Google Earth: one document, one folder per parcel
// holding the parcel's true shape (holes as holes) and its corners as the vertex file
// names and places them. Texts are plain; the serialiser escapes them.

#include "geometry/xy.h"
#include "gpx/gpx_document.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace navrik {

// Where Google Earth's camera looks from straight above: a point and its distance.
struct KmlLookAt {
    double lon = 0.0;
    double lat = 0.0;
    double range_m = 0.0;
};

struct KmlPolygon {
    std::vector<XY> outer;               // closed ring, lon/lat
    std::vector<std::vector<XY>> holes;  // closed rings
};

struct KmlShape {
    QString name;
    QStringList description;  // lines of plain text
    std::vector<std::pair<QString, QString>> data;  // attribute columns and values
    std::vector<KmlPolygon> polygons;
    std::vector<std::vector<XY>> lines;  // line parts
};

struct KmlFolder {
    QString name;
    std::optional<KmlLookAt> look_at;
    KmlShape shape;
    std::vector<GpxWaypoint> corners;
};

struct KmlDocument {
    QString name;
    std::optional<KmlLookAt> look_at;
    std::vector<KmlFolder> folders;
};

}  // namespace navrik
