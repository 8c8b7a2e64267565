#pragma once

#include "geometry/geos_context.h"
#include "geometry/xy.h"

#include <vector>

namespace navrik {

// The x and y of every coordinate of a LineString or LinearRing, in order. Z, if the
// line has it, is left out: outlines and corners are two-dimensional throughout.
std::vector<XY> line_coordinates(const GeosContext& context, const GEOSGeom_t* line);

}  // namespace navrik
