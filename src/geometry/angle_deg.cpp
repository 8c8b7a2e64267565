#include "geometry/angle_deg.h"

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {
constexpr double pi = 3.14159265358979323846;
}

double angle_deg(double ax, double ay, double bx, double by)
{
    // hypot avoids overflow and underflow in the squares of tiny or huge components.
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    if (la == 0.0 || lb == 0.0)
        return 180.0;
    const double c = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
    return std::acos(c) * 180.0 / pi;
}

}  // namespace navrik
