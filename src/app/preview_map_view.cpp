#include "app/preview_map_view.h"

#include "app/paper_text.h"
#include "preview/parcel_preview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace navrik {

const QColor PreviewMapView::BACKGROUND(0xff, 0xff, 0xff);
const QColor PreviewMapView::BLOB(0xd6, 0xd6, 0xd6);
const QColor PreviewMapView::NEIGHBOUR(0x9e, 0x9e, 0x9e);
const QColor PreviewMapView::NEIGHBOUR_TEXT(0x61, 0x61, 0x61);
const QColor PreviewMapView::FOUND(0x2e, 0x8b, 0x3a);
const QColor PreviewMapView::FOUND_TEXT(0x1b, 0x5e, 0x20);
const QColor PreviewMapView::SELECTED(0x1e, 0x6f, 0xd9);
const QColor PreviewMapView::CURRENT(0xe6, 0x51, 0x00);
const QColor PreviewMapView::CURRENT_FILL(0xe6, 0x51, 0x00, 0x38);
const QColor PreviewMapView::WAYPOINT(0xc2, 0x18, 0x5b);
const QColor PreviewMapView::WAYPOINT_TEXT(0x88, 0x0e, 0x4f);
const QColor PreviewMapView::REFUSAL(0xc6, 0x28, 0x28);
const QColor PreviewMapView::BAND(0x1e, 0x6f, 0xd9);
const QColor PreviewMapView::CROSSHAIR(0x21, 0x21, 0x21);

namespace {

// The parcel fills the middle of the map, leaving its neighbours room around it.
constexpr double kFitShare = 0.22;
constexpr double kWheelStep = 1.25;  // one notch of the wheel
constexpr double kKeyPan = 60.0;     // pixels per arrow key
constexpr double kWholeMargin = 12.0;  // pixels around the whole map
// The crosshair's arms start off its middle, so the line or the lot number under it shows.
constexpr double kCrossGap = 4.0, kCrossArm = 11.0;

QPolygonF polygon(const ScreenRing& ring)
{
    return QPolygonF(QList<QPointF>(ring.begin(), ring.end()));
}

// Widths in logical pixels: on a screen of higher density they grow with it, so lines
// keep their weight and stay sharp (a cosmetic pen would stay one device pixel thin).
QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
}

const QColor HALO(255, 255, 255, 230);

// The round end of a pen `width` device pixels wide, as images of its disc at every
// eighth of a pixel of its centre's place: drawn once, then copied for each corner.
struct PenDots {
    QRgb colour;
    double width;
    int reach;  // pixels from the image's corner to the pixel holding the centre
    std::array<QImage, 64> at_phase;
};

const PenDots& pen_dots(const QColor& colour, double width)
{
    static std::vector<PenDots> made;
    for (const PenDots& dots : made)
        if (dots.colour == colour.rgba() && dots.width == width)
            return dots;
    if (made.size() >= 8)
        made.clear();  // widths of screens of other densities: start again rather than grow
    PenDots dots{colour.rgba(), width, int(std::ceil(width / 2)), {}};
    const int side = 2 * dots.reach + 2;
    for (int i = 0; i < 64; ++i) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(dots.reach + (i % 8) / 8.0, dots.reach + (i / 8) / 8.0), width / 2, width / 2);
        painter.end();
        dots.at_phase[std::size_t(i)] = std::move(image);
    }
    made.push_back(std::move(dots));
    return made.back();
}

