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
    double c = (ax * bx + ay * by) / (la * lb);
    // Huge or tiny components overflow or underflow the products (inf/inf, 0/0);
    // the same cosine from unit vectors stays finite.
    if (std::isnan(c) || std::isinf(c))
        c = (ax / la) * (bx / lb) + (ay / la) * (by / lb);
    c = std::clamp(c, -1.0, 1.0);
    return std::acos(c) * 180.0 / pi;
}

}  // namespace navrik
