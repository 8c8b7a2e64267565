/*
 * Compares the georeferencing of a PDF with what a test expects of each page. On Windows it only
 * hands the file over, with the expectations written as text lines beside it. Elsewhere qpdf
 * checks the file's structure, then gdalinfo describes each page as JSON, from which the
 * coordinate system, the frame corners and the paper positions of the marks are checked in turn.
 * Problems are recorded as GoogleTest failures, so nothing is returned to the caller.
 */
#include "support/geo_pdf_check.h"

#include "support/host_check.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#ifndef _WIN32
#include <ogr_spatialref.h>
#endif

namespace navrik::test {

namespace {

// GDAL renders a page at this many dots per inch: ten pixels a millimetre.
constexpr int kDpi = 254;
constexpr double kPixelsPerMm = kDpi / 25.4;
// Three pixels at kDpi.
constexpr double kMarkToleranceMm = 0.3;

}  // namespace

double centimetre_in_degrees(double lat)
{
    // The shorter of a degree's two lengths there, so the tolerance is 1 cm either way.
    const double metres_per_degree = 111320.0 * std::cos(lat * M_PI / 180);
    // At 37.5° a degree of longitude is about 88,316 m, which gives about 1.13e-7 degrees. The
    // result grows without bound towards the poles, where the cosine nears zero.
    return 0.01 / metres_per_degree;
}

#ifdef _WIN32

void expect_geo_pdf(const QString& path, const GeoPdfExpectation& expectation)
{
    SCOPED_TRACE(path.toStdString());
    // No GDAL PDF driver and no qpdf tool here: the file goes to the host with what it
    // must hold, a line each.
    QString why, exported;
    if (!export_to_host(path, why, &exported)) {
        ADD_FAILURE() << why.toStdString();
        return;
    }
    // Named after the exported copy, not after `path`, so that the expectations sit next to the
    // file they describe.
    QFile out(exported + QStringLiteral(".geo"));
    if (!out.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << out.fileName().toStdString();
        return;
    }
    QByteArray lines;
    // Seventeen digits carry the doubles over without loss; a centimetre in degrees is only about
    // 1e-7.
    const auto number = [](double v) { return QByteArray::number(v, 'g', 17); };
    for (const GeoPageExpectation& page : expectation.georeferenced) {
        // A geo line holds the page, the EPSG code, the tolerance and then x and y of the four
        // frame corners. Each mark line repeats its page number, followed by longitude, latitude
        // and the position in millimetres, so it can be read without the line before it.
        lines += "geo " + QByteArray::number(qulonglong(page.page)) + ' ' + QByteArray::number(page.epsg) + ' ' +
                 number(page.tolerance);
        for (const QPointF& c : page.frame)
            lines += ' ' + number(c.x()) + ' ' + number(c.y());
        lines += '\n';
        for (const GeoMark& m : page.marks)
            lines += "mark " + QByteArray::number(qulonglong(page.page)) + ' ' + number(m.lon) + ' ' + number(m.lat) +
                     ' ' + number(m.mm.x()) + ' ' + number(m.mm.y()) + '\n';
    }
    for (const std::size_t page : expectation.plain)
        lines += "plain " + QByteArray::number(qulonglong(page)) + '\n';
    // A failed write returns -1 and a partial one a smaller count, so both fail here.
    EXPECT_EQ(out.write(lines), lines.size());
}

#else

namespace {

// Runs a tool and collects what it prints. A missing tool, a crash or a timeout records a test
// failure and returns false. A non-zero exit does the same unless the caller passes `exit_code`;
// then the code is handed back and judging it is left to the caller.
bool run(const QString& tool, const QStringList& arguments, QByteArray& output, int* exit_code = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is not installed (scripts/setup.sh)";
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    // The limit is in milliseconds, two minutes. The exit status is tested as well because a
    // crashed process also counts as finished.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << tool.toStdString() << " did not finish";
        return false;
    }
    output = process.readAllStandardOutput() + process.readAllStandardError();
    if (exit_code) {
        *exit_code = process.exitCode();
        return true;
    }
    if (process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << output.toStdString();
        return false;
    }
    return true;
}

// Describes one page, chosen by the number in the PDF:page:path name. The DPI option fixes the
// raster size, so the geotransform is in pixels of kPixelsPerMm. If the tool fails the object is
// empty, and run() has already recorded the failure.
QJsonObject page_info(const QString& path, std::size_t page)
{
    QByteArray json;
    if (!run(QStringLiteral("gdalinfo"),
             {"-json", "-oo", QStringLiteral("DPI=%1").arg(kDpi), QStringLiteral("PDF:%1:%2").arg(page).arg(path)},
             json))
        return {};
    return QJsonDocument::fromJson(json).object();
}

std::vector<QPointF> polygon_points(const QString& wkt)
{
    std::vector<QPointF> points;
    // Takes each two numbers parted by a single space, so "POLYGON ((1 2,3 4))" gives (1, 2) and
    // (3, 4); the words and brackets around them do not match.
    static const QRegularExpression pair(QStringLiteral("(-?[\\d.eE+-]+) (-?[\\d.eE+-]+)"));
    for (auto it = pair.globalMatch(wkt); it.hasNext();) {
        const auto m = it.next();
        points.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return points;
}

// An ASSERT that fails here leaves only this function, so the caller still goes on to the
// remaining pages.
void expect_page(const QString& path, const GeoPageExpectation& expected)
{
    SCOPED_TRACE("page " + std::to_string(expected.page));
    const QJsonObject info = page_info(path, expected.page);
    const QString wkt = info.value("coordinateSystem").toObject().value("wkt").toString();
    ASSERT_FALSE(wkt.isEmpty()) << "no coordinate system";
    OGRSpatialReference crs;
    ASSERT_EQ(crs.importFromWkt(wkt.toUtf8().constData()), OGRERR_NONE);
    // Keeps x as easting or longitude whatever axis order the system itself defines, which is the
    // order the expected frame uses.
    crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The system is the map's own, named by its code.
    const char* code = crs.GetAuthorityCode(nullptr);
    // A system without a code gives a null pointer; it becomes an empty string and fails the
    // comparison instead of being dereferenced.
    EXPECT_EQ(code ? QString::fromLatin1(code) : QString(), QString::number(expected.epsg)) << wkt.toStdString();

    // The neatline: the frame's four corners, each within a centimetre.
    const QString neatline =
        info.value("metadata").toObject().value("").toObject().value("NEATLINE").toString();
    std::vector<QPointF> corners = polygon_points(neatline);
    // A closed WKT ring repeats its first point, so five points stand for four corners.
    if (corners.size() == 5 && corners.front() == corners.back())
        corners.pop_back();
    ASSERT_EQ(corners.size(), 4u) << neatline.toStdString();
    for (const QPointF& want : expected.frame) {
        // Each expected corner is held against the nearest one found, so the neatline may start at
        // any corner and run either way round.
        double nearest = 1e300;
        for (const QPointF& got : corners)
            nearest = std::min(nearest, std::hypot(got.x() - want.x(), got.y() - want.y()));
        EXPECT_LE(nearest, expected.tolerance) << "frame corner " << want.x() << " " << want.y() << " in "
                                               << neatline.toStdString();
    }

    // Each place on the ground through the page's georeferencing to paper, as a reader
    // puts a GPS position there.
    const QJsonArray gt_array = info.value("geoTransform").toArray();
    ASSERT_EQ(gt_array.size(), 6);
    double gt[6], inv[6];
    for (int i = 0; i < 6; ++i)
        gt[i] = gt_array[i].toDouble();
    // The geotransform takes pixels to the ground: x = gt[0] + gt[1]·px + gt[2]·py and y = gt[3] +
    // gt[4]·px + gt[5]·py. Marks need the opposite direction, so its 2x2 part is inverted, which
    // is impossible when the determinant is zero.
    const double det = gt[1] * gt[5] - gt[2] * gt[4];
    ASSERT_NE(det, 0.0);
    inv[1] = gt[5] / det;
    inv[2] = -gt[2] / det;
    inv[4] = -gt[4] / det;
    inv[5] = gt[1] / det;
    // These offsets make the ground point (gt[0], gt[3]) come out as pixel (0, 0), the page's top
    // left corner.
    inv[0] = -(inv[1] * gt[0] + inv[2] * gt[3]);
    inv[3] = -(inv[4] * gt[0] + inv[5] * gt[3]);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    // EPSG:4326 itself puts latitude first; without this the longitude passed as x below would be
    // taken for a latitude.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs84, &crs));
    ASSERT_TRUE(ct);
    for (const GeoMark& mark : expected.marks) {
        double x = mark.lon, y = mark.lat;
        // Transform works in place: x and y go in as degrees and come out in the page's system.
        ASSERT_TRUE(ct->Transform(1, &x, &y));
        const double px = inv[0] + inv[1] * x + inv[2] * y;
        const double py = inv[3] + inv[4] * x + inv[5] * y;
        // Pixel 1050 is 105 mm from the page's edge.
        const QPointF mm(px / kPixelsPerMm, py / kPixelsPerMm);
        EXPECT_LE(std::hypot(mm.x() - mark.mm.x(), mm.y() - mark.mm.y()), kMarkToleranceMm)
            << "mark at " << mark.mm.x() << " " << mark.mm.y() << " mm, place lands at " << mm.x() << " " << mm.y();
    }
}

}  // namespace

void expect_geo_pdf(const QString& path, const GeoPdfExpectation& expectation)
{
    SCOPED_TRACE(path.toStdString());
    QByteArray check;
    int code = -1;
    // Passing `code` keeps run() from judging the exit itself, so any code but 0 fails here, with
    // qpdf's own report as the message.
    if (run(QStringLiteral("qpdf"), {"--check", path}, check, &code))
        EXPECT_EQ(code, 0) << check.toStdString();
    for (const GeoPageExpectation& page : expectation.georeferenced)
        expect_page(path, page);
    // An empty object from a failed gdalinfo would pass both checks below, but run() has by then
    // failed the test.
    for (const std::size_t page : expectation.plain) {
        const QJsonObject info = page_info(path, page);
        EXPECT_FALSE(info.contains("geoTransform")) << "page " << page;
        EXPECT_TRUE(info.value("coordinateSystem").toObject().value("wkt").toString().isEmpty()) << "page " << page;
    }
}

#endif

}  // namespace navrik::test
