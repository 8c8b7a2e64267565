#pragma once

#include "geometry/geos_context.h"
#include "geometry/xy.h"

#include <vector>

namespace navrik {

// Corner points of one outline line (a LineString from _geom_to_lines), by the rule of
// extract_corner_points on its x/y coordinates.
std::vector<LonLat> _extract_corner_points(const GeosContext& context, const GEOSGeom_t* line,
                                           double angle_threshold, bool corners_only);

}  // namespace navrik
