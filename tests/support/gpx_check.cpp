#include "support/gpx_check.h"

#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

namespace navrik::test {

SchemaCheck validate_gpx(const QString& path)
{
    QProcess xmllint;
    xmllint.setProcessChannelMode(QProcess::MergedChannels);
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                   QStringLiteral(NAVRIK_GPX_XSD), path});
    if (!xmllint.waitForFinished(-1))
        return SchemaCheck{false, QStringLiteral("xmllint did not run: ") + xmllint.errorString()};
    const QString output = QString::fromUtf8(xmllint.readAll());
    const bool valid = xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
    return SchemaCheck{valid, output};
}

namespace {

void read_waypoints(OGRLayer* layer, ReadGpx& out)
{
    for (const auto& feature : *layer) {
        const OGRGeometry* geometry = feature->GetGeometryRef();
        if (!geometry || wkbFlatten(geometry->getGeometryType()) != wkbPoint)
            throw std::runtime_error("waypoint without a point geometry");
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

ReadGpx read_gpx(const QString& path)
{
    GDALAllRegister();
    const char* const drivers[] = {"GPX", nullptr};
    const GDALDatasetUniquePtr dataset(GDALDataset::Open(path.toUtf8().constData(),
                                                          GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!dataset)
        throw std::runtime_error("GDAL cannot open as GPX: " + path.toStdString());

    ReadGpx out;
    if (OGRLayer* layer = dataset->GetLayerByName("waypoints"))
        read_waypoints(layer, out);
    if (OGRLayer* layer = dataset->GetLayerByName("tracks"))
        read_tracks(layer, out);
    return out;
}

}  // namespace navrik::test

namespace navrik::test {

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
