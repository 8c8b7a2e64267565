#include "preview/preview_scene.h"

#include "preview/label_placement.h"

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

// Screen points of a ring, leaving out points that would land within a tenth of a
// pixel of the one before (they change nothing on screen) and points that are no
// numbers (a damaged file's; the painter must never see them).
ScreenRing screen_ring(const ViewTransform& view, const XY* p, std::uint32_t n)
{
    ScreenRing out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const QPointF s = view.to_screen(p[i]);
        if (!std::isfinite(s.x()) || !std::isfinite(s.y()))
            continue;
        if (!out.empty() && i + 1 < n && std::abs(s.x() - out.back().x()) < 0.1 &&
            std::abs(s.y() - out.back().y()) < 0.1)
            continue;
        out.push_back(s);
    }
    return out;
}

QRectF screen_rect(const ViewTransform& view, const GeoBox& box)
{
    const QPointF a = view.to_screen(box.min_x, box.max_y);
    const QPointF b = view.to_screen(box.max_x, box.min_y);
    return QRectF(a, b).normalized();
}

// Where a lot number sits: the centroid of the largest exterior ring, else the box's middle.
QPointF label_anchor(const std::vector<ScreenRing>& outers, const QRectF& box)
{
    double best_area = 0;
    QPointF best = box.center();
    for (const ScreenRing& ring : outers) {
        double a = 0, cx = 0, cy = 0;
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const double cross = ring[j].x() * ring[i].y() - ring[i].x() * ring[j].y();
            a += cross;
            cx += (ring[j].x() + ring[i].x()) * cross;
            cy += (ring[j].y() + ring[i].y()) * cross;
        }
        if (std::abs(a) > best_area) {
            best_area = std::abs(a);
            best = QPointF(cx / (3 * a), cy / (3 * a));
        }
    }
    return best;
}

// A corner name beside its dot, on the first side where it covers no other name or
// dot and crosses no line of the parcel, else on the first side where it covers
// nothing; none when every side is taken (zooming in makes room). A pixel of room
// around it keeps the halos apart. Upper right first, where maps put it.
QRectF place_corner_name(LabelPlacer& placer, QPointF at, double radius, QSizeF size)
{
    const double d = radius + 1, w = size.width(), h = size.height();
    const QRectF sides[] = {
        {at.x() + d, at.y() - d - h, w, h},      // upper right
        {at.x() - d - w, at.y() - d - h, w, h},  // upper left
        {at.x() + d, at.y() + d, w, h},          // lower right
        {at.x() - d - w, at.y() + d, w, h},      // lower left
        {at.x() + d, at.y() - h / 2, w, h},      // right
        {at.x() - d - w, at.y() - h / 2, w, h},  // left
        {at.x() - w / 2, at.y() - d - h, w, h},  // above
        {at.x() - w / 2, at.y() + d, w, h},      // below
    };
    for (const bool keep_off_lines : {true, false})
        for (const QRectF& rect : sides) {
            const QRectF room = rect.adjusted(-1, -1, 1, 1);
            if (placer.fits(room) && !(keep_off_lines && placer.meets_line(room))) {
                placer.block(rect);
                return rect;
            }
        }
    return QRectF();
}

struct Candidate {
    QRectF rect;
    QString text;
    bool selected;
    bool found;
    double area;
};

// Marks of one list's parcels that are in view but too small for rings (those are
// exactly the ones the index hands out as blobs or inside blobs: a parcel's box lies
// inside every node box above it). One mark a cell of the screen, so a million found
// parcels on a whole-province view cost no more to paint than the screen has room for;
// cells half as wide again as a mark, so a list found all over the map shows as a
// texture over the land, not as a solid sheet hiding it.
class MarkGrid {
public:
    static constexpr double kCell = 6.0;

    explicit MarkGrid(QSizeF screen)
        : columns_(int(screen.width() / kCell) + 1), rows_(int(screen.height() / kCell) + 1),
          taken_(std::size_t(columns_) * std::size_t(rows_), false)
    {
    }

    bool take(QPointF at)
    {
        const int c = int(std::floor(at.x() / kCell)), r = int(std::floor(at.y() / kCell));
        if (c < 0 || r < 0 || c >= columns_ || r >= rows_)
            return false;
        auto cell = taken_.begin() + std::ptrdiff_t(r) * columns_ + c;
        if (*cell)
            return false;
        *cell = true;
        return true;
    }

private:
    int columns_, rows_;
    std::vector<bool> taken_;
};

