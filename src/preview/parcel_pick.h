#pragma once

// Which parcels a point or a rectangle of the map takes, by their true shapes: holes
// are not part of a parcel, every part of a multi-part one is, and a parcel's edge
// belongs to it (so a point on an edge two parcels share lies in both, and a point
// inside the union of the parcels always lies in one). The index finds the few
// candidates; GEOS decides on each one's stored WKB.

#include "cadastral/feature_item.h"
#include "preview/geo_box.h"
#include "preview/parcel_index.h"

#include <memory>

namespace navrik {

class ParcelPicker {
public:
    ParcelPicker();
    ~ParcelPicker();
    ParcelPicker(const ParcelPicker&) = delete;
    ParcelPicker& operator=(const ParcelPicker&) = delete;

    // Every parcel whose shape holds (lon, lat), edges included, in ascending position.
    Positions parcels_holding(const FeatureItems& items, const ParcelIndex& index, double lon, double lat) const;

    // Every parcel whose shape meets `box` (touching counts), in ascending position.
    // An empty box meets nothing; a box of no width or height is the line or point it is.
    Positions parcels_meeting(const FeatureItems& items, const ParcelIndex& index, const GeoBox& box) const;

private:
    struct Geos;
    std::unique_ptr<Geos> geos_;
};

}  // namespace navrik
