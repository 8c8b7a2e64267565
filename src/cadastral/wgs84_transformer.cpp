/*
 * Builds one GDAL transformation from the source CRS to EPSG:4326 at construction, then runs
 * coordinate arrays through it in place. A failure while building becomes an Error with the common
 * WGS84 prefix, whereas points that fail during a run are only marked in the ok array.
 */
#include "cadastral/wgs84_transformer.h"

#include "cadastral/spatial_ref.h"
#include "common/error.h"

#include <cmath>

#include <ogr_spatialref.h>

namespace navrik {

namespace {

CoordTransformPtr make_transformation(const OGRSpatialReference& source)
{
    SpatialRefPtr wgs84;
    try {
        wgs84 = spatial_ref_from_epsg(4326);
    } catch (const Error& e) {
        throw Error(wgs84_failure(e.message()));
    }
    QuietGdalErrors quiet;
    CoordTransformPtr ct(OGRCreateCoordinateTransformation(&source, wgs84.get()));
    if (!ct)
        throw Error(wgs84_failure(last_gdal_error(QStringLiteral("좌표 변환을 만들 수 없습니다."))));
    return ct;
}

void run(OGRCoordinateTransformation& ct, std::size_t n, double* x, double* y, int* ok)
{
    // Cleared first, so an entry that the call leaves untouched counts as failed.
    for (std::size_t i = 0; i < n; ++i)
        ok[i] = 0;
    // Success is judged point by point from ok; n must fit in an int.
    ct.Transform(int(n), x, y, nullptr, nullptr, ok);
    for (std::size_t i = 0; i < n; ++i)
        if (ok[i] && !(std::isfinite(x[i]) && std::isfinite(y[i])))
            ok[i] = 0;
}

}  // namespace

QString wgs84_failure(const QString& detail)
{
    return QStringLiteral("WGS84 변환 실패: %1").arg(detail);
}

Wgs84Transformer::Wgs84Transformer(const OGRSpatialReference& source) : ct_(make_transformation(source)) {}

Wgs84Transformer::~Wgs84Transformer() = default;

void Wgs84Transformer::transform(std::size_t n, double* x, double* y, int* ok)
{
    run(*ct_, n, x, y, ok);
}

CoordTransformPtr Wgs84Transformer::inverse() const
{
    // GetInverse returns a new object, which the returned pointer then owns.
    return CoordTransformPtr(ct_->GetInverse());
}

}  // namespace navrik
