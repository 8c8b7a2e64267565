/*
 * Answers point and box picks in stages of rising cost. The index yields candidates from rounded
 * boxes, the exact bounds of the stored WKB drop further misses, and GEOS tests the shapes that
 * remain. Both picks sort the candidates first, because the index returns them in its own order,
 * and that makes the results ascending. The GEOS context and WKB reader live in one hidden struct
 * and are reused from pick to pick.
 */
#include "preview/parcel_pick.h"

#include "geometry/geos_context.h"
#include "preview/parcel_shape.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>

namespace navrik {

// The context is declared first, so it is destroyed last; the destructor body still needs its
// handle to free the reader.
struct ParcelPicker::Geos {
    GeosContext context;
    GEOSWKBReader* reader = nullptr;

    Geos()
    {
        reader = GEOSWKBReader_create_r(context.handle());
        if (!reader)
            context.fail("WKB 읽기 도구를 만들 수 없습니다.");
    }
    ~Geos() { GEOSWKBReader_destroy_r(context.handle(), reader); }

    // Frees its geometry at the end of the scope. A copy would free the same geometry twice, so
    // the functions below return it as an unnamed temporary, built in place.
    struct Owned {
        GEOSContextHandle_t handle;
        GEOSGeometry* geometry;
        ~Owned()
        {
            if (geometry)
                GEOSGeom_destroy_r(handle, geometry);
        }
    };

    // Bytes GEOS cannot parse give a null geometry, which both picks treat as no hit.
    Owned read(QByteArrayView wkb) const
    {
        return {context.handle(), GEOSWKBReader_read_r(context.handle(), reader,
                                                       reinterpret_cast<const unsigned char*>(wkb.data()),
                                                       std::size_t(wkb.size()))};
    }

    // The box as the geometry it is: a polygon, or the line or point it shrinks to.
    Owned shape_of(const GeoBox& box) const
    {
        GEOSContextHandle_t h = context.handle();
        if (box.width() > 0 && box.height() > 0)
            return {h, GEOSGeom_createRectangle_r(h, box.min_x, box.min_y, box.max_x, box.max_y)};
        if (box.width() == 0 && box.height() == 0)
            return {h, GEOSGeom_createPointFromXY_r(h, box.min_x, box.min_y)};
        // For a box that is not empty, just one side is zero here, so the two corners are the ends
        // of a horizontal or vertical line.
        GEOSCoordSequence* line = GEOSCoordSeq_create_r(h, 2, 2);
        if (!line)
            return {h, nullptr};
        GEOSCoordSeq_setXY_r(h, line, 0, box.min_x, box.min_y);
        GEOSCoordSeq_setXY_r(h, line, 1, box.max_x, box.max_y);
        // The line string takes ownership of the sequence, so it is not freed here.
        return {h, GEOSGeom_createLineString_r(h, line)};
    }
};

namespace {

bool finite(const GeoBox& box)
{
    return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) &&
           std::isfinite(box.max_y);
}

// Shared edges count as inside. An empty inner box is refused, since it says nothing about where
// the parcel lies.
bool box_within(const GeoBox& inner, const GeoBox& outer)
{
    return !inner.empty() && outer.min_x <= inner.min_x && inner.max_x <= outer.max_x && outer.min_y <= inner.min_y &&
           inner.max_y <= outer.max_y;
}

}  // namespace

ParcelPicker::ParcelPicker() : geos_(std::make_unique<Geos>()) {}

ParcelPicker::~ParcelPicker() = default;

Positions ParcelPicker::parcels_holding(const FeatureItems& items, const ParcelIndex& index, double lon,
                                        double lat) const
{
    Positions found;
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return found;
    const GeoBox at{lon, lat, lon, lat};
    Positions candidates = index.query(at);
    if (candidates.empty())
        return found;
    std::sort(candidates.begin(), candidates.end());
    const Geos::Owned point = geos_->shape_of(at);
    if (!point.geometry)
        return found;
    for (const qsizetype position : candidates) {
        const QByteArrayView wkb = items.geometry(position);
        // The index's boxes are rounded outward; the exact box settles most misses.
        if (!wkb_bounds(wkb).intersects(at))
            continue;
        // GEOS returns 2 when a predicate fails, so comparing with 1 keeps failures out of the
        // result.
        const Geos::Owned shape = geos_->read(wkb);
        // Intersects, not contains: an edge belongs to its parcel.
        if (shape.geometry && GEOSIntersects_r(geos_->context.handle(), shape.geometry, point.geometry) == 1)
            found.push_back(position);
    }
    return found;
}

Positions ParcelPicker::parcels_meeting(const FeatureItems& items, const ParcelIndex& index, const GeoBox& box) const
{
    Positions found;
    if (box.empty() || !finite(box))
        return found;
    Positions candidates = index.query(box);
    if (candidates.empty())
        return found;
    std::sort(candidates.begin(), candidates.end());
    GEOSContextHandle_t h = geos_->context.handle();
    const Geos::Owned rect = geos_->shape_of(box);
    if (!rect.geometry)
        return found;
    // One rectangle is tested against many parcels, so it is prepared once. The prepared form
    // refers to rect's geometry and must be destroyed before rect goes out of scope.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, rect.geometry);
    if (!prepared)
        return found;
    found.reserve(candidates.size());
    for (const qsizetype position : candidates) {
        const QByteArrayView wkb = items.geometry(position);
        const GeoBox bounds = wkb_bounds(wkb);
        if (!bounds.intersects(box))
            continue;
        // Every point of a parcel whose box lies inside the rectangle is inside it.
        if (box_within(bounds, box)) {
            found.push_back(position);
            continue;
        }
        const Geos::Owned shape = geos_->read(wkb);
        if (shape.geometry && GEOSPreparedIntersects_r(h, prepared, shape.geometry) == 1)
            found.push_back(position);
    }
    GEOSPreparedGeom_destroy_r(h, prepared);
    return found;
}

}  // namespace navrik
