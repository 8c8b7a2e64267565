// Labels never overlap, stay on screen, keep off blocked places, and stop at the limit.

#include "preview/label_placement.h"

#include <gtest/gtest.h>

namespace navrik {
namespace {

TEST(LabelPlacer, RefusesOverlapsAndTheScreenEdge)
{
    LabelPlacer placer(QRectF(0, 0, 300, 200), 100);
    placer.block(QRectF(100, 100, 20, 10));
    const struct {
        QRectF rect;
        bool placed;
    } steps[] = {
        {{10, 10, 50, 12}, true},
        {{40, 15, 50, 12}, false},    // overlaps the first
        {{60, 10, 50, 12}, true},     // touches it only
        {{110, 95, 30, 12}, false},   // on the blocked place
        {{280, 50, 30, 12}, false},   // past the right edge
        {{-1, 150, 30, 12}, false},   // past the left edge
        {{100, 150, 60, 12}, true},   // across a grid cell border
        {{150, 155, 10, 5}, false},   // inside the one before
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.rect.x());
        EXPECT_EQ(placer.place(s.rect), s.placed);
    }
    EXPECT_EQ(placer.placed(), 3u);
}

// A corner name asks whether a place is free without taking it, takes it outside the
// limit of lot numbers, and asks whether the outline runs through it.
TEST(LabelPlacer, FreePlacesAndLinesForCornerNames)
{
    LabelPlacer placer(QRectF(0, 0, 300, 200), 1);
    ASSERT_TRUE(placer.place(QRectF(10, 10, 50, 12)));
    EXPECT_TRUE(placer.fits(QRectF(100, 100, 30, 12)));
    EXPECT_TRUE(placer.fits(QRectF(100, 100, 30, 12)));  // asking takes nothing
    placer.block(QRectF(100, 100, 30, 12));
    EXPECT_EQ(placer.placed(), 1u);
    const struct {
        QRectF rect;
        bool fits;
    } places[] = {
        {{40, 15, 50, 12}, false},    // on the placed one
        {{120, 105, 30, 12}, false},  // on the blocked one
        {{290, 50, 30, 12}, false},   // past the right edge
        {{200, 150, 30, 12}, true},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.rect.x());
        EXPECT_EQ(placer.fits(p.rect), p.fits);
    }

    placer.add_line(QLineF(0, 50, 300, 50));      // level, across every cell
    placer.add_line(QLineF(150, 0, 150, 40));     // upright
    placer.add_line(QLineF(200, 100, 260, 190));  // slanting
    const struct {
        QRectF rect;
        bool meets;
    } lines[] = {
        {{10, 45, 20, 10}, true},     // across the level line
        {{10, 51, 20, 10}, false},    // just below it
        {{140, 10, 20, 10}, true},    // across the upright one
        {{151, 10, 20, 10}, false},   // beside it
        {{225, 130, 10, 10}, true},   // the slanting one through its middle
        {{200, 150, 20, 10}, false},  // in its box, off the line
        {{250, 170, 20, 30}, true},   // holding its end
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.rect.x());
        EXPECT_EQ(placer.meets_line(l.rect), l.meets);
    }
}

TEST(LabelPlacer, StopsAtTheLimit)
{
    LabelPlacer placer(QRectF(0, 0, 1000, 1000), 5);
    int placed = 0;
    for (int i = 0; i < 50; ++i)
        placed += placer.place(QRectF(i * 19.0, (i % 7) * 130.0, 18, 12)) ? 1 : 0;
    EXPECT_EQ(placed, 5);
}

}  // namespace
}  // namespace navrik
