#pragma once

#include "geometry/geos_geometry.h"

#include <vector>

namespace navrik {

// The outline lines of a parcel geometry, in order: the exterior ring of every polygon
// part (as a new LineString, coordinates and orientation unchanged) and every non-empty
// line part. Holes and points give nothing; `geom` may be null. The lines are owned by
// the result and tied to `context`.
std::vector<GeosGeometry> _geom_to_lines(const GeosContext& context, const GEOSGeom_t* geom);

}  // namespace navrik
