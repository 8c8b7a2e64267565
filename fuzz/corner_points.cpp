// Corner extraction on arbitrary coordinate arrays (NaN, infinities, repeats,
// closed and open lines, any threshold): the corners are a subsequence of the
// line's vertices, never more of them, the closing repeat never among them, both
// ends of an open line always kept, every vertex kept with the option off. The
// angle at every inner vertex of finite vectors lies in [0, 180], whatever their size.

#include "fuzz_check.h"

#include "geometry/angle_deg.h"
#include "geometry/corner_points.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using navrik::LonLat;
using navrik::XY;

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_point(const LonLat& p, const XY& v)
{
    return same_bits(p.lon, v.x) && same_bits(p.lat, v.y);
}

double coordinate(FuzzedDataProvider& in)
{
    // Mostly a small grid, so repeats, collinear runs and exact closure happen;
    // sometimes any double at all.
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0)
        return double(in.ConsumeIntegralInRange<int>(-4, 4)) * 0.5;
    return in.ConsumeFloatingPoint<double>();
}

// The angle between two finite vectors: within [0, 180], symmetric, and (for
// components between 1e-150 and 1e150, beyond which a coordinate is out of any range
// or below any meaning) the value of the same formula in extended precision, where
// no product of two doubles overflows or underflows.
void check_angle(double ax, double ay, double bx, double by)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    const auto call = [&] { return QString::asprintf("angle_deg(%.17g, %.17g, %.17g, %.17g)", ax, ay, bx, by); };
    const double angle = navrik::angle_deg(ax, ay, bx, by);
    FUZZ_CHECK(angle >= 0.0 && angle <= 180.0, call() + QString::asprintf(" = %g", angle));
    FUZZ_CHECK(angle == navrik::angle_deg(bx, by, ax, ay), call() + " is not symmetric");

    const auto meaningful = [](double v) { return v == 0.0 || (std::fabs(v) >= 1e-150 && std::fabs(v) <= 1e150); };
    if (!meaningful(ax) || !meaningful(ay) || !meaningful(bx) || !meaningful(by))
        return;
    using L = long double;
    const L la = std::sqrt(L(ax) * ax + L(ay) * ay);
    const L lb = std::sqrt(L(bx) * bx + L(by) * by);
    if (la == 0 || lb == 0)
        return;
    const L c = std::clamp((L(ax) * bx + L(ay) * by) / (la * lb), L(-1), L(1));
    const L reference = std::acos(c) * L(180) / L(3.14159265358979323846264338L);
    FUZZ_CHECK(std::fabs(L(angle) - reference) < L(1e-5),
               call() + QString::asprintf(" = %.17g, not %.17Lg", angle, reference));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool corners_only = in.ConsumeBool();
    const bool close_ring = in.ConsumeBool();
    const double threshold = in.ConsumeBool() ? in.ConsumeFloatingPointInRange<double>(0.5, 60.0)
                                              : in.ConsumeFloatingPoint<double>();
    std::vector<XY> coords;
    while (in.remaining_bytes() > 0 && coords.size() < 4096) {
        const double x = coordinate(in);
        const double y = coordinate(in);
        coords.push_back(XY{x, y});
    }
    if (close_ring && !coords.empty())
        coords.push_back(coords.front());

    for (size_t i = 1; i + 1 < coords.size(); ++i)
        check_angle(coords[i - 1].x - coords[i].x, coords[i - 1].y - coords[i].y,
                    coords[i + 1].x - coords[i].x, coords[i + 1].y - coords[i].y);

    const std::vector<LonLat> corners = navrik::extract_corner_points(coords, threshold, corners_only);

    FUZZ_CHECK(corners.size() <= coords.size(), "more corners than coordinates");
    if (coords.size() < 2) {
        FUZZ_CHECK(corners.empty(), "corners from fewer than 2 coordinates");
        return 0;
    }
    const bool closed = coords.size() >= 4 && coords.front().x == coords.back().x &&
                        coords.front().y == coords.back().y;
    const size_t n = closed ? coords.size() - 1 : coords.size();
    FUZZ_CHECK(!corners.empty(), "no corner from a line of 2 or more coordinates");

    // Subsequence of the n vertices (the closing repeat is not one of them).
    size_t v = 0;
    for (const LonLat& p : corners) {
        while (v < n && !same_point(p, coords[v]))
            ++v;
        FUZZ_CHECK(v < n, QString::asprintf("corner (%g, %g) is not a later vertex", p.lon, p.lat));
        ++v;
    }
    if (!corners_only || n < 3) {
        FUZZ_CHECK(corners.size() == n, "every vertex expected");
    } else if (!closed) {
        FUZZ_CHECK(same_point(corners.front(), coords.front()), "open line lost its first vertex");
        FUZZ_CHECK(same_point(corners.back(), coords.back()), "open line lost its last vertex");
    }
    return 0;
}