void add_marks(const ParcelPreview& preview, const ParcelIndex& index, const ViewTransform& view,
               const GeoBox& visible, double deg_x, double deg_y, double mark_pixels, PreviewScene& scene)
{
    const auto mark = [&](qsizetype position, MarkGrid& grid, std::vector<QRectF>& out) {
        const GeoBox b = index.box_of(position);
        if (!b.intersects(visible) || !(b.width() < deg_x && b.height() < deg_y))
            return;
        QRectF r = screen_rect(view, b);
        if (!grid.take(r.center()))
            return;
        const double w = std::max(r.width(), mark_pixels), h = std::max(r.height(), mark_pixels);
        out.emplace_back(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
    };
    const qsizetype current = preview.current();
    if (!preview.selection().empty()) {
        MarkGrid grid(view.viewport());
        for (const qsizetype position : preview.selection())
            if (position != current)
                mark(position, grid, scene.selected_marks);
    }
    if (!preview.found().empty()) {
        MarkGrid grid(view.viewport());
        for (const std::uint32_t position : preview.found())
            if (qsizetype(position) != current && !preview.is_selected(position))
                mark(position, grid, scene.found_marks);
    }
}

}  // namespace

PreviewScene build_scene(ParcelPreview& preview, const ViewTransform& view, const SceneText& text,
                         const SceneLimits& limits)
{
    PreviewScene scene;
    const QRectF screen(QPointF(0, 0), view.viewport());
    scene.scale = scale_bar(view.metres_per_pixel(), std::min(120.0, screen.width() / 3));
    scene.scale_at = QPointF(12, screen.height() - 12);
    scene.north_at = QPointF(screen.width() - 20, 12);
    // With no parcels there is nothing to look at (and no index to build).
    if (preview.items().empty())
        return scene;

    // Parcels in view: in detail down to a few pixels, smaller ones (and whole nodes of
    // them) as blobs; when even so there are too many of either, the blob size grows.
    const ParcelIndex& index = preview.index();
    const GeoBox visible = view.visible_box();
    Positions parcels;
    double deg_x = 0, deg_y = 0;  // a parcel narrower and lower than this is a blob
    for (double pixels = limits.detail_pixels;; pixels *= 2) {
        parcels.clear();
        scene.blobs.clear();
        std::vector<GeoBox> blobs;
        deg_x = pixels * view.metres_per_pixel() / view.metres_per_degree_lon();
        deg_y = pixels * view.metres_per_pixel() / view.metres_per_degree_lat();
        // Stopped early when over a limit, so a view of millions of parcels costs only
        // what fits in a frame, at every blob size it tries.
        const bool last = pixels > 1000;
        const bool within = index.query_detail(visible, deg_x, deg_y, parcels, blobs,
                                               last ? SIZE_MAX : limits.max_detailed, last ? SIZE_MAX : limits.max_blobs);
        if (within || last) {
            scene.blobs.reserve(blobs.size());
            for (const GeoBox& b : blobs) {
                QRectF r = screen_rect(view, b);
                r.setWidth(std::max(r.width(), 1.0));
                r.setHeight(std::max(r.height(), 1.0));
                scene.blobs.push_back(r);
            }
            break;
        }
    }

    // Drawn in file order within each layer, so a later parcel lies over an earlier one.
    std::sort(parcels.begin(), parcels.end());
    add_marks(preview, index, view, visible, deg_x, deg_y, limits.mark_pixels, scene);

    // The waypoints and their names come first: the dots always show, the names where
    // they have room, and lot numbers keep off both. A parcel a few pixels big gets a
    // locator instead: dots would hide it.
    LabelPlacer placer(screen, limits.max_labels);
    const QRectF own_box = preview.showing() ? screen_rect(view, preview.box()) : QRectF();
    const double own_size = std::max(own_box.width(), own_box.height());
    if (preview.showing() && own_size < limits.waypoint_pixels) {
        scene.locator = own_box.center();
        scene.locator_radius = std::max(12.0, own_size * 0.75 + 4);
    }
    scene.vertex_marks = own_size >= limits.name_pixels;
    const ParcelShape& own = preview.shape();
    for (const ShapeRing& ring : own.rings) {
        ScreenRing s = screen_ring(view, own.begin_of(ring), ring.count);
        switch (ring.role) {
        case RingRole::Outer: scene.current_outer.push_back(std::move(s)); break;
        case RingRole::Hole: scene.current_holes.push_back(std::move(s)); break;
        case RingRole::Line: scene.current_lines.push_back(std::move(s)); break;
        }
    }
    const double r = limits.waypoint_radius;
    if (!scene.locator) {
        // Every dot before any name, so that no name covers a dot of a corner close by.
        for (const GpxWaypoint& w : preview.waypoints()) {
            SceneWaypoint sw;
            sw.at = view.to_screen(w.lon, w.lat);
            sw.name = w.name;
            placer.block(QRectF(sw.at - QPointF(r, r), QSizeF(2 * r, 2 * r)));
            scene.waypoints.push_back(std::move(sw));
        }
        if (own_size >= limits.name_pixels && text.waypoint_size) {
            for (const auto* rings : {&scene.current_outer, &scene.current_holes, &scene.current_lines})
                for (const ScreenRing& ring : *rings)
                    for (std::size_t i = 1; i < ring.size(); ++i)
                        placer.add_line(QLineF(ring[i - 1], ring[i]));
            for (SceneWaypoint& sw : scene.waypoints)
                sw.name_rect = place_corner_name(placer, sw.at, r, text.waypoint_size(sw.name));
        }
    }

    // Lot numbers keep off the scale bar and the north arrow.
    placer.block(QRectF(0, screen.height() - 44, scene.scale.pixels + 40, 44));
    placer.block(QRectF(screen.width() - 36, 0, 36, 50));

    const qsizetype current = preview.current();
    ParcelShape shape;
    std::vector<Candidate> candidates;
    std::vector<ScreenRing> outers;
    std::vector<QRectF> holes;
    for (const qsizetype position : parcels) {
        if (position == current)
            continue;
        if (!read_parcel_shape(preview.items().geometry(position), shape))
            continue;
        ++scene.detailed;
        const ParcelPreview::Layer layer = preview.layer_of(position);
        const bool selected = layer == ParcelPreview::Layer::Selected;
        const bool found = layer == ParcelPreview::Layer::Found;
        std::vector<ScreenRing>& rings = selected ? scene.selected : found ? scene.found : scene.neighbours;
        outers.clear();
        holes.clear();
        GeoBox extent;  // of the exterior rings, in screen pixels
        for (const ShapeRing& ring : shape.rings) {
            ScreenRing s = screen_ring(view, shape.begin_of(ring), ring.count);
            if (ring.role == RingRole::Outer) {
                outers.push_back(s);
                for (const QPointF& p : s)
                    extent.add(p.x(), p.y());
            } else if (ring.role == RingRole::Hole && !s.empty()) {
                GeoBox hole;
                for (const QPointF& p : s)
                    hole.add(p.x(), p.y());
                holes.emplace_back(QPointF(hole.min_x, hole.min_y), QPointF(hole.max_x, hole.max_y));
            }
            rings.push_back(std::move(s));
        }
        const QRectF box = extent.empty() ? QRectF()
                                          : QRectF(QPointF(extent.min_x, extent.min_y),
                                                   QPointF(extent.max_x, extent.max_y));
        // A lot number only where the parcel has room for it.
        if (box.width() >= 16 && box.height() >= 8 && text.label_size) {
            const QString name = preview.items().name_raw(position);
            const QSizeF size = text.label_size(name);
            if (size.width() <= box.width() - 2 && size.height() <= box.height() - 2) {
                const auto centred = [&](QPointF at) {
                    return QRectF(QPointF(at.x() - size.width() / 2, at.y() - size.height() / 2), size);
                };
                QRectF rect = centred(label_anchor(outers, box));
                // A parcel cut by the screen's edge: its label goes into the part in view.
                const QRectF seen = box.intersected(screen);
                if (!screen.contains(rect) && seen.width() >= size.width() + 2 && seen.height() >= size.height() + 2)
                    rect = centred(seen.center());
                // Not on a hole: above it or below it, where there is room.
                for (const QRectF& hole : holes)
                    if (rect.intersects(hole)) {
                        const QRectF above = rect.translated(0, hole.top() - 2 - rect.bottom());
                        const QRectF below = rect.translated(0, hole.bottom() + 2 - rect.top());
                        rect = box.contains(above) ? above : below;
                    }
                const bool on_hole = std::any_of(holes.begin(), holes.end(),
                                                 [&](const QRectF& hole) { return rect.intersects(hole); });
                if (box.contains(rect) && !on_hole)
                    candidates.push_back({rect, name, selected, found, seen.width() * seen.height()});
            }
        }
    }

    // The selection first, then the found parcels, then the larger parcels: thinning
    // drops the small ones.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.selected != b.selected)
            return a.selected;
        if (a.found != b.found)
            return a.found;
        return a.area > b.area;
    });
    for (Candidate& c : candidates)
        if (placer.place(c.rect))
            scene.labels.push_back({std::move(c.text), c.rect, c.selected, c.found});
    return scene;
}

}  // namespace navrik
