/*
 * Makes the parcels and reads back the files for the GPX and KML tests. OGR builds each geometry
 * from WKT or number pairs, and iso_wkb turns it into the bytes of a FeatureItem whose two name
 * fields get the same text. Bad WKT or a failed export throws, so a test cannot go on with an
 * empty parcel.
 */
#include "gpx_test_items.h"

#include <QFile>

#include <ogr_geometry.h>

#include <memory>
#include <stdexcept>

namespace navrik::test {

namespace {

QByteArray iso_wkb(const OGRGeometry& geometry)
{
    // The export writes into the caller's buffer without being told its length, so the array must
    // have the full size beforehand.
    QByteArray wkb(static_cast<qsizetype>(geometry.WkbSize()), '\0');
    if (geometry.exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(wkb.data()), wkbVariantIso) !=
        OGRERR_NONE)
        throw std::runtime_error("WKB export failed");
    return wkb;
}

}  // namespace

FeatureItem make_item(const QString& name, const char* wkt)
{
    OGRGeometry* raw = nullptr;
    if (OGRGeometryFactory::createFromWkt(wkt, nullptr, &raw) != OGRERR_NONE || !raw)
        throw std::runtime_error(std::string("bad WKT in test: ") + wkt);
    const std::unique_ptr<OGRGeometry> geometry(raw);
    // Must come before the export, or heights in the WKT would end up in the bytes.
    geometry->flattenTo2D();
    return FeatureItem{name, name, iso_wkb(*geometry)};
}

FeatureItem make_line_item(const QString& name, const std::vector<std::pair<double, double>>& xy)
{
    OGRLineString line;
    for (const auto& [x, y] : xy)
        line.addPoint(x, y);
    return FeatureItem{name, name, iso_wkb(line)};
}

QByteArray file_bytes(const QString& path, bool* exists)
{
    QFile file(path);
    const bool open = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = open;
    return open ? file.readAll() : QByteArray();
}

}  // namespace navrik::test
