/*
 * Joins the GEOS side to the plain corner rule: line_coordinates reads the line, and the threshold
 * and mode pass through unchanged.
 */
#include "geometry/extract_corner_points.h"

#include "geometry/corner_points.h"
#include "geometry/line_coordinates.h"

namespace navrik {

std::vector<LonLat> _extract_corner_points(const GeosContext& context, const GEOSGeom_t* line,
                                           double angle_threshold, bool corners_only)
{
    return extract_corner_points(line_coordinates(context, line), angle_threshold, corners_only);
}

}  // namespace navrik
