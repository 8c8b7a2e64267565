#include "gpx/write_gpx_file.h"

#include "gpx/atomic_file.h"
#include "gpx/lon_lat_range.h"
#include "gpx/serialize_gpx.h"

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

}  // namespace

void write_gpx_file(const QString& out_path, const GpxDocument& document)
{
    check_coordinates(document);
    write_file_atomically(out_path, serialize_gpx(document));
}

}  // namespace navrik
