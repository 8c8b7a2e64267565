/*
 * Checks which vertices of a line or ring count as corners, and the angle between two vectors in
 * degrees. Both are driven by tables whose rows run under SCOPED_TRACE, so a failure names its
 * row. Corner results are compared with exact equality, so expected points repeat the input
 * literals or are copied from the generated coordinates, not calculated a second time. Angles get
 * a small tolerance, except for two along the axes that must be exact.
 */
#include "geometry/angle_deg.h"
#include "geometry/corner_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace navrik {
namespace {

constexpr double pi = 3.14159265358979323846;

// The threshold is in degrees of bend, where 0 is straight on. For a closed ring, expected leaves
// out the repeated closing point.
struct CornerCase {
    std::string name;
    std::vector<XY> coords;
    double threshold;
    bool corners_only;
    std::vector<LonLat> expected;
};

std::vector<LonLat> points(std::initializer_list<std::pair<double, double>> list)
{
    std::vector<LonLat> out;
    for (const auto& [x, y] : list)
        out.push_back(LonLat{x, y});
    return out;
}

// std::to_string prints six decimals, so an offset such as 1e-9 shows as 0.000000 in a failure
// message even though the comparison sees it.
std::string show(const std::vector<LonLat>& pts)
{
    std::string s;
    for (const auto& p : pts)
        s += "(" + std::to_string(p.lon) + ", " + std::to_string(p.lat) + ") ";
    return s;
}

// Open line whose inner vertices turn left by the given degrees, one unit per step.
std::vector<XY> polyline_turning(const std::vector<double>& turns)
{
    std::vector<XY> coords{{0.0, 0.0}};
    double heading = 0.0;
    // n turns give n + 2 points, and turns[i] is the bend at coords[i + 1]. For {11, 13} the
    // segments head at 0, 11 and 24 degrees. The last pass adds the end point and has no turn left
    // to read, hence the bound check.
    for (std::size_t i = 0; i <= turns.size(); ++i) {
        const XY last = coords.back();
        coords.push_back({last.x + std::cos(heading), last.y + std::sin(heading)});
        if (i < turns.size())
            heading += turns[i] * pi / 180.0;
    }
    return coords;
}

std::vector<XY> regular_ring(int n)
{
    std::vector<XY> coords;
    for (int i = 0; i < n; ++i)
        coords.push_back({std::cos(2 * pi * i / n), std::sin(2 * pi * i / n)});
    // The closing point is a copy because sin(2 * pi) does not round to exactly 0, and a
    // recomputed point would leave the ring open. Each vertex bends by 360 / n, so 30 degrees for
    // n = 12.
    coords.push_back(coords.front());
    return coords;
}

// Taking count as 12 from the 13 coordinates of a closed twelve-gon leaves out the closing point.
std::vector<LonLat> as_points(const std::vector<XY>& coords, std::size_t count)
{
    std::vector<LonLat> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(LonLat{coords[i].x, coords[i].y});
    return out;
}

TEST(ExtractCornerPoints, RulesForRingsAndOpenLines)
{
    const std::vector<XY> square_mid{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    // The same square started on its straight point, so the bend at the seam has to be taken
    // across the ring's ends. The result then begins at (2, 0).
    const std::vector<XY> from_middle{{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 0}};
    const std::vector<XY> bend_11_13 = polyline_turning({11.0, 13.0});
    const std::vector<XY> twelve = regular_ring(12);

    // A ring without a large enough bend falls back to all its vertices, while an open line falls
    // back to its two ends. The threshold itself counts as a corner. With (2, 0) stored twice,
    // each copy has a zero-length side, for which angle_deg gives 180, the value of a straight
    // vertex, and neither copy is expected back.
    const std::vector<CornerCase> cases{
        {"square with mid-side point", square_mid, 12.0, true, points({{0, 0}, {2, 0}, {2, 2}, {0, 2}})},
        {"square, every vertex", square_mid, 12.0, false,
         points({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}})},
        {"ring stored from its straight middle point", from_middle, 12.0, true,
         points({{2, 0}, {2, 2}, {0, 2}, {0, 0}})},
        {"ring with no bend large enough keeps every vertex", square_mid, 90.5, true,
         points({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}})},
        {"open line drops its straight vertex", {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, 12.0, true,
         points({{0, 0}, {2, 0}, {2, 1}})},
        {"open straight line keeps only its ends", {{0, 0}, {1, 0}, {2, 0}}, 12.0, true,
         points({{0, 0}, {2, 0}})},
        {"bend equal to the threshold counts", {{0, 0}, {1, 0}, {1, 1}}, 90.0, true,
         points({{0, 0}, {1, 0}, {1, 1}})},
        {"bend just below the threshold is dropped", {{0, 0}, {1, 0}, {1, 1}}, 90.000001, true,
         points({{0, 0}, {1, 1}})},
        {"11 degrees dropped, 13 kept at 12", bend_11_13, 12.0, true,
         {LonLat{bend_11_13[0].x, bend_11_13[0].y}, LonLat{bend_11_13[2].x, bend_11_13[2].y},
          LonLat{bend_11_13[3].x, bend_11_13[3].y}}},
        {"twelve-gon at 12: all corners", twelve, 12.0, true, as_points(twelve, 12)},
        {"twelve-gon at 60: none bends enough, all returned", twelve, 60.0, true, as_points(twelve, 12)},
        {"corner stored twice is lost", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 12.0, true,
         points({{0, 0}, {2, 2}, {0, 2}})},
        {"3 coordinates with first == last are an open line", {{0, 0}, {1, 0}, {0, 0}}, 12.0, true,
         points({{0, 0}, {1, 0}, {0, 0}})},
        {"2 coordinates, corners only", {{0, 0}, {1, 1}}, 12.0, true, points({{0, 0}, {1, 1}})},
        {"2 coordinates, every vertex", {{0, 0}, {1, 1}}, 12.0, false, points({{0, 0}, {1, 1}})},
        {"1 coordinate", {{3, 4}}, 12.0, true, {}},
        {"1 coordinate, every vertex", {{3, 4}}, 12.0, false, {}},
        {"no coordinates", {}, 12.0, true, {}},
        {"ring open by 1e-9 keeps both ends", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1e-9}}, 12.0,
         true, points({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1e-9}})},
        {"open line, every vertex", {{0, 0}, {1, 0}, {2, 0}}, 12.0, false,
         points({{0, 0}, {1, 0}, {2, 0}})},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = extract_corner_points(c.coords, c.threshold, c.corners_only);
        EXPECT_EQ(got, c.expected) << "got " << show(got);
    }
}

