/*
 * Checks that _geom_to_lines turns a geometry into plain linestrings: outer rings and open lines,
 * in stored order and direction, with holes, points and empty parts left out. The table test
 * parses a WKT, converts it, destroys the source and only then reads the lines back through
 * coords_of. The later tests pass the lines on to _extract_corner_points, which pins how a closed
 * ring is handled when corners are picked. Each test makes its GeosContext before any geometry, so
 * the context outlives them.
 */
#include "geometry/extract_corner_points.h"
#include "geometry/geom_to_lines.h"
#include "geometry/line_coordinates.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace navrik {
namespace {

using Coords = std::vector<std::pair<double, double>>;

// Pairs compare exactly, so a test built on this fails on a changed order, direction, starting
// point or missing closing point.
Coords coords_of(const GeosContext& ctx, const GeosGeometry& line)
{
    Coords out;
    for (const XY& p : line_coordinates(ctx, line.get()))
        out.emplace_back(p.x, p.y);
    return out;
}

struct OutlineCase {
    std::string name;
    const char* wkt;  // nullptr: no geometry at all
    // One entry per expected line, in output order; an empty list means the conversion must give
    // no lines and must not throw.
    std::vector<Coords> expected;
};

TEST(GeomToLines, OutlinesOfEveryKind)
{
    const Coords square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const Coords triangle{{20, 0}, {22, 0}, {21, 2}, {20, 0}};
    const Coords line_a{{0, 0}, {1, 1}, {2, 0}};
    const Coords line_b{{5, 5}, {6, 6}};
    // The same unit square in both directions, and ccw also starts at (1, 0). Code that normalised
    // the direction or the start of a ring would fail at least one of the two.
    const Coords cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const Coords ccw{{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}};

    const std::vector<OutlineCase> cases{
        {"square with two holes",
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 2, 1 1), (5 5, 6 5, 6 6, 5 6, 5 5))",
         {square}},
        {"multipolygon with an empty member",
         "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), EMPTY, ((20 0, 22 0, 21 2, 20 0)))",
         {square, triangle}},
        {"multipolygon member holes give nothing",
         "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 2, 1 1)))", {square}},
        {"multilinestring with an empty member", "MULTILINESTRING ((0 0, 1 1, 2 0), EMPTY, (5 5, 6 6))",
         {line_a, line_b}},
        {"nested collection with a point",
         "GEOMETRYCOLLECTION (POINT (7 7), POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0)), "
         "GEOMETRYCOLLECTION (LINESTRING (0 0, 1 1, 2 0)))",
         {square, line_a}},
        {"linestring", "LINESTRING (0 0, 1 1, 2 0)", {line_a}},
        {"linear ring", "LINEARRING (0 0, 10 0, 10 10, 0 10, 0 0)", {square}},
        {"clockwise ring stays clockwise", "POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))", {cw}},
        {"counter-clockwise ring stays as stored", "POLYGON ((1 0, 1 1, 0 1, 0 0, 1 0))", {ccw}},
        {"point", "POINT (1 2)", {}},
        {"multipoint", "MULTIPOINT ((1 2), (3 4))", {}},
        {"empty polygon", "POLYGON EMPTY", {}},
        {"empty linestring", "LINESTRING EMPTY", {}},
        {"empty collection", "GEOMETRYCOLLECTION EMPTY", {}},
        {"collection of points only", "GEOMETRYCOLLECTION (POINT (1 2), MULTIPOINT ((3 4)))", {}},
        {"no geometry", nullptr, {}},
    };

    GeosContext ctx;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block so that the lines survive the source they came from.
        std::vector<GeosGeometry> lines;
        {
            // The source goes away first: the lines must own their coordinates.
            std::optional<GeosGeometry> source;
            // Without a WKT the optional stays empty and a null pointer goes into the conversion,
            // which must answer with no lines.
            if (c.wkt)
                source.emplace(GeosGeometry::from_wkt(ctx, QString::fromUtf8(c.wkt)));
            lines = _geom_to_lines(ctx, source ? source->get() : nullptr);
        }
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // list by the position in the result.
        ASSERT_EQ(lines.size(), c.expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            // Matters for the LINEARRING input: GEOS gives rings a type id of their own, so a ring
            // handed back unchanged would fail here.
            EXPECT_EQ(GEOSGeomTypeId_r(ctx.handle(), lines[i].get()), GEOS_LINESTRING);
            EXPECT_EQ(coords_of(ctx, lines[i]), c.expected[i]);
        }
    }
}

// Survey software writes heights; they are carried along and ignored.
TEST(GeomToLines, ZIsIgnored)
{
    GeosContext ctx;
    const auto polygon =
        GeosGeometry::from_wkt(ctx, "POLYGON Z ((0 0 5, 2 0 6, 2 2 7, 0 2 8, 0 0 5))");
    const auto lines = _geom_to_lines(ctx, polygon.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(coords_of(ctx, lines[0]), (Coords{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}));

    // First and last differ only in height: still a closed ring, tested cyclically.
    const auto line = GeosGeometry::from_wkt(
        ctx, "LINESTRING Z (0 0 1, 1 0 1, 2 0 1, 2 2 1, 0 2 1, 0 0 9)");
    const auto z_lines = _geom_to_lines(ctx, line.get());
    ASSERT_EQ(z_lines.size(), 1u);
    // (1, 0) lies straight between its neighbours and is dropped. (0, 0) stays only because its
    // turn is measured from (0, 2) across the closing point to (1, 0), and the repeated end is not
    // given out again.
    EXPECT_EQ(_extract_corner_points(ctx, z_lines[0].get(), 12.0, true),
              (std::vector<LonLat>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    // With the corner filter off the straight point (1, 0) comes back, but the closing repeat is
    // still left out: six stored points give five.
    EXPECT_EQ(_extract_corner_points(ctx, z_lines[0].get(), 12.0, false),
              (std::vector<LonLat>{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}));
}

TEST(GeomToLines, CornersOfAPolygonOutline)
{
    GeosContext ctx;
    // The ring starts in the middle of a side, so its first point is straight once (0, 0) and (2,
    // 0) are taken as its neighbours. The result therefore begins at (2, 0), and no point of the
    // hole turns up.
    const auto polygon =
        GeosGeometry::from_wkt(ctx, "POLYGON ((1 0, 2 0, 2 2, 0 2, 0 0, 1 0), (0.5 0.5, 1 0.5, 1 1, 0.5 0.5))");
    const auto lines = _geom_to_lines(ctx, polygon.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(_extract_corner_points(ctx, lines[0].get(), 12.0, true),
              (std::vector<LonLat>{{2, 0}, {2, 2}, {0, 2}, {0, 0}}));
}

}  // namespace
}  // namespace navrik
