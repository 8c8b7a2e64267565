#include "cadastral/cadastral_load.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/datum_shift.h"
#include "cadastral/korean_bessel.h"
#include "cadastral/spatial_ref.h"
#include "common/error.h"

#include <stdexcept>

namespace navrik {

namespace {
constexpr int kAssumedEpsg = 5179;
}

// Only the CRS is replaced; coordinates stay as they are, so the chosen code
// decides where the parcels land.
std::optional<QString> _restore_crs(CadastralLayer& layer, const QString& epsg_key)
{
    CadastralLayer::Impl& impl = layer.impl();
    // Parcels built from the layer hold geometries converted from its CRS.
    if (impl.geometries->conversion_started())
        throw std::logic_error("the CRS of a layer is settled before parcels are built from it");
    if (epsg_key == QLatin1String("AUTO")) {
        if (impl.crs) {
            // A Korean belt on Bessel without a datum would land 360 m off as it stands.
            if (SpatialRefPtr korean = korean_1985_reading(*impl.crs)) {
                impl.crs_said = spatial_ref_text(*impl.crs);
                impl.crs = std::move(korean);
            }
            impl.datum_unconfirmed = datum_shift_unknown(*impl.crs);
            return std::nullopt;
        }
        impl.crs = spatial_ref_from_epsg(kAssumedEpsg);
        impl.crs_said.clear();
        impl.datum_unconfirmed = datum_shift_unknown(*impl.crs);
        return QStringLiteral("CRS 없음: EPSG:5179로 가정(필요시 변경)");
    }
    bool ok = false;
    const int code = epsg_key.toInt(&ok, 10);
    if (!ok || code <= 0)
        throw Error(QStringLiteral("EPSG 코드가 올바르지 않습니다: %1").arg(epsg_key));
    SpatialRefPtr assigned = spatial_ref_from_epsg(code);
    if (impl.crs) {
        // Kept as "AUTO" would read it, for the checks that try each choice.
        SpatialRefPtr korean = korean_1985_reading(*impl.crs);
        impl.file_crs = korean ? std::move(korean) : std::move(impl.crs);
    }
    impl.crs = std::move(assigned);
    impl.crs_said.clear();
    impl.datum_unconfirmed = datum_shift_unknown(*impl.crs);
    return std::nullopt;
}

}  // namespace navrik
