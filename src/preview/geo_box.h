/*
 * Gathers points and other boxes into one bounding box that starts out empty, and tells whether
 * two boxes meet.
 */
#pragma once

#include <algorithm>

namespace navrik {

// A box of longitudes (x) and latitudes (y) in degrees. A box that holds no point
// has min > max.
struct GeoBox {
    double min_x = 1.0, min_y = 1.0, max_x = -1.0, max_y = -1.0;

    // Written as a negation so that a box with a NaN edge counts as empty too.
    bool empty() const { return !(min_x <= max_x && min_y <= max_y); }
    double width() const { return max_x - min_x; }
    double height() const { return max_y - min_y; }
    double centre_x() const { return (min_x + max_x) / 2; }
    double centre_y() const { return (min_y + max_y) / 2; }

    void add(double x, double y)
    {
        // The starting edges only mark emptiness and must not be widened: adding x = 127 to them
        // would leave min_x at 1.
        if (empty()) {
            min_x = max_x = x;
            min_y = max_y = y;
            return;
        }
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    void add(const GeoBox& other)
    {
        if (!other.empty()) {
            add(other.min_x, other.min_y);
            add(other.max_x, other.max_y);
        }
    }
    bool intersects(const GeoBox& other) const
    {
        // Touching edges count as meeting, so a box of a single point can be found as well.
        return !empty() && !other.empty() && min_x <= other.max_x && other.min_x <= max_x &&
               min_y <= other.max_y && other.min_y <= max_y;
    }
};

}  // namespace navrik
