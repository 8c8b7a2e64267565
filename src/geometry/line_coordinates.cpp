/*
 * Copies the coordinate sequence of a GEOS line into a vector of XY, turning each failed GEOS call
 * into an exception through the context.
 */
#include "geometry/line_coordinates.h"

#include <geos_c.h>

namespace navrik {

std::vector<XY> line_coordinates(const GeosContext& context, const GEOSGeom_t* line)
{
    const GEOSContextHandle_t h = context.handle();
    // The sequence still belongs to the line, so it is not destroyed here.
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, line);
    if (!seq)
        context.fail("선의 좌표를 읽을 수 없습니다.");
    unsigned int size = 0;
    if (!GEOSCoordSeq_getSize_r(h, seq, &size))
        context.fail("선의 좌표를 읽을 수 없습니다.");

    std::vector<XY> coords(size);
    for (unsigned int i = 0; i < size; ++i) {
        if (!GEOSCoordSeq_getXY_r(h, seq, i, &coords[i].x, &coords[i].y))
            context.fail("선의 좌표를 읽을 수 없습니다.");
    }
    return coords;
}

}  // namespace navrik