// Rings in a pen wider than one pixel with round joins, as the found and selected
// parcels have. Qt strokes such a polyline by making its outline and filling that,
// about 20 microseconds a ring: with a few hundred found parcels in view that was most
// of a frame. The same shape is each straight piece as a wide line without caps,
// which Qt fills as runs of pixels, and the pen's round end at every corner, copied
// from a small image. Paper, and a painter turned or sheared, keep the outline.
void draw_wide_rings(QPainter& painter, const std::vector<ScreenRing>& rings, const QColor& colour, double width)
{
    const QTransform device = painter.deviceTransform();
    const bool screen = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                        device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0;
    if (!screen) {
        painter.setPen(pen(colour, width));
        for (const ScreenRing& ring : rings)
            painter.drawPolyline(polygon(ring));
        return;
    }
    std::vector<QLineF> pieces;
    std::size_t corners = 0;
    for (const ScreenRing& ring : rings) {
        for (std::size_t i = 1; i < ring.size(); ++i)
            pieces.emplace_back(ring[i - 1], ring[i]);
        if (ring.size() >= 2)
            corners += ring.size();
    }
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(pieces.data(), int(pieces.size()));
    if (corners == 0)
        return;
    // The dots in device pixels, where an image is copied without scaling.
    const PenDots& dots = pen_dots(colour, width * device.m11());
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform((world.inverted() * device).inverted());
    for (const ScreenRing& ring : rings) {
        if (ring.size() < 2)
            continue;
        for (const QPointF& p : ring) {
            const QPointF d = device.map(p);
            const double x = std::floor(d.x() * 8 + 0.5) / 8, y = std::floor(d.y() * 8 + 0.5) / 8;
            const double ix = std::floor(x), iy = std::floor(y);
            const int phase = int((x - ix) * 8) + 8 * int((y - iy) * 8);
            painter.drawImage(QPointF(ix - dots.reach, iy - dots.reach), dots.at_phase[std::size_t(phase)]);
        }
    }
    painter.setWorldTransform(world);
}

// Text with a white halo, readable over any line: on screen the text in white a pixel
// off to each side, then in its colour (glyphs come from the cache; outlines would
// not). On paper those copies would be text too, found four more times by a reader
// searching or copying it, and outlines would make every page heavy: there the text
// sits on a white ground of its own size instead, its words drawn one by one.
void halo_text(QPainter& painter, const QRectF& rect, const QString& text, const QColor& colour,
               Qt::Alignment alignment)
{
    const int flags = int(alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip;
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf) {
        const QRectF ground = painter.boundingRect(rect, flags, text).adjusted(-1, 0, 1, 0);
        painter.fillRect(ground, HALO);
        painter.setPen(colour);
        draw_words(painter, painter.font(), rect, alignment | Qt::AlignTop, text);
        return;
    }
    if (text.contains(u'\n') || text.contains(u'\t')) {
        painter.setPen(HALO);
        for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawText(rect.translated(offset), flags, text);
        painter.setPen(colour);
        painter.drawText(rect, flags, text);
        return;
    }
    // Laid out once for its five copies, placed as drawText places a line: shaping the
    // text was most of a label's cost, and a frame has hundreds of labels.
    QTextLayout layout(text, painter.font(), painter.device());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QPointF at = rect.topLeft();
    if (alignment & Qt::AlignHCenter)
        at.rx() += (rect.width() - line.horizontalAdvance()) / 2;
    else if (alignment & Qt::AlignRight)
        at.rx() += rect.width() - line.horizontalAdvance();
    painter.setPen(HALO);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        line.draw(&painter, at + offset);
    painter.setPen(colour);
    line.draw(&painter, at);
}

}  // namespace

