#pragma once

#include <QString>
#include <vector>

namespace navrik {

// The part of GPX 1.1 this program writes: named waypoints and named tracks of
// segments of plain points. Nothing else (no time, elevation, metadata) is modelled.
struct GpxWaypoint {
    double lat = 0.0;
    double lon = 0.0;
    QString name;
};

struct GpxTrackPoint {
    double lat = 0.0;
    double lon = 0.0;
};

struct GpxSegment {
    std::vector<GpxTrackPoint> points;
};

struct GpxTrack {
    QString name;
    std::vector<GpxSegment> segments;
};

struct GpxDocument {
    QString creator;
    std::vector<GpxWaypoint> waypoints;
    std::vector<GpxTrack> tracks;
};

}  // namespace navrik
