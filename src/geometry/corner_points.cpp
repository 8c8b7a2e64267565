/*
 * Picks the vertices of a line by how sharply it turns at each one. Rings are tested with
 * neighbours that wrap around, while open lines keep both ends untested.
 */
#include "geometry/corner_points.h"

#include "geometry/angle_deg.h"

#include <cmath>
#include <cstddef>

namespace navrik {

namespace {

// Both vectors start at the vertex, so a straight run has an angle of 180 and a bend of 0, and a
// right-angle turn has a bend of 90.
double bend_at(const XY& prev, const XY& at, const XY& next)
{
    const double angle = angle_deg(prev.x - at.x, prev.y - at.y, next.x - at.x, next.y - at.y);
    return std::fabs(180.0 - angle);
}

LonLat lon_lat(const XY& p)
{
    return LonLat{p.x, p.y};
}

}  // namespace

std::vector<LonLat> extract_corner_points(const std::vector<XY>& coords, double angle_threshold,
                                          bool corners_only)
{
    if (coords.size() < 2)
        return {};

    // Closure is exact and on x and y only: heights never make a ring open.
    const bool closed = coords.size() >= 4 && coords.front().x == coords.back().x &&
                        coords.front().y == coords.back().y;
    // Leaves out the closing repeat: a square stored as 5 coordinates has n = 4.
    const std::size_t n = closed ? coords.size() - 1 : coords.size();

    std::vector<LonLat> result;
    if (!corners_only || n < 3) {
        result.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            result.push_back(lon_lat(coords[i]));
        return result;
    }

    if (closed) {
        for (std::size_t i = 0; i < n; ++i) {
            // Adding n - 1 keeps the unsigned index from wrapping below zero: for n = 4 and i = 0
            // it gives 3, the last distinct vertex.
            const XY& prev = coords[(i + n - 1) % n];
            const XY& next = coords[(i + 1) % n];
            if (bend_at(prev, coords[i], next) >= angle_threshold)
                result.push_back(lon_lat(coords[i]));
        }
        // A ring with no sharp bend (a near circle) would otherwise vanish from the file.
        if (result.empty()) {
            result.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                result.push_back(lon_lat(coords[i]));
        }
        return result;
    }

    result.push_back(lon_lat(coords.front()));
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (bend_at(coords[i - 1], coords[i], coords[i + 1]) >= angle_threshold)
            result.push_back(lon_lat(coords[i]));
    }
    result.push_back(lon_lat(coords.back()));
    return result;
}

}  // namespace navrik