PreviewMapView::PreviewMapView(ParcelPreview& preview, QWidget* parent) : QWidget(parent), preview_(preview)
{
    setObjectName(QStringLiteral("preview_map"));
    setAccessibleName(QStringLiteral("필지 미리보기 지도"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 180);
    setCursor(Qt::OpenHandCursor);
    setMouseTracking(true);  // the cursor line follows the mouse without a button
}

QSize PreviewMapView::sizeHint() const
{
    return {640, 440};
}

void PreviewMapView::fit_current()
{
    view_.set_viewport(size());
    if (preview_.showing() && !preview_.box().empty())
        view_.fit(preview_.box(), std::min(width(), height()) * kFitShare);
    view_changed();
}

void PreviewMapView::fit_whole_map()
{
    if (preview_.items().empty())
        return;
    map_shown_ = true;
    if (!isVisible()) {
        fit_pending_ = Fit::Whole;
        return;
    }
    view_.set_viewport(size());
    view_.fit(preview_.index().extent(), kWholeMargin);
    view_changed();
}

void PreviewMapView::fit(Fit what)
{
    fit_pending_ = Fit::None;
    if (what == Fit::Whole)
        fit_whole_map();
    else if (what == Fit::Current)
        fit_current();
}

void PreviewMapView::scene_changed()
{
    scene_stale_ = true;
    update();
}

void PreviewMapView::view_changed()
{
    scene_changed();
    if (cursor_ || crosshair_cursor_)
        Q_EMIT cursor_changed();
}

void PreviewMapView::hide_map()
{
    // A parcel's menu belongs to the map it was opened on.
    if (menu_)
        menu_->close();
    map_shown_ = false;
    key_band_from_.reset();
    if (fit_pending_ == Fit::Whole)
        fit_pending_ = Fit::None;
    view_changed();
}

bool PreviewMapView::drawing_map() const
{
    return preview_.showing() || map_shown_;
}

std::optional<XY> PreviewMapView::cursor_lon_lat() const
{
    if (!drawing_map())
        return std::nullopt;
    if (crosshair_cursor_)
        return view_.to_lon_lat(middle());
    if (!cursor_)
        return std::nullopt;
    return view_.to_lon_lat(*cursor_);
}

std::optional<QRectF> PreviewMapView::rubber_band() const
{
    // The keyboard's band is held by its place on the map, so it stays with the land
    // while the view pans and zooms under the crosshair.
    if (key_band_from_)
        return QRectF(view_.to_screen(*key_band_from_), middle()).normalized();
    if (!band_ || !press_at_ || !band_to_)
        return std::nullopt;
    return QRectF(*press_at_, *band_to_).normalized();
}

std::optional<QPointF> PreviewMapView::crosshair() const
{
    // While the canvas menu is open the focus is in the menu, but the menu acts on the
    // crosshair's parcel: it stays.
    if (!drawing_map() || !(hasFocus() || (menu_ && menu_->isVisible())))
        return std::nullopt;
    return middle();
}

void PreviewMapView::follow_crosshair()
{
    crosshair_cursor_ = true;
    Q_EMIT cursor_changed();
}

void PreviewMapView::cancel_key_band()
{
    if (!key_band_from_)
        return;
    key_band_from_.reset();
    update();
}

void PreviewMapView::pick_band(const QRectF& band)
{
    if (!drawing_map())
        return;
    GeoBox box;
    const XY a = view_.to_lon_lat(band.topLeft()), b = view_.to_lon_lat(band.bottomRight());
    box.add(a.x, a.y);
    box.add(b.x, b.y);
    Q_EMIT add_requested(preview_.parcels_meeting(box));
}

void PreviewMapView::bring_into_view(qsizetype position)
{
    // The current parcel's own box: the index's is rounded to floats, a metre at this longitude.
    if (!drawing_map() || preview_.current() != position)
        return;
    const GeoBox box = preview_.box();
    if (box.empty())
        return;
    const GeoBox seen = view_.visible_box();
    if (box.min_x >= seen.min_x && box.max_x <= seen.max_x && box.min_y >= seen.min_y && box.max_y <= seen.max_y)
        return;
    // At the scale the user chose when it fits there, with a little room around it.
    const QPointF a = view_.to_screen(box.min_x, box.max_y), b = view_.to_screen(box.max_x, box.min_y);
    if (b.x() - a.x() <= width() - 2 * kWholeMargin && b.y() - a.y() <= height() - 2 * kWholeMargin)
        view_.set_centre(box.centre_x(), box.centre_y());
    else
        view_.fit(box, std::min(width(), height()) * kFitShare);
    view_changed();
}

qsizetype PreviewMapView::parcel_under(QPointF at)
{
    if (!drawing_map())
        return -1;
    const XY p = view_.to_lon_lat(at);
    return preview_.parcel_at(p.x, p.y);
}

void PreviewMapView::parcel_changed()
{
    fit_pending_ = isVisible() ? Fit::None : Fit::Current;
    fit_current();
    corners_changed();
}

void PreviewMapView::corners_changed()
{
    setAccessibleDescription(preview_.corner_description());
    scene_changed();
}

void PreviewMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view_.set_viewport(size());
    if (fit_pending_ != Fit::None && isVisible())
        fit(fit_pending_);
    view_changed();
}

void PreviewMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BACKGROUND);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fit_pending_ != Fit::None)
        fit(fit_pending_);
    view_.set_viewport(size());

    // The frame is built only when what it shows changed: the rubber band and other
    // repaints reuse it, so dragging the band over the whole map stays as quick as one paint.
    const QFont label_font = preview_label_font(font());
    if (scene_stale_ || scene_size_ != size()) {
        if (drawing_map()) {
            scene_ = build_scene(preview_, view_, preview_scene_text(label_font, font(), this));
        } else {
            // Nothing asked for yet (a new map, an emptied list): no index is built for it.
            scene_ = PreviewScene{};
            scene_.scale = scale_bar(view_.metres_per_pixel(), std::min(120.0, width() / 3.0));
            scene_.scale_at = QPointF(12, height() - 12);
            scene_.north_at = QPointF(width() - 20, 12);
        }
        scene_stale_ = false;
        scene_size_ = size();
    }
    ++frames_;
    paint_preview_scene(painter, scene_, label_font, font());
    if (!drawing_map())
        paint_banner(painter, preview_.note(), NEIGHBOUR_TEXT);
    else if (!preview_.corner_refusal().isEmpty())
        paint_banner(painter, preview_.corner_refusal(), REFUSAL);
    if (const std::optional<QRectF> band = rubber_band()) {
        QColor fill = BAND;
        fill.setAlpha(0x30);
        painter.setPen(pen(BAND, 1.0, Qt::DashLine));
        painter.setBrush(fill);
        painter.drawRect(*band);
    }
    if (const std::optional<QPointF> cross = crosshair()) {
        // On whole pixels, so the arms stay sharp; a white edge shows them on any line.
        const QPointF c(std::floor(cross->x()), std::floor(cross->y()));
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const auto& [colour, width] : {std::pair{HALO, 4.0}, std::pair{CROSSHAIR, 2.0}}) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            for (const QPointF dir : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                painter.drawLine(c + dir * kCrossGap, c + dir * kCrossArm);
        }
    }
}

namespace {

void paint_scale(QPainter& painter, const PreviewScene& scene)
{
    const ScaleBar& bar = scene.scale;
    if (bar.pixels <= 0)
        return;
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double x = scene.scale_at.x(), y = scene.scale_at.y();
    painter.setPen(pen(Qt::white, 5.0));
    painter.drawLine(QPointF(x, y), QPointF(x + bar.pixels, y));
    painter.setPen(pen(Qt::black, 2.0));
    painter.drawLine(QPointF(x, y), QPointF(x + bar.pixels, y));
    painter.drawLine(QPointF(x, y - 5), QPointF(x, y));
    painter.drawLine(QPointF(x + bar.pixels, y - 5), QPointF(x + bar.pixels, y));
    halo_text(painter, QRectF(x, y - 8 - metrics.height(), bar.pixels, metrics.height()), bar.text, Qt::black,
              Qt::AlignLeft);
}

void paint_north(QPainter& painter, const PreviewScene& scene)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double x = scene.north_at.x(), y = scene.north_at.y();
    QPainterPath arrow;
    arrow.moveTo(x, y);
    arrow.lineTo(x + 6, y + 16);
    arrow.lineTo(x, y + 12);
    arrow.lineTo(x - 6, y + 16);
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::black);
    halo_text(painter, QRectF(x - 10, y + 18, 20, metrics.height()), QStringLiteral("N"), Qt::black,
              Qt::AlignHCenter);
}

}  // namespace

