/*
 * Turns WKT into the bytes a parcel item carries and builds lists of such items. Single parcels
 * and grids go from text through GDAL to flattened WKB. The shapefile path calls the loading
 * functions instead, each step working on the layer the one before left.
 */
#include "preview_items.h"

#include "cadastral/cadastral_load.h"

#include <ogr_geometry.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace navrik::test {

QByteArray wkb_of(const QString& wkt)
{
    const QByteArray text = wkt.toUtf8();
    OGRGeometry* raw = nullptr;
    if (OGRGeometryFactory::createFromWkt(text.constData(), nullptr, &raw) != OGRERR_NONE || !raw)
        throw std::runtime_error("bad WKT in test: " + text.toStdString());
    // createFromWkt hands over ownership, so the geometry is freed even when the export throws.
    const std::unique_ptr<OGRGeometry> geometry(raw);
    geometry->flattenTo2D();
    // Sized after flattening, since Z values would enlarge it; exportToWkb gets no length to check
    // against.
    QByteArray wkb(qsizetype(geometry->WkbSize()), '\0');
    if (geometry->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(wkb.data()), wkbVariantIso) !=
        OGRERR_NONE)
        throw std::runtime_error("WKB export failed");
    return wkb;
}

FeatureItem parcel(const QString& name, const QString& wkt)
{
    return FeatureItem{name, name, wkb_of(wkt)};
}

QString square_deg(double lon, double lat, double size)
{
    // Seventeen significant digits bring each double back unchanged through the text.
    return QStringLiteral("POLYGON ((%1 %2, %3 %2, %3 %4, %1 %4, %1 %2))")
        .arg(lon, 0, 'g', 17)
        .arg(lat, 0, 'g', 17)
        .arg(lon + size, 0, 'g', 17)
        .arg(lat + size, 0, 'g', 17);
}

FeatureItems grid_items(int columns, int rows, double lon, double lat, double size)
{
    std::vector<FeatureItem> items;
    items.reserve(std::size_t(columns) * std::size_t(rows));
    // A parcel's position is r * columns + c: in a 5 x 5 grid, "2-2" is item 12.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            items.push_back(parcel(QStringLiteral("%1-%2").arg(c).arg(r),
                                   square_deg(lon + c * size, lat + r * size, size)));
    return FeatureItems(items);
}

FeatureItems load_items(const QString& shp_path)
{
    CadastralLayer layer = _read_gdf_with_encoding(shp_path, QStringLiteral("auto"));
    _restore_crs(layer, QStringLiteral("AUTO"));
    return _build_items_from_gdf(layer, choose_name_column(layer.attribute_columns(), QString()));
}

}  // namespace navrik::test
