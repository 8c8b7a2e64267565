/*
 * Flattens a geometry into separate LineStrings, each copied from the input. Lines are cloned,
 * polygons give only their exterior ring, so holes are dropped, and collections are walked
 * recursively in member order. Null, empty and point geometries add nothing. The helpers rely on
 * context.fail not returning, since they go on to use the value they have just checked.
 */
#include "geometry/geom_to_lines.h"

#include <geos_c.h>

namespace navrik {

namespace {

bool is_empty(const GeosContext& context, const GEOSGeometry* geom)
{
    const char empty = GEOSisEmpty_r(context.handle(), geom);
    // GEOS predicates answer 0 or 1, and 2 when an exception occurred.
    if (empty == 2)
        context.fail("지오메트리가 비었는지 알 수 없습니다.");
    return empty == 1;
}

int member_count(const GeosContext& context, const GEOSGeometry* geom)
{
    const int count = GEOSGetNumGeometries_r(context.handle(), geom);
    // Unchecked, a negative count would run the callers' loops zero times and pass for a geometry
    // without members.
    if (count < 0)
        context.fail("지오메트리의 구성 요소를 읽을 수 없습니다.");
    return count;
}

// The returned member still belongs to `geom`: it must not be destroyed and is valid only as long
// as `geom` is.
const GEOSGeometry* member(const GeosContext& context, const GEOSGeometry* geom, int i)
{
    const GEOSGeometry* part = GEOSGetGeometryN_r(context.handle(), geom, i);
    if (!part)
        context.fail("지오메트리의 구성 요소를 읽을 수 없습니다.");
    return part;
}

// Lines are copied because a member belongs to its parent, while the result needs geometries of
// its own.
GeosGeometry clone(const GeosContext& context, const GEOSGeometry* geom)
{
    GEOSGeometry* copy = GEOSGeom_clone_r(context.handle(), geom);
    if (!copy)
        context.fail("선을 복사할 수 없습니다.");
    return GeosGeometry(context, copy);
}

// A new LineString over a copy of the ring's coordinates, as stored: same start, same
// direction, Z kept if present.
GeosGeometry line_from_ring(const GeosContext& context, const GEOSGeometry* ring)
{
    const GEOSContextHandle_t h = context.handle();
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
    if (!seq)
        context.fail("외곽 링의 좌표를 읽을 수 없습니다.");
    // The ring keeps ownership of `seq`, but creating a line takes ownership of the sequence it is
    // given, so it must get a copy.
    GEOSCoordSequence* copy = GEOSCoordSeq_clone_r(h, seq);
    if (!copy)
        context.fail("외곽 링의 좌표를 복사할 수 없습니다.");
    // On success the new line owns `copy`; on failure GEOS has already freed it.
    GEOSGeometry* line = GEOSGeom_createLineString_r(h, copy);
    if (!line)
        context.fail("외곽선을 만들 수 없습니다.");
    return GeosGeometry(context, line);
}

void add_exterior(const GeosContext& context, const GEOSGeometry* polygon,
                  std::vector<GeosGeometry>& out)
{
    const GEOSGeometry* ring = GEOSGetExteriorRing_r(context.handle(), polygon);
    if (ring && !is_empty(context, ring))
        out.push_back(line_from_ring(context, ring));
}

void collect(const GeosContext& context, const GEOSGeometry* geom, std::vector<GeosGeometry>& out)
{
    if (!geom || is_empty(context, geom))
        return;

    switch (GEOSGeomTypeId_r(context.handle(), geom)) {
    case GEOS_LINESTRING:
        out.push_back(clone(context, geom));
        return;
    case GEOS_LINEARRING:
        // A ring stands in as a line; hand on a true LineString like every other case.
        out.push_back(line_from_ring(context, geom));
        return;
    case GEOS_MULTILINESTRING:
        for (int i = 0, n = member_count(context, geom); i < n; ++i) {
            const GEOSGeometry* part = member(context, geom, i);
            // Empty members are skipped one by one, since a multi-part geometry that is not empty
            // can still contain them.
            if (!is_empty(context, part))
                out.push_back(clone(context, part));
        }
        return;
    case GEOS_POLYGON:
        add_exterior(context, geom, out);
        return;
    case GEOS_MULTIPOLYGON:
        for (int i = 0, n = member_count(context, geom); i < n; ++i) {
            const GEOSGeometry* part = member(context, geom, i);
            if (!is_empty(context, part))
                add_exterior(context, part, out);
        }
        return;
    case GEOS_GEOMETRYCOLLECTION:
        // No check for empty members is needed here, because collect makes that test itself on
        // entry.
        for (int i = 0, n = member_count(context, geom); i < n; ++i)
            collect(context, member(context, geom, i), out);
        return;
    // GEOS returns -1 when it cannot tell the type, which must not be taken for a geometry without
    // an outline.
    case -1:
        context.fail("지오메트리 종류를 알 수 없습니다.");
    default:
        return;  // points and multipoints have no outline
    }
}

}  // namespace

std::vector<GeosGeometry> _geom_to_lines(const GeosContext& context, const GEOSGeom_t* geom)
{
    std::vector<GeosGeometry> lines;
    collect(context, geom, lines);
    return lines;
}

}  // namespace navrik
