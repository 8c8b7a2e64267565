#include "cadastral/datum_shift.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/spatial_ref.h"

#include <cmath>

#include <ogr_spatialref.h>

namespace navrik {

namespace {

bool wgs84_like_ellipsoid(const OGRSpatialReference& crs)
{
    // WGS84's and GRS80's flattenings differ in the ninth digit: one ellipsoid here.
    return std::fabs(crs.GetSemiMajor() - 6378137.0) < 0.5 && std::fabs(crs.GetInvFlattening() - 298.2572) < 0.001;
}

// A WKT name for people: GDAL's WKT1 names put underscores between words.
QString readable(const char* name)
{
    QString text = QString::fromUtf8(name == nullptr || *name == '\0' ? "?" : name);
    text.replace(u'_', u' ');
    return text;
}

}  // namespace

bool knows_datum_shift(const OGRSpatialReference& crs)
{
    return transformation_to_wgs84(crs, false) != nullptr;
}

bool datum_shift_unknown(const OGRSpatialReference& crs)
{
    if (wgs84_like_ellipsoid(crs) || knows_datum_shift(crs))
        return false;
    // No transformation at all fails the build with its own message.
    return transformation_to_wgs84(crs) != nullptr;
}

std::optional<QString> datum_shift_warning(const CadastralLayer& layer)
{
    const CadastralLayer::Impl& impl = layer.impl();
    if (!impl.crs || !impl.datum_unconfirmed)
        return std::nullopt;
    return QStringLiteral("측지계 '%1'(타원체 %2)에서 WGS84로 가는 알려진 변환이 없어, 타원체만 바꾸어 변환했습니다. "
                          "필지 위치가 수백 m 어긋날 수 있습니다.\n\n"
                          "측지계를 밝힌 .prj 파일(예: Korean 1985의 EPSG:5174, Korea 2000의 EPSG:5186)을 "
                          "지도와 같은 이름으로 두고 다시 로드하거나, 맞는 입력좌표계를 고르세요.")
        .arg(readable(impl.crs->GetAttrValue("DATUM")), readable(impl.crs->GetAttrValue("SPHEROID")));
}

}  // namespace navrik
