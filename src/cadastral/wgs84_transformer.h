#pragma once

// Transforms coordinate arrays from a layer's CRS to EPSG:4326 with x = longitude
// and y = latitude, in place. With a helper thread, each call transforms half of
// the points there and half here, at the same time: the transform is most of the
// cost of building a parcel list. The helper only computes; every allocation of
// the build stays on the calling thread.

#include "cadastral/gdal_owners.h"

#include <cstddef>
#include <memory>

namespace navrik {

class Wgs84Transformer {
public:
    // Throws Error("WGS84 변환 실패: ...") when no transformation can be made.
    Wgs84Transformer(const OGRSpatialReference& source, bool use_helper_thread);
    ~Wgs84Transformer();
    Wgs84Transformer(const Wgs84Transformer&) = delete;
    Wgs84Transformer& operator=(const Wgs84Transformer&) = delete;

    // ok[i] becomes nonzero for each point that transformed to finite numbers.
    void transform(std::size_t n, double* x, double* y, int* ok);

private:
    class Helper;
    CoordTransformPtr ct_;
    std::unique_ptr<Helper> helper_;
};

// "WGS84 변환 실패: {detail}"
QString wgs84_failure(const QString& detail);

}  // namespace navrik