QFont preview_label_font(const QFont& base)
{
    // Lot numbers a little smaller than the waypoint names, which matter more here.
    QFont label_font = base;
    if (base.pointSizeF() > 0)
        label_font.setPointSizeF(base.pointSizeF() * 0.85);
    else
        label_font.setPixelSize(std::max(8, int(base.pixelSize() * 0.85)));
    return label_font;
}

SceneText preview_scene_text(const QFont& label_font, const QFont& waypoint_font, QPaintDevice* device)
{
    const QFontMetricsF label_metrics(label_font, device);
    const QFontMetricsF waypoint_metrics(waypoint_font, device);
    return SceneText{
        [label_metrics](const QString& t) {
            return QSizeF(label_metrics.horizontalAdvance(t), label_metrics.height());
        },
        [waypoint_metrics](const QString& t) {
            return QSizeF(waypoint_metrics.horizontalAdvance(t), waypoint_metrics.height());
        }};
}

void paint_preview_scene(QPainter& painter, const PreviewScene& scene, const QFont& label_font,
                         const QFont& waypoint_font)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(PreviewMapView::BLOB);
    for (const QRectF& blob : scene.blobs)
        painter.drawRect(blob);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(PreviewMapView::NEIGHBOUR, 1.0));
    for (const ScreenRing& ring : scene.neighbours)
        painter.drawPolyline(polygon(ring));
    // Found, then selected parcels over them; those too small for their rings still
    // show, as marks.
    const auto paint_layer = [&painter](const std::vector<QRectF>& marks, const std::vector<ScreenRing>& rings,
                                        const QColor& colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (const QRectF& mark : marks)
            painter.drawRect(mark);
        painter.setBrush(Qt::NoBrush);
        draw_wide_rings(painter, rings, colour, 2.0);
    };
    paint_layer(scene.found_marks, scene.found, PreviewMapView::FOUND);
    paint_layer(scene.selected_marks, scene.selected, PreviewMapView::SELECTED);

    // The current parcel: filled inside its holes' edges, a bold outline, dashed holes.
    if (!scene.current_outer.empty()) {
        QPainterPath area;
        area.setFillRule(Qt::OddEvenFill);
        for (const ScreenRing& ring : scene.current_outer)
            area.addPolygon(polygon(ring));
        for (const ScreenRing& ring : scene.current_holes)
            area.addPolygon(polygon(ring));
        painter.fillPath(area, PreviewMapView::CURRENT_FILL);
    }
    painter.setPen(pen(PreviewMapView::CURRENT, 3.0));
    for (const ScreenRing& ring : scene.current_outer)
        painter.drawPolyline(polygon(ring));
    for (const ScreenRing& ring : scene.current_lines)
        painter.drawPolyline(polygon(ring));
    // Every vertex as a small square, so the dropped ones show beside the waypoints.
    if (scene.vertex_marks) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PreviewMapView::CURRENT);
        for (const auto* rings : {&scene.current_outer, &scene.current_lines})
            for (const ScreenRing& ring : *rings)
                for (const QPointF& p : ring)
                    painter.drawRect(QRectF(p.x() - 2.5, p.y() - 2.5, 5, 5));
        painter.setBrush(Qt::NoBrush);
    }
    QPen dashed = pen(PreviewMapView::CURRENT, 2.0, Qt::CustomDashLine);
    dashed.setDashPattern({4.0, 3.0});
    painter.setPen(dashed);
    for (const ScreenRing& ring : scene.current_holes)
        painter.drawPolyline(polygon(ring));

    painter.setFont(label_font);
    for (const SceneLabel& label : scene.labels)
        halo_text(painter, label.rect, label.text,
                  label.selected ? PreviewMapView::SELECTED
                                 : (label.found ? PreviewMapView::FOUND_TEXT : PreviewMapView::NEIGHBOUR_TEXT),
                  Qt::AlignHCenter);

    painter.setFont(waypoint_font);
    for (const SceneWaypoint& w : scene.waypoints) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(PreviewMapView::WAYPOINT);
        painter.drawEllipse(w.at, 4.0, 4.0);
        if (!w.name_rect.isEmpty())
            halo_text(painter, w.name_rect, w.name, PreviewMapView::WAYPOINT_TEXT, Qt::AlignLeft);
    }
    painter.setBrush(Qt::NoBrush);
    if (scene.locator) {
        painter.setPen(pen(Qt::white, 5.0));
        const double r = scene.locator_radius;
        painter.drawEllipse(*scene.locator, r, r);
        painter.setPen(pen(PreviewMapView::CURRENT, 3.0));
        painter.drawEllipse(*scene.locator, r, r);
    }

    paint_scale(painter, scene);
    paint_north(painter, scene);
}