// Angles are taken in the plane of the degree values, not on the ground: a right
// angle in degrees stays a right angle at every latitude.
TEST(ExtractCornerPoints, DegreePlaneAtAnyLatitude)
{
    for (const double lat : {0.0, 37.5, 60.0, 80.0, 89.9}) {
        SCOPED_TRACE(lat);
        const double lon = 127.0;
        // The bend at the middle point is 90 degrees, and the two thresholds bracket it to leave
        // room for rounding in the coordinates. Scaling longitude by cos(lat) would break this: at
        // 60 degrees the bend would become about 126.9 and the second check would get 3 points.
        const std::vector<XY> line{{lon - 0.001, lat - 0.001}, {lon, lat}, {lon + 0.001, lat - 0.001}};
        EXPECT_EQ(extract_corner_points(line, 89.999, true).size(), 3u);
        EXPECT_EQ(extract_corner_points(line, 90.001, true).size(), 2u);
    }
}

TEST(AngleDeg, Table)
{
    struct Case {
        double ax, ay, bx, by, expected;
    };
    // A zero-length vector has no direction, and the agreed answer for it is 180.
    const std::vector<Case> cases{
        {1, 0, 0, 1, 90.0},    {1, 0, 1, 0, 0.0},     {1, 0, -1, 0, 180.0},  {0, 0, 1, 0, 180.0},
        {1, 0, 0, 0, 180.0},   {0, 0, 0, 0, 180.0},   {1, 0, 1, 1, 45.0},    {2, 0, -3, 3, 135.0},
        // the same vector twice: the cosine rounds to just above 1 and must be clamped, not give NaN
        {-7.312715117751976, 6.9486747387446535, -7.312715117751976, 6.9486747387446535, 0.0},
        // a length whose square underflows: hypot keeps it from becoming zero
        {1e-162, 0, 0, 1, 90.0},
        // products that overflow (inf/inf) or underflow (0/0) still give the angle
        {1e300, 1e300, 1e300, 0, 45.0},
        {-1e308, 0, 1e308, 0, 180.0},
        {1e-300, 0, 0, 1e-300, 90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " / " << c.bx << "," << c.by);
        const double got = angle_deg(c.ax, c.ay, c.bx, c.by);
        EXPECT_FALSE(std::isnan(got));
        // Near 0 and 180 degrees acos magnifies rounding: a cosine one step below 1 already gives
        // about 8.5e-7 degrees, just inside this tolerance.
        EXPECT_NEAR(got, c.expected, 1e-6);
    }
    // Right angles along the axes come out exact, so a 90 threshold keeps them.
    EXPECT_EQ(angle_deg(-1, 0, 0, 1), 90.0);
    // Compared without tolerance, as the table's 1e-6 would hide a small drift.
    EXPECT_EQ(angle_deg(-1, 0, 1, 0), 180.0);
}

}  // namespace
}  // namespace navrik
