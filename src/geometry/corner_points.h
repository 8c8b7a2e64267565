#pragma once

#include "geometry/xy.h"

#include <vector>

namespace navrik {

// The corners of one outline line given as its coordinates in order: the vertices
// where the line bends by at least `angle_threshold` degrees (measured in the plane
// of the degree values), or every vertex when `corners_only` is off. A closed line
// (at least 4 coordinates, first == last) is tested as a ring and never yields its
// closing repeat; an open line always keeps both ends. Pure, no GEOS.
std::vector<LonLat> extract_corner_points(const std::vector<XY>& coords, double angle_threshold,
                                          bool corners_only);

}  // namespace navrik
