#pragma once

// A parcel's rings read straight from its stored WKB (2D, little-endian ISO, as the
// parcel list keeps it), for drawing and measuring without a GEOS geometry.

#include "geometry/xy.h"
#include "preview/geo_box.h"

#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace navrik {

enum class RingRole : std::uint8_t {
    Outer,  // the exterior ring of a polygon part: what the outline file holds
    Hole,   // an interior ring: not exported
    Line,   // a line part
};

struct ShapeRing {
    RingRole role = RingRole::Outer;
    std::uint32_t first = 0;  // into ParcelShape::points
    std::uint32_t count = 0;
};

// Kept and refilled across parcels, so drawing a frame allocates little.
struct ParcelShape {
    std::vector<XY> points;
    std::vector<ShapeRing> rings;

    void clear()
    {
        points.clear();
        rings.clear();
    }
    const XY* begin_of(const ShapeRing& ring) const { return points.data() + ring.first; }
};

// Fills `out` with the rings and line parts of `wkb`, in WKB order (points give
// nothing). Returns false, leaving `out` empty, when the bytes are not a 2D
// little-endian ISO WKB geometry.
bool read_parcel_shape(QByteArrayView wkb, ParcelShape& out);

// The box of every coordinate of `wkb` (empty for an empty geometry or bad bytes).
// One quick pass that allocates nothing: the spatial index reads every parcel so.
GeoBox wkb_bounds(QByteArrayView wkb);

}  // namespace navrik
