/*
 * Saves a KML document as plain KML or zipped as KMZ. Both writers take the same path: the
 * coordinates are checked, the complete output is built in memory, and only then does the atomic
 * write touch the output path.
 */
#include "gpx/write_kml_file.h"

#include "gpx/atomic_file.h"
#include "gpx/kmz_archive.h"
#include "gpx/lon_lat_range.h"
#include "gpx/serialize_kml.h"

namespace navrik {

namespace {

void check_points(const std::vector<XY>& points)
{
    // Points keep longitude in x and latitude in y, while is_lon_lat takes latitude first, hence y
    // before x.
    for (const XY& p : points)
        if (!is_lon_lat(p.y, p.x))
            throw_out_of_lon_lat_range();
}

// Google Earth puts a point off the globe somewhere else, or nowhere: refused, as
// the GPX files refuse it.
void check_coordinates(const KmlDocument& document)
{
    for (const KmlFolder& folder : document.folders) {
        for (const KmlPolygon& polygon : folder.shape.polygons) {
            check_points(polygon.outer);
            for (const auto& hole : polygon.holes)
                check_points(hole);
        }
        // Lines and corners are checked as well as polygons, since one bad point anywhere must
        // stop the file.
        for (const auto& line : folder.shape.lines)
            check_points(line);
        for (const GpxWaypoint& corner : folder.corners)
            if (!is_lon_lat(corner.lat, corner.lon))
                throw_out_of_lon_lat_range();
    }
}

}  // namespace

void write_kml_file(const QString& out_path, const KmlDocument& document)
{
    check_coordinates(document);
    write_file_atomically(out_path, serialize_kml(document));
}

void write_kmz_file(const QString& out_path, const KmlDocument& document)
{
    check_coordinates(document);
    write_file_atomically(out_path, kmz_bytes(serialize_kml(document)));
}

}  // namespace navrik
