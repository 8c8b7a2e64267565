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
