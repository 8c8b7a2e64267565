/*
 * Tests whether a layer's converted parcels lie within a fixed box of degrees and, if not, words a
 * warning that gives their centre. It then tries the preset systems on the extent from before the
 * conversion and lists those that land inside the box. Both extents must have been gathered by a
 * conversion first; an empty WGS84 extent gives no warning.
 */
#include "cadastral/korea_extent.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/preset_systems.h"
#include "cadastral/spatial_ref.h"

#include <QStringList>

#include <cmath>

#include <ogr_spatialref.h>

namespace navrik {

namespace {

// The whole box has to fit, edges included, so a single parcel outside is enough to fail.
bool inside_korea(double min_lon, double min_lat, double max_lon, double max_lat)
{
    return min_lon >= KoreaArea::kMinLon && max_lon <= KoreaArea::kMaxLon && min_lat >= KoreaArea::kMinLat &&
           max_lat <= KoreaArea::kMaxLat;
}

// Where the source extent lands in WGS84 when read in `source`; the edges are
// followed, not only the corners, since a projection bends them.
bool lands_in_korea(const OGRSpatialReference& source, const Extent& extent)
{
    const CoordTransformPtr ct = transformation_to_wgs84(source);
    if (!ct)
        return false;
    // A preset that cannot take these coordinates is an expected outcome of the trial, so its
    // errors are not printed.
    QuietGdalErrors quiet;
    double min_lon = 0, min_lat = 0, max_lon = 0, max_lat = 0;
    // The last argument sets how many points are added along each edge.
    if (!ct->TransformBounds(extent.min_x, extent.min_y, extent.max_x, extent.max_y, &min_lon, &min_lat, &max_lon,
                             &max_lat, 21))
        return false;
    return std::isfinite(min_lon) && std::isfinite(max_lon) && std::isfinite(min_lat) &&
           std::isfinite(max_lat) && inside_korea(min_lon, min_lat, max_lon, max_lat);
}

// "37.50°N", "12.25°W": rounded to 0.01 first, so that the hemisphere letter
// agrees with the digits shown.
QString degrees(double value, char positive, char negative)
{
    // For -0.004 this gives a negative zero, which is not below 0, so the text is "0.00°N" and not
    // "0.00°S".
    const double rounded = std::round(value * 100.0) / 100.0;
    return QStringLiteral("%1°%2")
        .arg(std::fabs(rounded), 0, 'f', 2)
        .arg(QLatin1Char(rounded < 0 ? negative : positive));
}

}  // namespace

std::optional<QString> korea_extent_warning(const CadastralLayer& layer)
{
    const CadastralLayer::Impl& impl = layer.impl();
    const Extent& landed = impl.geometries->wgs84_extent;
    if (landed.empty || inside_korea(landed.min_x, landed.min_y, landed.max_x, landed.max_y))
        return std::nullopt;

    QStringList fitting;
    for (const PresetSystem& system : preset_systems(layer))
        if (lands_in_korea(*system.crs, impl.geometries->source_extent))
            fitting.append(QStringLiteral("- ") + system.label);

    QString text = QStringLiteral("지적도 좌표가 대한민국 범위를 벗어났습니다(중심 %1, %2).")
                       .arg(degrees((landed.min_y + landed.max_y) / 2, 'N', 'S'),
                            degrees((landed.min_x + landed.max_x) / 2, 'E', 'W'));
    // When no preset fits, the list is left out and only the request to check the system follows.
    if (!fitting.isEmpty())
        text += QStringLiteral("\n\n다음 입력좌표계로 보면 대한민국 범위에 들어옵니다:\n") + fitting.join(u'\n');
    text += QStringLiteral("\n\n입력좌표계를 확인하세요.");
    return text;
}

}  // namespace navrik
