#include "cadastral/map_plane.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/wgs84_transformer.h"
#include "common/error.h"

#include <cmath>

#include <ogr_spatialref.h>

namespace navrik {

MapPlane::MapPlane(const CadastralLayer& layer, const FeatureItems& items)
{
    const CadastralLayer::Impl& impl = layer.impl();
    if (!items.empty() && items.attribute_table() != impl.attributes.get())
        throw Error(QStringLiteral("선택한 필지는 이전에 로드한 지적도의 것입니다. 지적도를 다시 로드한 뒤 저장하세요."));
    if (!impl.crs)
        throw Error(QStringLiteral("지적도의 좌표계가 없습니다."));
    system_ = layer.crs_text();
    projected_ = impl.crs->IsProjected() != 0;
    if (!projected_)
        return;
    // The inverse of the very transformation the load used, so that the corners land
    // back on the map's own vertices and not on those of another datum shift.
    const Wgs84Transformer forward(*impl.crs);
    QuietGdalErrors quiet;
    back_ = forward.inverse();
    if (!back_)
        throw Error(QStringLiteral("지적도 좌표계로 되돌릴 수 없습니다: %1")
                        .arg(last_gdal_error(QStringLiteral("역변환을 만들 수 없습니다."))));
}

MapPlane::~MapPlane() = default;

std::vector<std::optional<PlanePoint>> MapPlane::from_wgs84(const std::vector<LonLatPoint>& points) const
{
    std::vector<std::optional<PlanePoint>> out(points.size());
    if (!back_ || points.empty())
        return out;
    std::vector<double> x(points.size()), y(points.size());
    std::vector<int> ok(points.size(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        x[i] = points[i].lon;
        y[i] = points[i].lat;
    }
    QuietGdalErrors quiet;
    back_->Transform(int(points.size()), x.data(), y.data(), nullptr, nullptr, ok.data());
    // Traditional GIS order: x is the easting, y the northing.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (ok[i] && std::isfinite(x[i]) && std::isfinite(y[i]))
            out[i] = PlanePoint{y[i], x[i]};
    return out;
}

}  // namespace navrik
