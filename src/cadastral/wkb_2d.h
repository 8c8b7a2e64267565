#pragma once

// The walk over WKB geometries that the transform to WGS84 needs: collect every
// coordinate into flat arrays (so one library call transforms thousands of
// points), then write the same geometry back as 2D WKB with the new coordinates.

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace navrik {

// The ISO WKB type codes of the 2D simple features, and the nesting a real map
// never exceeds (a limit that keeps hostile bytes from exhausting the stack).
enum WkbType : std::uint32_t {
    kWkbPoint = 1,
    kWkbLineString = 2,
    kWkbPolygon = 3,
    kWkbMultiPoint = 4,
    kWkbMultiLineString = 5,
    kWkbMultiPolygon = 6,
    kWkbGeometryCollection = 7,
};
constexpr int kWkbMaxDepth = 32;

// Appends x and y of every non-empty point of `wkb` to `xs` and `ys`, in the order
// of the WKB, and returns the size of the 2D little-endian ISO WKB of the same
// geometry. Reads Point .. GeometryCollection in ISO or extended (PostGIS) WKB, of
// either byte order, with or without Z and M (dropped). Returns nothing, leaving
// xs/ys as they were, when the bytes are not such a geometry. A geometry for which
// nothing is appended is empty.
std::optional<std::size_t> wkb_collect_xy(QByteArrayView wkb, std::vector<double>& xs,
                                          std::vector<double>& ys);

// Writes the 2D little-endian ISO WKB of `wkb` into `out`, which holds the size that
// wkb_collect_xy returned, taking the points' coordinates from *xs and *ys in the
// same order and advancing both past them. `wkb` must have passed wkb_collect_xy.
void wkb_write_2d(QByteArrayView wkb, const double*& xs, const double*& ys, char* out);

}  // namespace navrik
