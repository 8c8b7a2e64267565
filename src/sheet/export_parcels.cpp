/*
 * Turns the selected positions into the parcel list that the other export formats build on. For
 * each position it parses the WGS84 geometry, measures it, adds its corner waypoints and, when
 * given a map plane, their plane coordinates. A parcel without an outline is skipped, so an index
 * into the result need not match an index into the selection; `position` keeps the link to the
 * items.
 */
#include "sheet/export_parcels.h"

#include "common/error.h"
#include "geometry/geos_context.h"
#include "gpx/corner_waypoints.h"
#include "gpx/gpx_writers.h"

#include <cmath>

namespace navrik {

namespace {

bool has_outline(const ParcelShape& shape)
{
    for (const ShapeRing& ring : shape.rings)
        if (ring.role != RingRole::Hole)
            return true;
    return false;
}

GeoBox finite_box(const ParcelShape& shape)
{
    // NaN and infinite coordinates are left out so that they cannot spoil the box or its centre.
    GeoBox box;
    for (const XY& p : shape.points)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            box.add(p.x, p.y);
    return box;
}

}  // namespace

std::vector<ExportParcel> gather_export_parcels(const FeatureItems& items, const Positions& selection,
                                                double corner_angle, bool corners_only,
                                                const MapPlane* plane)
{
    const GeosContext context;
    std::vector<ExportParcel> parcels;
    parcels.reserve(selection.size());
    std::size_t total = 0;
    for (const qsizetype position : selection) {
        const FeatureItem item = selected_item(items, position);
        ExportParcel parcel;
        if (!read_parcel_shape(item.geom_wgs84, parcel.shape) || !has_outline(parcel.shape))
            continue;
        parcel.position = position;
        parcel.lot = item.name_raw;
        parcel.box = finite_box(parcel.shape);
        parcel.measures = measure_parcel(parcel.shape);
        // The very function behind the vertex files: the same points, the same names.
        total += std::size_t(append_corner_waypoints(context, item, corner_angle, corners_only, parcel.corners));
        if (plane) {
            std::vector<LonLatPoint> points;
            points.reserve(parcel.corners.size());
            for (const GpxWaypoint& w : parcel.corners)
                points.push_back({w.lon, w.lat});
            parcel.plane = plane->from_wgs84(points);
        } else {
            // Empty optionals, one per corner, so that readers can index `plane` by corner number
            // with or without a map plane.
            parcel.plane.resize(parcel.corners.size());
        }
        parcels.push_back(std::move(parcel));
    }
    // This counts corners, not parcels: a parcel without corners stays in the list as long as
    // another one gave some.
    if (total == 0)
        throw Error(QStringLiteral("추출된 꼭지점이 없습니다."));
    return parcels;
}

}  // namespace navrik
