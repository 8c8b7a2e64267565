#pragma once

namespace navrik {

// A vertex of an outline line as read from its geometry: x is longitude, y latitude.
struct XY {
    double x = 0.0;
    double y = 0.0;
};

// A corner point handed to the GPX writers.
struct LonLat {
    double lon = 0.0;
    double lat = 0.0;

    friend bool operator==(const LonLat& a, const LonLat& b) { return a.lon == b.lon && a.lat == b.lat; }
};

}  // namespace navrik
