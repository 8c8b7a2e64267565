/*
 * Reads a KML or KMZ file back into plain layers of features that a test can compare with what was
 * written. Off Windows, GDAL opens the file with the one driver asked for, and collect sorts each
 * geometry into points, lines or polygons. On Windows the file is first copied out for the host,
 * then walked by a streaming XML parser that tracks the current layer, feature and geometry kind.
 * Both ways return copies that outlive the dataset or parser.
 */
#include "support/kml_check.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

#ifdef _WIN32
#include "support/host_check.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cpl_vsi.h>
#endif

namespace navrik::test {

#ifndef _WIN32
namespace {

// Copies the vertices in stored order. A ring keeps its closing point, so a square comes back as
// five pairs, not four.
LonLatList points_of(const OGRSimpleCurve& curve)
{
    LonLatList out;
    for (int i = 0; i < curve.getNumPoints(); ++i)
        out.emplace_back(curve.getX(i), curve.getY(i));
    return out;
}

// Appends one geometry to the list of its kind. Collections are taken apart by recursion, so a
// MultiPolygon of three parts adds three entries to out.polygons, with no sign that they belonged
// together.
void collect(const OGRGeometry& geometry, ReadKmlFeature& out)
{
    // wkbFlatten drops the Z and M variants, so a point with an altitude still reaches the
    // wkbPoint case.
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPoint:
        out.points.emplace_back(geometry.toPoint()->getX(), geometry.toPoint()->getY());
        break;
    case wkbLineString:
        out.lines.push_back(points_of(*geometry.toLineString()));
        break;
    case wkbPolygon: {
        std::vector<LonLatList> rings;
        // GDAL iterates the exterior ring first and the holes after it, the order ReadKmlFeature
        // promises.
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
#endif

bool has_gdal_driver(const char* name)
{
    GDALAllRegister();
    return GetGDALDriverManager()->GetDriverByName(name) != nullptr;
}

#ifdef _WIN32
// The Windows GDAL here writes KML but cannot read it (its KML driver needs expat) and
// has no LIBKML: the file goes to the host, whose GDAL opens it with both drivers
// (packaging/windows/test.sh), and is read here as GDAL's KML driver reads it, a
// folder a layer and a placemark a feature.
namespace {

// Yields the KML text itself, taken out of the archive for a .kmz. A failure to open gives an
// empty array, which read_kml turns into an exception.
QByteArray kml_bytes(const QString& path)
{
    if (!path.endsWith(QStringLiteral(".kmz"), Qt::CaseInsensitive)) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    const QByteArray inner = (QStringLiteral("/vsizip/") + path + QStringLiteral("/doc.kml")).toUtf8();
    VSILFILE* file = VSIFOpenL(inner.constData(), "rb");
    if (!file)
        return {};
    QByteArray bytes;
    char buffer[8192];
    for (std::size_t n; (n = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    VSIFCloseL(file);
    return bytes;
}

// Splits at spaces, then at commas: "127.5,36.2,0 127.6,36.3,0" gives (127.5, 36.2) and (127.6,
// 36.3). The altitude is dropped, and a tuple without a comma is skipped.
LonLatList coordinates(const QString& text)
{
    LonLatList out;
    for (const QString& tuple : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = tuple.split(u',');
        if (parts.size() >= 2)
            out.emplace_back(parts[0].toDouble(), parts[1].toDouble());
    }
    return out;
}

// The order of the branches matters: a name outside a Placemark belongs to the folder, and past
// the !feature test the later branches use feature without checking it.
std::vector<ReadKmlLayer> parse_kml(const QByteArray& bytes)
{
    std::vector<ReadKmlLayer> layers;
    QXmlStreamReader xml(bytes);
    // Both pointers lead into growing vectors, so each is set again from the emplace_back that may
    // move older elements, and is cleared at its closing tag.
    ReadKmlLayer* layer = nullptr;
    ReadKmlFeature* feature = nullptr;
    QString data_name, geometry;
    bool outer = true;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const auto name = xml.name();
        if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("Placemark"))
                feature = nullptr;
            else if (name == QLatin1String("Folder"))
                layer = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (name == QLatin1String("Folder")) {
            layer = &layers.emplace_back();
        } else if (name == QLatin1String("Placemark") && layer) {
            feature = &layer->features.emplace_back();
        } else if (name == QLatin1String("name") && !feature && layer && layer->name.isEmpty()) {
            layer->name = xml.readElementText();
        } else if (!feature) {
            continue;
        } else if (name == QLatin1String("name")) {
            feature->name = xml.readElementText();
        } else if (name == QLatin1String("description")) {
            feature->description = xml.readElementText();
        } else if (name == QLatin1String("Data")) {
            data_name = xml.attributes().value(QLatin1String("name")).toString();
        } else if (name == QLatin1String("value")) {
            feature->fields.emplace_back(data_name, xml.readElementText());
        } else if (name == QLatin1String("Polygon")) {
            feature->polygons.emplace_back();
            geometry = QStringLiteral("Polygon");
        } else if (name == QLatin1String("outerBoundaryIs") || name == QLatin1String("innerBoundaryIs")) {
            outer = name == QLatin1String("outerBoundaryIs");
        } else if (name == QLatin1String("LineString") || name == QLatin1String("Point")) {
            geometry = name.toString();
        } else if (name == QLatin1String("coordinates")) {
            // A LinearRing sets no kind of its own, so ring coordinates still count as Polygon. A
            // Point keeps its first tuple only, and a hole is taken only once the polygon has a
            // ring, so the first ring stored is an outer one.
            const LonLatList points = coordinates(xml.readElementText());
            if (geometry == QLatin1String("Point") && !points.empty())
                feature->points.push_back(points.front());
            else if (geometry == QLatin1String("LineString"))
                feature->lines.push_back(points);
            else if (geometry == QLatin1String("Polygon") && (outer || !feature->polygons.back().empty()))
                feature->polygons.back().push_back(points);
        }
    }
    // Broken or truncated XML ends the loop just as a complete document does, so the error has to
    // be asked for here.
    if (xml.hasError())
        throw std::runtime_error("not well-formed KML: " + xml.errorString().toStdString());
    return layers;
}

}  // namespace

// The export comes before the local parse: if the host cannot get the file, the call throws even
// when the parser here would accept it.
std::vector<ReadKmlLayer> read_kml(const QString& path, const char* driver)
{
    if (std::string(driver) != "KML")
        throw std::runtime_error(std::string("no ") + driver + " reader here");
    QString why;
    if (!export_to_host(path, why))
        throw std::runtime_error(why.toStdString());
    const QByteArray bytes = kml_bytes(path);
    if (bytes.isEmpty())
        throw std::runtime_error("cannot read " + path.toStdString());
    return parse_kml(bytes);
}
#else
std::vector<ReadKmlLayer> read_kml(const QString& path, const char* driver)
{
    GDALAllRegister();
    // The KML driver reads no archive; a KMZ is read through its doc.kml, which is
    // thereby shown to be at the archive's root.
    QString open = path;
    if (std::string(driver) == "KML" && path.endsWith(QStringLiteral(".kmz"), Qt::CaseInsensitive))
        open = QStringLiteral("/vsizip/") + path + QStringLiteral("/doc.kml");
    // Null-terminated list of allowed drivers; it keeps GDAL from opening the file with another
    // driver that also knows KML.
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
            // An unset field arrives as an empty string. Case is ignored for the two special
            // names, so "Name" and "name" both fill f.name and stay out of fields.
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
#endif

}  // namespace navrik::test
