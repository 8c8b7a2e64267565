/*
 * Validates GPX files against the schema and reads their waypoints and tracks back into plain
 * structures, so tests can compare them with what was written. Elsewhere than on Windows, xmllint
 * does the first and GDAL's GPX driver the second; on Windows both hand the file to the host, and
 * the contents are read with Qt's XML reader. Validation reports problems in its result, while
 * reading throws std::runtime_error. The folder check at the end runs both on each GPX file and
 * turns either kind of problem into a test failure.
 */
#include "support/gpx_check.h"

#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

#ifdef _WIN32
#include "support/host_check.h"

#include <QFile>
#include <QXmlStreamReader>
#endif

namespace navrik::test {

#ifdef _WIN32
// Windows has no xmllint, and the Windows GDAL here has no GPX driver (it needs expat):
// every file checked goes to the host (host_check.h), where packaging/windows/test.sh
// validates it against the schema and opens it with GDAL on the build machine.
SchemaCheck validate_gpx(const QString& path)
{
    QString why;
    // A missing file is told apart here, before the export, so that the message names the real
    // cause.
    if (!QFileInfo(path).isFile())
        return SchemaCheck{false, QStringLiteral("no such file: ") + path};
    if (!export_to_host(path, why))
        return SchemaCheck{false, why};
    // Valid here means only that the file was handed over; the schema's verdict falls on the host.
    return SchemaCheck{true, QString()};
}
#else
SchemaCheck validate_gpx(const QString& path)
{
    QProcess xmllint;
    // xmllint writes its validation messages to standard error; merging the channels brings them
    // into the output returned to the test.
    xmllint.setProcessChannelMode(QProcess::MergedChannels);
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                   QStringLiteral(NAVRIK_GPX_XSD), path});
    // -1 waits without a time limit. The call also returns false when the program could not be
    // started, and errorString() then says why.
    if (!xmllint.waitForFinished(-1))
        return SchemaCheck{false, QStringLiteral("xmllint did not run: ") + xmllint.errorString()};
    const QString output = QString::fromUtf8(xmllint.readAll());
    // The exit code means something only after a normal exit, so a crash counts as invalid
    // whatever the code says.
    const bool valid = xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
    return SchemaCheck{valid, output};
}
#endif

#ifndef _WIN32
namespace {

void read_waypoints(OGRLayer* layer, ReadGpx& out)
{
    for (const auto& feature : *layer) {
        const OGRGeometry* geometry = feature->GetGeometryRef();
        // wkbFlatten drops the Z and M flags, so a waypoint with an elevation still counts as a
        // point.
        if (!geometry || wkbFlatten(geometry->getGeometryType()) != wkbPoint)
            throw std::runtime_error("waypoint without a point geometry");
        // OGR keeps longitude in x and latitude in y; the result puts latitude first, hence getY
        // before getX.
        const auto* point = geometry->toPoint();
        out.waypoints.push_back(
            ReadWaypoint{point->getY(), point->getX(), QString::fromUtf8(feature->GetFieldAsString("name"))});
    }
}

void read_tracks(OGRLayer* layer, ReadGpx& out)
{
    for (const auto& feature : *layer) {
        ReadTrack track;
        track.name = QString::fromUtf8(feature->GetFieldAsString("name"));
        const OGRGeometry* geometry = feature->GetGeometryRef();
        // Each line of the multi-line becomes one segment, in order. A track with no such geometry
        // is still added, with its name and no segments, so the number of tracks stays true to the
        // file.
        if (geometry && wkbFlatten(geometry->getGeometryType()) == wkbMultiLineString) {
            for (const OGRLineString* line : *geometry->toMultiLineString()) {
                auto& segment = track.segments.emplace_back();
                for (int i = 0; i < line->getNumPoints(); ++i)
                    segment.emplace_back(line->getY(i), line->getX(i));
            }
        }
        out.tracks.push_back(std::move(track));
    }
}

}  // namespace
#endif

