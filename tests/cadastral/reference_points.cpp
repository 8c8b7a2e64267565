/*
 * Produces the expected side of coordinate comparisons. One function parses WKB with GDAL and
 * walks the geometry recursively; the other sends points as text to a separate process and parses
 * the lines it prints. Both report trouble as a test failure and then return what they have, so a
 * caller may get fewer points than it asked for.
 */
#include "reference_points.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <memory>

namespace navrik::test {

namespace {

// Appends vertices depth first, which keeps the order of parts, rings and points. A ring reports
// itself as a line string, so the polygon branch ends up in the line string branch.
void collect(const OGRGeometry& geom, std::vector<XY>& out)
{
    // Flattening drops the Z and M flags, so one comparison covers all the variants of a type.
    const OGRwkbGeometryType type = wkbFlatten(geom.getGeometryType());
    if (type == wkbPoint) {
        const auto* p = geom.toPoint();
        // An empty point has no coordinates to give.
        if (!p->IsEmpty())
            out.emplace_back(p->getX(), p->getY());
    } else if (type == wkbLineString) {
        for (const OGRPoint& p : *geom.toLineString())
            out.emplace_back(p.getX(), p.getY());
    } else if (type == wkbPolygon) {
        for (const OGRLinearRing* ring : *geom.toPolygon())
            collect(*ring, out);
    } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        for (const OGRGeometry* part : *geom.toGeometryCollection())
            collect(*part, out);
    } else {
        ADD_FAILURE() << "unexpected geometry type " << type;
    }
}

}  // namespace

std::vector<XY> points_of_wkb(const QByteArray& wkb)
{
    OGRGeometry* raw = nullptr;
    const OGRErr err = OGRGeometryFactory::createFromWkb(wkb.constData(), nullptr, &raw, wkb.size());
    std::unique_ptr<OGRGeometry> geom(raw);
    std::vector<XY> out;
    if (err != OGRERR_NONE || !geom) {
        ADD_FAILURE() << "GDAL cannot parse the WKB " << wkb.toHex().constData();
        return out;
    }
    collect(*geom, out);
    return out;
}

std::vector<XY> gdaltransform_to_wgs84(int from_epsg, const std::vector<XY>& points)
{
    QByteArray input;
    // 17 significant digits are enough for a double to survive the trip through text unchanged.
    for (const XY& p : points)
        input += QByteArray::number(p.first, 'g', 17) + ' ' + QByteArray::number(p.second, 'g', 17) + '\n';
    QProcess proc;
    proc.start(QStringLiteral("gdaltransform"),
               {QStringLiteral("-s_srs"), QStringLiteral("EPSG:%1").arg(from_epsg), QStringLiteral("-t_srs"),
                QStringLiteral("EPSG:4326"), QStringLiteral("-output_xy")});
    if (!proc.waitForStarted(-1)) {
        ADD_FAILURE() << "gdaltransform did not start";
        return {};
    }
    proc.write(input);
    // Closing the channel marks the end of input. Without it the program would go on waiting for
    // points, and the wait below has no time limit.
    proc.closeWriteChannel();
    proc.waitForFinished(-1);
    std::vector<XY> out;
    for (const QByteArray& line : proc.readAllStandardOutput().split('\n')) {
        QList<QByteArray> parts = line.split(' ');
        parts.removeAll(QByteArray());
        // Skips the empty piece after the final newline.
        if (parts.size() != 2)
            continue;
        bool ok_x = false, ok_y = false;
        const double x = parts[0].toDouble(&ok_x);
        const double y = parts[1].toDouble(&ok_y);
        if (!ok_x || !ok_y) {
            ADD_FAILURE() << "gdaltransform: " << line.constData();
            continue;
        }
        out.emplace_back(x, y);
    }
    EXPECT_EQ(out.size(), points.size()) << proc.readAllStandardError().constData();
    return out;
}

}  // namespace navrik::test
