#pragma once

// Where lon/lat lands on the preview's screen: north up, true metres, a local
// projection around the view's centre (at parcel scale a plane through that point).

#include "geometry/xy.h"
#include "preview/geo_box.h"

#include <QPointF>
#include <QSizeF>

namespace navrik {

class ViewTransform {
public:
    // Closest and farthest zoom, in metres per pixel.
    static constexpr double kMinMetresPerPixel = 0.01;
    static constexpr double kMaxMetresPerPixel = 50000.0;

    ViewTransform();

    void set_viewport(QSizeF size);  // logical pixels
    QSizeF viewport() const { return size_; }
    void set_centre(double lon, double lat);
    XY centre() const { return {lon0_, lat0_}; }
    void set_metres_per_pixel(double metres);
    double metres_per_pixel() const { return mpp_; }

    QPointF to_screen(double lon, double lat) const
    {
        return {size_.width() / 2 + (lon - lon0_) * px_per_deg_lon_,
                size_.height() / 2 - (lat - lat0_) * px_per_deg_lat_};
    }
    QPointF to_screen(const XY& p) const { return to_screen(p.x, p.y); }
    XY to_lon_lat(QPointF screen) const;

    // Shows `box` whole in the middle, `margin` pixels from every edge.
    void fit(const GeoBox& box, double margin);
    // Zooms by `factor` (above 1: closer) keeping the place under `at` where it is.
    void zoom_about(QPointF at, double factor);
    // Moves the map with the pointer: the place under a point goes `delta` pixels on.
    void pan_by(QPointF delta);

    // The lon/lat box the screen shows.
    GeoBox visible_box() const;
    // Metres per degree of longitude and of latitude at the centre.
    double metres_per_degree_lon() const { return m_per_deg_lon_; }
    double metres_per_degree_lat() const { return m_per_deg_lat_; }

private:
    void update();

    QSizeF size_{1, 1};
    double lon0_ = 127.0, lat0_ = 37.5;
    double mpp_ = 1.0;
    double m_per_deg_lon_ = 1, m_per_deg_lat_ = 1;
    double px_per_deg_lon_ = 1, px_per_deg_lat_ = 1;
};

// A scale bar: a round length in metres (1, 2 or 5 times a power of ten) that is at
// most `max_pixels` long on screen, its length in pixels, and its text ("20 m").
struct ScaleBar {
    double metres = 0;
    double pixels = 0;
    QString text;
};
ScaleBar scale_bar(double metres_per_pixel, double max_pixels);

}  // namespace navrik
