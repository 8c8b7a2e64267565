/*
 * Turns a parcel's stored WKB into numbered corner waypoints. The geometry is parsed and reduced
 * to outline lines, then each line's vertices are range-checked and passed to the corner
 * extraction. Both public functions run the same add_waypoints; with no result, one throws and the
 * other returns zero.
 */
#include "gpx/corner_waypoints.h"

#include "common/error.h"
#include "geometry/corner_points.h"
#include "geometry/geom_to_lines.h"
#include "geometry/line_coordinates.h"
#include "gpx/lon_lat_range.h"

namespace navrik {

namespace {

const QString NO_VERTEX_OUTLINE = QStringLiteral("꼭지점을 만들 수 없는 지오메트리입니다.");
const QString NO_VERTICES = QStringLiteral("추출된 꼭지점이 없습니다.");

int add_waypoints(const GeosContext& context, const FeatureItem& item,
                  const std::vector<GeosGeometry>& lines, double corner_angle, bool corners_only,
                  std::vector<GpxWaypoint>& out)
{
    // Set once per parcel, not per line: lines with 4 and 3 corners get suffixes 1 to 4 and 5 to
    // 7.
    int counter = 0;
    for (const GeosGeometry& line : lines) {
        const std::vector<XY> coords = line_coordinates(context, line.get());
        // A NaN vertex never counts as a corner and would silently drop out of the
        // file; the parcel's coordinates are refused as a whole instead.
        for (const XY& p : coords)
            if (!is_lon_lat(p.y, p.x))
                throw_out_of_lon_lat_range();
        for (const LonLat& p : extract_corner_points(coords, corner_angle, corners_only)) {
            ++counter;
            out.push_back(GpxWaypoint{p.lat, p.lon, item.name_raw + u'-' + QString::number(counter)});
        }
    }
    return counter;
}

std::vector<GeosGeometry> outline_lines(const GeosContext& context, const FeatureItem& item)
{
    const GeosGeometry geometry = GeosGeometry::from_wkb(context, item.geom_wgs84);
    // The parsed geometry is destroyed on return; the lines survive because the result owns them.
    return _geom_to_lines(context, geometry.get());
}

}  // namespace

std::vector<GpxWaypoint> parcel_corner_waypoints(const FeatureItem& item, double corner_angle,
                                                 bool corners_only)
{
    // Declared before the lines so that it is destroyed after them, since they release their
    // geometries through it.
    const GeosContext context;
    const auto lines = outline_lines(context, item);
    if (lines.empty())
        throw Error(NO_VERTEX_OUTLINE);
    std::vector<GpxWaypoint> waypoints;
    if (add_waypoints(context, item, lines, corner_angle, corners_only, waypoints) == 0)
        throw Error(NO_VERTICES);
    return waypoints;
}

int append_corner_waypoints(const GeosContext& context, const FeatureItem& item, double corner_angle,
                            bool corners_only, std::vector<GpxWaypoint>& out)
{
    // If a later line fails the range check, out keeps the waypoints already appended from earlier
    // lines.
    return add_waypoints(context, item, outline_lines(context, item), corner_angle, corners_only, out);
}

}  // namespace navrik
