#pragma once

// The selection as the other formats (Google Earth, the parcel sheet, the corner
// table) take it: the merged save's parcels in selection order, each with its true
// shape, its measures and exactly the waypoints of the vertex file, the latter also
// in the map's own system. Gathered once per save, so the three cannot differ.

#include "cadastral/feature_item.h"
#include "cadastral/map_plane.h"
#include "gpx/gpx_document.h"
#include "preview/geo_box.h"
#include "preview/parcel_measures.h"
#include "preview/parcel_shape.h"

#include <QString>
#include <optional>
#include <vector>

namespace navrik {

struct ExportParcel {
    qsizetype position = -1;  // in the parcel list
    QString lot;              // name_raw
    ParcelShape shape;        // rings in WKB order: each exterior ring before its holes
    GeoBox box;               // of the finite coordinates of the shape
    ParcelMeasures measures;
    std::vector<GpxWaypoint> corners;              // as the vertex file has them
    std::vector<std::optional<PlanePoint>> plane;  // one per corner; none without a map system
};

// The parcels at the positions of `selection`, in its order. Like the merged save,
// a parcel that yields no outline line is left out. Plane coordinates come from
// `plane` when one is given. Throws navrik::Error: the selection-list error for a
// position outside the list, the lon/lat range error of the vertex file, and
// "추출된 꼭지점이 없습니다." when no parcel gave a single corner.
std::vector<ExportParcel> gather_export_parcels(const FeatureItems& items, const Positions& selection,
                                                double corner_angle, bool corners_only,
                                                const MapPlane* plane);

}  // namespace navrik