void PreviewMapView::paint_banner(QPainter& painter, const QString& text, const QColor& colour) const
{
    if (text.isEmpty())
        return;
    const QRectF area = QRectF(rect()).adjusted(12, 10, -40, 0);
    const QRectF box = painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.fillRect(box.adjusted(-4, -2, 4, 2), QColor(255, 255, 255, 230));
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void PreviewMapView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) {
        cursor_ = event->position();
        crosshair_cursor_ = false;
        view_.zoom_about(event->position(), std::pow(kWheelStep, notches));
        view_changed();
    }
    event->accept();
}

void PreviewMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        cancel_key_band();
        press_at_ = event->position();
        band_ = event->modifiers() & Qt::ShiftModifier;
        band_to_.reset();
        drag_from_.reset();
        if (!band_)
            setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void PreviewMapView::mouseMoveEvent(QMouseEvent* event)
{
    cursor_ = event->position();
    crosshair_cursor_ = false;
    if (press_at_ && (event->buttons() & Qt::LeftButton)) {
        if (band_) {
            band_to_ = event->position();
            update();  // the band only: the frame stays as built
        } else {
            // A press that moves a few pixels is still a click; past that it pans, from
            // where the button went down so the map stays under the pointer.
            if (!drag_from_ && (event->position() - *press_at_).manhattanLength() >= QApplication::startDragDistance())
                drag_from_ = *press_at_;
            if (drag_from_) {
                view_.pan_by(event->position() - *drag_from_);
                drag_from_ = event->position();
                scene_changed();
            }
        }
    }
    Q_EMIT cursor_changed();
    event->accept();
}

void PreviewMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !press_at_) {
        event->accept();
        return;
    }
    const QPointF pressed = *press_at_;
    const bool was_band = band_, was_drag = drag_from_.has_value();
    const std::optional<QRectF> band = rubber_band();
    press_at_.reset();
    drag_from_.reset();
    band_to_.reset();
    band_ = false;
    setCursor(Qt::OpenHandCursor);
    if (was_band) {
        update();
        if (band)
            pick_band(*band);
    } else if (!was_drag) {
        const qsizetype position = parcel_under(pressed);
        if (position >= 0) {
            if (event->modifiers() & Qt::ControlModifier)
                Q_EMIT toggle_requested(position);
            else
                Q_EMIT current_requested(position);
        }
    }
    event->accept();
}

void PreviewMapView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    cursor_.reset();
    Q_EMIT cursor_changed();
}

void PreviewMapView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();  // the crosshair
}

void PreviewMapView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The canvas menu takes the focus for a moment and acts on the crosshair: that
    // keeps the band and the cursor line. Anything else ends the keyboard's work here.
    if (event->reason() != Qt::PopupFocusReason) {
        key_band_from_.reset();
        if (crosshair_cursor_) {
            crosshair_cursor_ = false;
            Q_EMIT cursor_changed();
        }
    }
    update();
}

