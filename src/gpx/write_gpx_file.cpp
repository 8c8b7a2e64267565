#include "gpx/write_gpx_file.h"

#include "common/error.h"
#include "gpx/serialize_gpx.h"

#include <QSaveFile>

#include <cmath>

namespace navrik {

namespace {

bool in_range(double lat, double lon)
{
    // Written so that NaN fails too.
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0 &&
           lon >= -180.0 && lon <= 180.0;
}

// Projected metres fed in under a wrong input coordinate system end up here: such a
// file would be useless and invalid GPX, so it is refused as a whole.
void check_coordinates(const GpxDocument& document)
{
    const auto refuse = [] {
        throw Error(QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요."));
    };
    for (const GpxWaypoint& wpt : document.waypoints) {
        if (!in_range(wpt.lat, wpt.lon))
            refuse();
    }
    for (const GpxTrack& trk : document.tracks) {
        for (const GpxSegment& seg : trk.segments) {
            for (const GpxTrackPoint& pt : seg.points) {
                if (!in_range(pt.lat, pt.lon))
                    refuse();
            }
        }
    }
}

}  // namespace

void write_gpx_file(const QString& out_path, const GpxDocument& document)
{
    check_coordinates(document);
    const QByteArray xml = serialize_gpx(document);

    // The text goes to a temporary file beside the target, which is renamed over it
    // only after every byte is on disk.
    QSaveFile file(out_path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(file.errorString());
    if (file.write(xml) != xml.size()) {
        const QString message = file.errorString();
        file.cancelWriting();
        throw Error(message);
    }
    if (!file.commit())
        throw Error(file.errorString());
}

}  // namespace navrik
