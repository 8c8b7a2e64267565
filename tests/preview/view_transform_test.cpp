// North up, true metres, zoom about the cursor, pan, fit and the scale bar.

#include "preview/view_transform.h"

#include <geodesic.h>
#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

// The point `metres` from (lon, lat) along `azimuth` (0 north, 90 east) on WGS 84.
XY walk(double lon, double lat, double azimuth, double metres)
{
    geod_geodesic g{};
    geod_init(&g, 6378137.0, 1 / 298.257223563);
    double lat2 = 0, lon2 = 0;
    // geod_direct takes and returns latitude before longitude, the reverse of XY, hence the swap
    // on return.
    geod_direct(&g, lat, lon, azimuth, metres, &lat2, &lon2, nullptr);
    return {lon2, lat2};
}

TEST(ViewTransform, NorthIsUpAndAPixelIsTheSameLengthEveryWay)
{
    // A degree of longitude is about 7% shorter at 38.6 than at 33.2, so one fixed ratio of
    // degrees to pixels could not hold the 0.1% at all three.
    for (const double lat : {33.2, 37.5, 38.6}) {
        SCOPED_TRACE(lat);
        ViewTransform view;
        view.set_viewport(QSizeF(800, 600));
        view.set_centre(127.0, lat);
        view.set_metres_per_pixel(0.5);
        const QPointF centre = view.to_screen(127.0, lat);
        EXPECT_NEAR(centre.x(), 400, 1e-9);
        EXPECT_NEAR(centre.y(), 300, 1e-9);
        // 100 m north is 200 px straight up, 100 m east 200 px to the right, to 0.1%.
        const QPointF north = view.to_screen(walk(127.0, lat, 0, 100));
        const QPointF east = view.to_screen(walk(127.0, lat, 90, 100));
        EXPECT_NEAR(north.x(), 400, 0.01);
        EXPECT_NEAR(north.y(), 100, 0.2);
        EXPECT_NEAR(east.x(), 600, 0.2);
        EXPECT_NEAR(east.y(), 300, 0.01);
        const XY back = view.to_lon_lat(QPointF(123, 456));
        EXPECT_NEAR(view.to_screen(back).x(), 123, 1e-6);
        EXPECT_NEAR(view.to_screen(back).y(), 456, 1e-6);
    }
}

TEST(ViewTransform, ZoomKeepsThePlaceUnderTheCursorAndPanMovesWithIt)
{
    ViewTransform view;
    view.set_viewport(QSizeF(640, 480));
    view.set_centre(127.03, 37.49);
    view.set_metres_per_pixel(2.0);
    const QPointF cursor(100, 400);
    // Taken once, before any zoom, so drift from the steps that follow would add up against the
    // same place.
    const XY under = view.to_lon_lat(cursor);
    view.zoom_about(cursor, 1.25);
    EXPECT_NEAR(view.metres_per_pixel(), 1.6, 1e-12);
    EXPECT_NEAR(view.to_screen(under).x(), cursor.x(), 0.01);
    EXPECT_NEAR(view.to_screen(under).y(), cursor.y(), 0.01);
    // A factor of 0.64 takes 1.6 to 2.5 metres per pixel, past the start, so zooming out is held
    // to the same rule.
    view.zoom_about(cursor, 1 / 1.25 / 1.25);
    EXPECT_NEAR(view.to_screen(under).x(), cursor.x(), 0.01);
    EXPECT_NEAR(view.to_screen(under).y(), cursor.y(), 0.01);

    // The map follows the drag: 30 right and, as screen y grows downward, 20 up.
    view.pan_by(QPointF(30, -20));
    EXPECT_NEAR(view.to_screen(under).x(), cursor.x() + 30, 0.01);
    EXPECT_NEAR(view.to_screen(under).y(), cursor.y() - 20, 0.01);

    // The zoom stops at its limits.
    for (int i = 0; i < 200; ++i)
        view.zoom_about(cursor, 2);
    // Compared exactly: the scale has to land on the limit itself, not close to it.
    EXPECT_EQ(view.metres_per_pixel(), ViewTransform::kMinMetresPerPixel);
    for (int i = 0; i < 200; ++i)
        view.zoom_about(cursor, 0.5);
    EXPECT_EQ(view.metres_per_pixel(), ViewTransform::kMaxMetresPerPixel);
}

TEST(ViewTransform, FitShowsTheBoxWholeInTheMiddle)
{
    ViewTransform view;
    view.set_viewport(QSizeF(500, 300));
    // About 177 m by 55 m. Inside the margins 460 x 260 pixels remain, so the width decides:
    // roughly 0.38 m a pixel, with the height taking only some 144 pixels.
    const GeoBox box{127.0, 37.5, 127.002, 37.5005};
    view.fit(box, 20);
    const QPointF a = view.to_screen(box.min_x, box.max_y);
    const QPointF b = view.to_screen(box.max_x, box.min_y);
    EXPECT_GE(a.x(), 20 - 1e-6);
    EXPECT_GE(a.y(), 20 - 1e-6);
    EXPECT_LE(b.x(), 480 + 1e-6);
    EXPECT_LE(b.y(), 280 + 1e-6);
    // It fills one of the two directions.
    EXPECT_TRUE(std::abs(a.x() - 20) < 1e-6 || std::abs(a.y() - 20) < 1e-6);
    EXPECT_NEAR((a.x() + b.x()) / 2, 250, 1e-6);
    EXPECT_NEAR((a.y() + b.y()) / 2, 150, 1e-6);
    const GeoBox visible = view.visible_box();
    EXPECT_TRUE(visible.min_x < box.min_x && visible.max_x > box.max_x && visible.min_y < box.min_y &&
                visible.max_y > box.max_y);
}

TEST(ScaleBar, RoundLengthsThatFit)
{
    const struct {
        double metres_per_pixel;
        double max_pixels;
        double metres;
        const char* text;
    } cases[] = {
        {1.0, 120, 100, "100 m"},   {0.5, 120, 50, "50 m"},       {0.1, 120, 10, "10 m"},
        {0.3, 120, 20, "20 m"},     {7.0, 120, 500, "500 m"},     {100, 120, 10000, "10000 m"},
        {0.01, 120, 1, "1 m"},      {0.002, 120, 0.2, "0.2 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres_per_pixel);
        // The longest 1, 2 or 5 times a power of ten that fits: 0.3 m a pixel over 120 pixels
        // gives 36 m, so the bar is 20 m, about 67 pixels.
        const ScaleBar bar = scale_bar(c.metres_per_pixel, c.max_pixels);
        EXPECT_NEAR(bar.metres, c.metres, c.metres * 1e-12);
        EXPECT_EQ(bar.text, QString::fromUtf8(c.text));
        EXPECT_LE(bar.pixels, c.max_pixels + 1e-9);
        // Steps of 1, 2, 5 grow by at most 2.5 times, so the right pick fills at least 0.4 of the
        // width. Powers of ten alone would fail: at 7 m a pixel, 100 m is 14 pixels, under the 24
        // asked.
        EXPECT_GT(bar.pixels, c.max_pixels / 5);
    }
}

}  // namespace
}  // namespace navrik