#ifdef _WIN32
// The same layers read with Qt's XML reader; the file itself goes to GDAL on the build
// machine (see validate_gpx).
ReadGpx read_gpx(const QString& path)
{
    QString why;
    if (!export_to_host(path, why))
        throw std::runtime_error(why.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open as GPX: " + path.toStdString());
    QXmlStreamReader xml(&file);
    ReadGpx out;
    // Reads an attribute of the element the reader stands on, so it must be called before the
    // reader moves on. A missing attribute and one that is not a number both leave `ok` false and
    // throw.
    auto coordinate = [&](const char* name) {
        bool ok = false;
        const double value = xml.attributes().value(QLatin1String(name)).toDouble(&ok);
        if (!ok)
            throw std::runtime_error("a point without " + std::string(name));
        return value;
    };
    // These point into the vectors of `out`, where growth may move the elements. They stay usable
    // because a vector grows only when the next wpt or trk opens, which also sets the pointer
    // anew.
    ReadWaypoint* waypoint = nullptr;
    ReadTrack* track = nullptr;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Clearing the pointer at the closing tag keeps a later name, outside any waypoint or
            // track, from overwriting this one's.
            if (xml.name() == QLatin1String("wpt"))
                waypoint = nullptr;
            else if (xml.name() == QLatin1String("trk"))
                track = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("wpt")) {
            waypoint = &out.waypoints.emplace_back(ReadWaypoint{coordinate("lat"), coordinate("lon"), QString()});
        } else if (name == QLatin1String("trk")) {
            track = &out.tracks.emplace_back();
        } else if (name == QLatin1String("trkseg") && track) {
            track->segments.emplace_back();
        } else if (name == QLatin1String("trkpt") && track && !track->segments.empty()) {
            // Latitude first, the same order as the GDAL reader gives, so tests compare both
            // alike.
            track->segments.back().emplace_back(coordinate("lat"), coordinate("lon"));
        } else if (name == QLatin1String("name") && (waypoint || (track && track->segments.empty()))) {
            // readElementText leaves the reader on </name>, which the loop then passes.
            const QString text = xml.readElementText();
            // One of the two pointers is set here. A track takes a name only before its first
            // segment, so the name of a track point cannot replace the track's own.
            if (waypoint)
                waypoint->name = text;
            else
                track->name = text;
        }
    }
    // atEnd() also turns true on a parse error, so a broken file ends the loop early and is told
    // from a complete one only here.
    if (xml.hasError())
        throw std::runtime_error("not well-formed GPX: " + xml.errorString().toStdString());
    return out;
}
#else
ReadGpx read_gpx(const QString& path)
{
    // Drivers must be registered before a dataset can be opened; calling this again for each file
    // does no harm.
    GDALAllRegister();
    // With only this driver allowed, a file that some other format's driver would accept still
    // fails to open.
    const char* const drivers[] = {"GPX", nullptr};
    const GDALDatasetUniquePtr dataset(GDALDataset::Open(path.toUtf8().constData(),
                                                          GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!dataset)
        throw std::runtime_error("GDAL cannot open as GPX: " + path.toStdString());

    ReadGpx out;
    // A layer that is not there comes back as null and leaves its list empty.
    if (OGRLayer* layer = dataset->GetLayerByName("waypoints"))
        read_waypoints(layer, out);
    if (OGRLayer* layer = dataset->GetLayerByName("tracks"))
        read_tracks(layer, out);
    return out;
}
#endif

}  // namespace navrik::test

namespace navrik::test {

// Looks at the folder itself, not its subfolders; with no GPX files in it there is nothing to
// fail. EXPECT rather than ASSERT lets one bad file be reported without skipping the rest.
void expect_folder_gpx_valid(const QString& folder)
{
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.gpx")}, QDir::Files)) {
        SCOPED_TRACE(file.fileName().toStdString());
        const SchemaCheck schema = validate_gpx(file.filePath());
        EXPECT_TRUE(schema.valid) << schema.output.toStdString();
        EXPECT_NO_THROW(read_gpx(file.filePath()));
    }
}

}  // namespace navrik::test
