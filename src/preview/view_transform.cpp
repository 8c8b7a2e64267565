/*
 * Maps lon/lat to screen pixels and back with one linear scale per axis, taken at the view's
 * centre. The centre and the metres per pixel are the state; update() derives the per-degree
 * scales from them, and the centre and zoom setters run it before returning. Fitting, zooming and
 * panning go through those setters, so the same limits hold there.
 */
#include "preview/view_transform.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

// WGS 84: the length of a degree along the meridian and along the parallel at a
// latitude, from the radii of curvature of the ellipsoid.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kE2 = kF * (2 - kF);
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// The cosine shrinks only the parallel: at 37.5° a degree is about 88.4 km along it and 111.0 km
// along the meridian. Stopping at 89° keeps it above zero, since to_lon_lat divides by the result.
void metres_per_degree(double lat, double& along_parallel, double& along_meridian)
{
    // Latitudes off the globe (a map read in a wrong coordinate system) still give a
    // usable, if meaningless, picture.
    const double phi = std::clamp(std::isfinite(lat) ? lat : 0.0, -89.0, 89.0) * kDegree;
    const double s = std::sin(phi);
    const double w = std::sqrt(1 - kE2 * s * s);
    along_meridian = kA * (1 - kE2) / (w * w * w) * kDegree;
    along_parallel = kA / w * std::cos(phi) * kDegree;
}

}  // namespace

ViewTransform::ViewTransform()
{
    update();
}

void ViewTransform::set_viewport(QSizeF size)
{
    // The per-degree scales don't depend on the size, so no update() is needed.
    size_ = QSizeF(std::max(size.width(), 1.0), std::max(size.height(), 1.0));
}

void ViewTransform::set_centre(double lon, double lat)
{
    if (std::isfinite(lon) && std::isfinite(lat)) {
        lon0_ = lon;
        lat0_ = lat;
    }
    update();
}

void ViewTransform::set_metres_per_pixel(double metres)
{
    if (std::isfinite(metres))
        mpp_ = std::clamp(metres, kMinMetresPerPixel, kMaxMetresPerPixel);
    update();
}

void ViewTransform::update()
{
    metres_per_degree(lat0_, m_per_deg_lon_, m_per_deg_lat_);
    px_per_deg_lon_ = m_per_deg_lon_ / mpp_;
    px_per_deg_lat_ = m_per_deg_lat_ / mpp_;
}

XY ViewTransform::to_lon_lat(QPointF screen) const
{
    return {lon0_ + (screen.x() - size_.width() / 2) / px_per_deg_lon_,
            lat0_ - (screen.y() - size_.height() / 2) / px_per_deg_lat_};
}

void ViewTransform::fit(const GeoBox& box, double margin)
{
    if (box.empty())
        return;
    // Centre first: the degree lengths used for the scale below belong to its latitude.
    set_centre(box.centre_x(), box.centre_y());
    const double room_x = std::max(size_.width() - 2 * margin, 1.0);
    const double room_y = std::max(size_.height() - 2 * margin, 1.0);
    // The coarser of the two scales, so both sides fit; a box of no extent asks for 0 and gets the
    // closest zoom.
    set_metres_per_pixel(std::max(box.width() * m_per_deg_lon_ / room_x, box.height() * m_per_deg_lat_ / room_y));
}

void ViewTransform::zoom_about(QPointF at, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // Must be read at the old scale. Zooming by 2 from 1 m per pixel, a place 100 pixels right of
    // the middle pulls the centre 50 m east.
    const XY fixed = to_lon_lat(at);
    set_metres_per_pixel(mpp_ / factor);
    // The centre that puts `fixed` back under `at` at the new scale.
    set_centre(fixed.x - (at.x() - size_.width() / 2) / px_per_deg_lon_,
               fixed.y + (at.y() - size_.height() / 2) / px_per_deg_lat_);
}

void ViewTransform::pan_by(QPointF delta)
{
    // Minus for x, plus for y: dragging right shows land further west, dragging down land further
    // north.
    set_centre(lon0_ - delta.x() / px_per_deg_lon_, lat0_ + delta.y() / px_per_deg_lat_);
}

GeoBox ViewTransform::visible_box() const
{
    GeoBox box;
    const XY a = to_lon_lat(QPointF(0, 0));
    const XY b = to_lon_lat(QPointF(size_.width(), size_.height()));
    box.add(a.x, a.y);
    box.add(b.x, b.y);
    return box;
}

ScaleBar scale_bar(double metres_per_pixel, double max_pixels)
{
    ScaleBar bar;
    if (!(metres_per_pixel > 0) || !(max_pixels > 0))
        return bar;
    const double most = metres_per_pixel * max_pixels;
    double unit = std::pow(10.0, std::floor(std::log10(most)));
    // Largest step first, so the first that fits is the longest bar: 0.5 m per pixel and 120
    // pixels allow 60 m, giving 50 m and 100 pixels.
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * unit <= most) {
            unit *= step;
            break;
        }
    }
    bar.metres = unit;
    bar.pixels = unit / metres_per_pixel;
    // Twelve digits keep long bars out of exponent form: 1000000, not 1e+06.
    bar.text = QString::number(unit, 'g', 12) + QStringLiteral(" m");
    return bar;
}

}  // namespace navrik
