#pragma once

// The map's own coordinates of points the parcel list holds in WGS84, as a survey
// table writes them: X north and Y east, in the map's system. The parcel list keeps
// WGS84 only, so they are found by the load's own transformation run backwards,
// exactly: PROJ's inverse of a seven-parameter shift misses the map's vertices by
// millimetres, so its result is refined until the load's forward transformation gives
// the WGS84 point again.

#include "cadastral/cadastral_layer.h"
#include "cadastral/feature_item.h"
#include "cadastral/gdal_owners.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace navrik {

class Wgs84Transformer;

struct PlanePoint {
    double x_north = 0.0;
    double y_east = 0.0;
};

struct LonLatPoint {
    double lon = 0.0;
    double lat = 0.0;
};

// The map's system as a reader of a geospatial file names it: its EPSG code where it
// has one, its WKT (for Korea's Bessel systems with the Korean 1985 -> WGS84 shift as
// TOWGS84, so a reader that knows only the WKT shifts the datum too).
struct MapSystemDescription {
    std::optional<int> epsg;
    QString wkt;
    bool projected = false;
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
    // The load reached WGS84 only by changing the ellipsoid (datum_shift.h): places
    // taken back from WGS84 are then hundreds of metres from the map's own.
    bool datum_unconfirmed() const { return datum_unconfirmed_; }

    // One entry per point, nothing where the transformation fails.
    std::vector<std::optional<PlanePoint>> from_wgs84(const std::vector<LonLatPoint>& points) const;

    // Longitude and latitude on the map's own datum (Korean 1985's for a Bessel map),
    // nothing where the transformation fails.
    std::vector<std::optional<LonLatPoint>> geographic_from_wgs84(const std::vector<LonLatPoint>& points) const;

    MapSystemDescription description() const;

private:
    // The points in the map's system (easting, northing or lon, lat), in place.
    void to_map(std::vector<double>& x, std::vector<double>& y, std::vector<int>& ok) const;
    // Whether a reader that knows only the code, and so EPSG's own way to WGS84, puts
    // the map where the load put it.
    bool code_agrees(int epsg) const;

    QString system_;
    bool projected_ = false;
    bool datum_unconfirmed_ = false;
    SpatialRefPtr crs_;
    std::unique_ptr<Wgs84Transformer> forward_;
    CoordTransformPtr back_;
    CoordTransformPtr to_geographic_;  // projected maps: onto their own datum's lon/lat
};

}  // namespace navrik
