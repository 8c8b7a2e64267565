#include "gpx/write_gpx_file.h"

#include "common/error.h"
#include "gpx/lon_lat_range.h"
#include "gpx/serialize_gpx.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <cmath>

namespace navrik {

namespace {

// Projected metres fed in under a wrong input coordinate system end up here: such a
// file would be useless and invalid GPX, so it is refused as a whole.
void check_coordinates(const GpxDocument& document)
{
    for (const GpxWaypoint& wpt : document.waypoints) {
        if (!is_lon_lat(wpt.lat, wpt.lon))
            throw_out_of_lon_lat_range();
    }
    for (const GpxTrack& trk : document.tracks) {
        for (const GpxSegment& seg : trk.segments) {
            for (const GpxTrackPoint& pt : seg.points) {
                if (!is_lon_lat(pt.lat, pt.lon))
                    throw_out_of_lon_lat_range();
            }
        }
    }
}

// What open(2) would give a new file: 0666 less the process's umask.
QFileDevice::Permissions new_file_permissions()
{
    unsigned umask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned read = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    umask = read;
                break;
            }
        }
    }
    const unsigned mode = 0666u & ~umask;
    QFileDevice::Permissions p;
    if (mode & 0400) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0040) p |= QFileDevice::ReadGroup;
    if (mode & 0020) p |= QFileDevice::WriteGroup;
    if (mode & 0004) p |= QFileDevice::ReadOther;
    if (mode & 0002) p |= QFileDevice::WriteOther;
    return p;
}

}  // namespace

void write_gpx_file(const QString& out_path, const GpxDocument& document)
{
    check_coordinates(document);
    const QByteArray xml = serialize_gpx(document);

    // The text goes to a temporary file beside the target, which is renamed over it
    // only once every byte is written: a failure leaves the earlier file untouched and
    // no partial one. No fsync per file (QSaveFile does one): a per-parcel save of a
    // thousand parcels would spend seconds waiting for the disk.
    QTemporaryFile file(out_path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw Error(file.errorString());
    if (file.write(xml) != xml.size() || !file.flush())
        throw Error(file.errorString());
    // A temporary file is private (0600); the GPX gets the permissions of the file it
    // replaces, or those of any new file.
    const QFileInfo earlier(out_path);
    if (!file.setPermissions(earlier.exists() ? earlier.permissions() : new_file_permissions()))
        throw Error(file.errorString());
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(out_path).constData()) != 0)
        throw Error(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
}

}  // namespace navrik
