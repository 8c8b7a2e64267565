#include "support/kml_check.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

namespace navrik::test {

namespace {

LonLatList points_of(const OGRSimpleCurve& curve)
{
    LonLatList out;
    for (int i = 0; i < curve.getNumPoints(); ++i)
        out.emplace_back(curve.getX(i), curve.getY(i));
    return out;
}

void collect(const OGRGeometry& geometry, ReadKmlFeature& out)
{
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPoint:
        out.points.emplace_back(geometry.toPoint()->getX(), geometry.toPoint()->getY());
        break;
    case wkbLineString:
        out.lines.push_back(points_of(*geometry.toLineString()));
        break;
    case wkbPolygon: {
        std::vector<LonLatList> rings;
        for (const OGRLinearRing* ring : *geometry.toPolygon())
            rings.push_back(points_of(*ring));
        out.polygons.push_back(std::move(rings));
        break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
        for (const OGRGeometry* part : *geometry.toGeometryCollection())
            collect(*part, out);
        break;
    default:
        throw std::runtime_error(std::string("unexpected geometry ") + geometry.getGeometryName());
    }
}

}  // namespace

bool has_gdal_driver(const char* name)
{
    GDALAllRegister();
    return GetGDALDriverManager()->GetDriverByName(name) != nullptr;
}

std::vector<ReadKmlLayer> read_kml(const QString& path, const char* driver)
{
    GDALAllRegister();
    // The KML driver reads no archive; a KMZ is read through its doc.kml, which is
    // thereby shown to be at the archive's root.
    QString open = path;
    if (std::string(driver) == "KML" && path.endsWith(QStringLiteral(".kmz"), Qt::CaseInsensitive))
        open = QStringLiteral("/vsizip/") + path + QStringLiteral("/doc.kml");
    const char* const drivers[] = {driver, nullptr};
    const GDALDatasetUniquePtr dataset(
        GDALDataset::Open(open.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!dataset)
        throw std::runtime_error(std::string(driver) + " cannot open " + open.toStdString());
    std::vector<ReadKmlLayer> layers;
    for (OGRLayer* layer : dataset->GetLayers()) {
        ReadKmlLayer& out = layers.emplace_back();
        out.name = QString::fromUtf8(layer->GetName());
        for (const auto& feature : *layer) {
            ReadKmlFeature& f = out.features.emplace_back();
            for (int i = 0; i < feature->GetFieldCount(); ++i) {
                const QString field = QString::fromUtf8(feature->GetFieldDefnRef(i)->GetNameRef());
                const QString value = QString::fromUtf8(feature->GetFieldAsString(i));
                if (field.compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0)
                    f.name = value;
                else if (field.compare(QStringLiteral("description"), Qt::CaseInsensitive) == 0)
                    f.description = value;
                else
                    f.fields.emplace_back(field, value);
            }
            if (const OGRGeometry* geometry = feature->GetGeometryRef())
                collect(*geometry, f);
        }
    }
    return layers;
}

}  // namespace navrik::test
