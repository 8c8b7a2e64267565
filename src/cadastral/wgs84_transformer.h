#pragma once

// Transforms coordinate arrays from a layer's CRS to EPSG:4326 with x = longitude
// and y = latitude, in place. One per thread: GDAL transformations are not shared
// between threads.

#include "cadastral/gdal_owners.h"

#include <cstddef>
#include <memory>

namespace navrik {

class Wgs84Transformer {
public:
    // Throws Error("WGS84 변환 실패: ...") when no transformation can be made.
    explicit Wgs84Transformer(const OGRSpatialReference& source);
    ~Wgs84Transformer();
    Wgs84Transformer(const Wgs84Transformer&) = delete;
    Wgs84Transformer& operator=(const Wgs84Transformer&) = delete;

    // ok[i] becomes nonzero for each point that transformed to finite numbers.
    void transform(std::size_t n, double* x, double* y, int* ok);

    // The same transformation the other way, from WGS84 back to the source CRS;
    // null when PROJ cannot invert it.
    CoordTransformPtr inverse() const;

private:
    CoordTransformPtr ct_;
};

// "WGS84 변환 실패: {detail}"
QString wgs84_failure(const QString& detail);

}  // namespace navrik