void PreviewMapView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = middle();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (key_band_from_) {
            cancel_key_band();
            event->accept();
            return;
        }
        if (!band_) {
            QWidget::keyPressEvent(event);
            return;
        }
        // The band goes; the button is still down, but its release now changes nothing.
        press_at_.reset();
        band_to_.reset();
        band_ = false;
        update();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keyboard's click at the crosshair, or the end of its band as a release ends a drag.
        if (const std::optional<QRectF> band = key_band_from_ ? rubber_band() : std::nullopt) {
            key_band_from_.reset();
            update();
            pick_band(*band);
        } else if (!band_) {
            const qsizetype position = parcel_under(centre);
            if (position >= 0) {
                if (ctrl)
                    Q_EMIT toggle_requested(position);
                else
                    Q_EMIT current_requested(position);
            }
        }
        follow_crosshair();
        event->accept();
        return;
    case Qt::Key_Space:
        if (preview_.showing())
            Q_EMIT toggle_requested(preview_.current());
        event->accept();
        return;
    case Qt::Key_Menu: {
        QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu_event);
        event->accept();
        return;
    }
    case Qt::Key_F10:
        if (event->modifiers() == Qt::ShiftModifier) {
            QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
            contextMenuEvent(&menu_event);
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Home:
        if (ctrl)
            fit_whole_map();
        else
            fit_current();
        follow_crosshair();
        event->accept();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: view_.zoom_about(centre, kWheelStep); break;
    case Qt::Key_Minus: view_.zoom_about(centre, 1 / kWheelStep); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Shift+arrows start a band at the crosshair; from then on the map moves under
        // the fixed crosshair and the band runs from where it started to the crosshair.
        if (shift && !key_band_from_ && !band_ && drawing_map())
            key_band_from_ = view_.to_lon_lat(centre);
        const int key = event->key();
        view_.pan_by(key == Qt::Key_Left    ? QPointF(kKeyPan, 0)
                     : key == Qt::Key_Right ? QPointF(-kKeyPan, 0)
                     : key == Qt::Key_Up    ? QPointF(0, kKeyPan)
                                            : QPointF(0, -kKeyPan));
        break;
    }
    default: QWidget::keyPressEvent(event); return;
    }
    crosshair_cursor_ = true;
    view_changed();
    event->accept();
}

void PreviewMapView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const qsizetype position = parcel_under(event->pos());
        if (position >= 0)
            show_parcel_menu(position, event->globalPos());
        return;
    }
    // From the keyboard: the menu of the parcel under the crosshair; over land no
    // parcel covers, the current parcel's, at its middle when it is in view.
    const qsizetype under = parcel_under(middle());
    if (under >= 0) {
        show_parcel_menu(under, mapToGlobal(middle().toPoint()));
        return;
    }
    if (!preview_.showing())
        return;
    const GeoBox& box = preview_.box();
    QPointF at = view_.to_screen(box.centre_x(), box.centre_y());
    if (!rect().contains(at.toPoint()))
        at = QPointF(width() / 2.0, height() / 2.0);
    show_parcel_menu(preview_.current(), mapToGlobal(at.toPoint()));
}

void PreviewMapView::show_parcel_menu(qsizetype position, const QPoint& global)
{
    if (menu_ && menu_->isVisible())
        return;
    // popup, not exec, as the lists' menus: the event loop goes on meanwhile.
    auto* menu = new QMenu(this);
    menu_ = menu;
    menu->setObjectName(QStringLiteral("map_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* toggle = menu->addAction(preview_.is_selected(position) ? QStringLiteral("선택에서 제거")
                                                                     : QStringLiteral("선택에 추가"));
    connect(toggle, &QAction::triggered, this, [this, position] { Q_EMIT toggle_requested(position); });
    QAction* go = menu->addAction(QStringLiteral("이 필지로 이동"));
    connect(go, &QAction::triggered, this, [this, position] {
        Q_EMIT current_requested(position);
        bring_into_view(position);
    });
    menu->popup(global);
    menu->setActiveAction(toggle);
}

}  // namespace navrik
