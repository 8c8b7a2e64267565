#pragma once

// The waypoints of a parcel's vertex file, made in one place for the vertex writers
// and for anything that shows them before saving, so that the two never differ.

#include "cadastral/feature_item.h"
#include "geometry/geos_context.h"
#include "gpx/gpx_document.h"

#include <vector>

namespace navrik {

// The waypoints of one parcel, in file order, named "{name_raw}-{k}" with k running on
// across its outline lines. Throws navrik::Error with the text the single vertex
// writer fails with: "꼭지점을 만들 수 없는 지오메트리입니다." (no outline line),
// "추출된 꼭지점이 없습니다." (no waypoint), or the lon/lat range error.
std::vector<GpxWaypoint> parcel_corner_waypoints(const FeatureItem& item, double corner_angle,
                                                 bool corners_only);

// Appends the waypoints of one parcel to `out` and returns how many; a parcel without
// an outline line adds none. Throws the lon/lat range error, as above.
int append_corner_waypoints(const GeosContext& context, const FeatureItem& item, double corner_angle,
                            bool corners_only, std::vector<GpxWaypoint>& out);

}  // namespace navrik
