#pragma once

// The map's own coordinates of points the parcel list holds in WGS84, as a survey
// table writes them: X north and Y east, in the map's system. The parcel list keeps
// WGS84 only, so they are found by the load's own transformation run backwards.

#include "cadastral/cadastral_layer.h"
#include "cadastral/feature_item.h"
#include "cadastral/gdal_owners.h"

#include <QString>
#include <optional>
#include <vector>

namespace navrik {

struct PlanePoint {
    double x_north = 0.0;
    double y_east = 0.0;
};

struct LonLatPoint {
    double lon = 0.0;
    double lat = 0.0;
};

class MapPlane {
public:
    // The settled CRS of `layer`, for parcels of `items`. Throws Error when the
    // parcels were not built from that layer (a later load that ended early left
    // another map's layer behind: its system would put the corners elsewhere), when
    // the layer has no CRS, or when the transformation back from WGS84 cannot be made.
    MapPlane(const CadastralLayer& layer, const FeatureItems& items);
    ~MapPlane();
    MapPlane(const MapPlane&) = delete;
    MapPlane& operator=(const MapPlane&) = delete;

    // The system as the status line names it ("EPSG:5186", or its name).
    const QString& system() const { return system_; }
    // A geographic system has no plane coordinates: every point then gives nothing.
    bool projected() const { return projected_; }

    // One entry per point, nothing where the transformation fails.
    std::vector<std::optional<PlanePoint>> from_wgs84(const std::vector<LonLatPoint>& points) const;

private:
    QString system_;
    bool projected_ = false;
    CoordTransformPtr back_;
};

}  // namespace navrik
