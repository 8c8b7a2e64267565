// The parcel preview without a window: what a frame holds, the corners as the save
// writes them, and what the details say.

#include "gpx/corner_waypoints.h"
#include "places/legal_dong_table.h"
#include "preview/preview_scene.h"
#include "preview_items.h"
#include "support/shapefile_fixture.h"

#include <QLineF>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace navrik {
namespace {

using test::grid_items;
using test::parcel;

// Texts as a 7 x 12 pixel font would set them.
SceneText fixed_font()
{
    const auto size = [](const QString& text) { return QSizeF(7.0 * text.size(), 12.0); };
    return SceneText{size, size};
}

ViewTransform view_of(const GeoBox& box, QSizeF size = QSizeF(400, 300))
{
    ViewTransform view;
    view.set_viewport(size);
    view.fit(box, 10);
    return view;
}

void expect_same_ring(const ScreenRing& ring, const ViewTransform& view, const std::vector<XY>& points)
{
    ASSERT_EQ(ring.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(ring[i].x(), view.to_screen(points[i]).x(), 1e-9);
        EXPECT_NEAR(ring[i].y(), view.to_screen(points[i]).y(), 1e-9);
    }
}

TEST(PreviewScene, CurrentSelectedAndNeighboursEachInTheirPlace)
{
    ParcelPreview preview;
    preview.set_items(grid_items(5, 5, 127.0, 37.5, 0.0005), {});
    preview.set_selection({24, 0, 12});
    preview.show(12);
    const ViewTransform view = view_of(GeoBox{127.0, 37.5, 127.0025, 37.5025});
    const PreviewScene scene = build_scene(preview, view, fixed_font());

    ASSERT_EQ(scene.current_outer.size(), 1u);
    const double x = 127.001, y = 37.501, s = 0.0005;
    expect_same_ring(scene.current_outer[0], view, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}});
    EXPECT_TRUE(scene.current_holes.empty());
    // The current parcel is drawn once, as itself, even though it is selected.
    EXPECT_EQ(scene.selected.size(), 2u);
    EXPECT_EQ(scene.neighbours.size(), 22u);
    EXPECT_EQ(scene.detailed, 24u);
    EXPECT_TRUE(scene.blobs.empty());

    // Waypoints: the save's own, where they lie.
    const std::vector<GpxWaypoint> expected = parcel_corner_waypoints(preview.items()[12], 12.0, true);
    ASSERT_EQ(scene.waypoints.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scene.waypoints[i].name, expected[i].name);
        EXPECT_EQ(scene.waypoints[i].at, view.to_screen(expected[i].lon, expected[i].lat));
    }

    // Lot numbers: inside their parcels, on screen, never on each other or a waypoint name.
    ASSERT_FALSE(scene.labels.empty());
    const QRectF screen(0, 0, 400, 300);
    for (std::size_t i = 0; i < scene.labels.size(); ++i) {
        const SceneLabel& label = scene.labels[i];
        EXPECT_TRUE(screen.contains(label.rect));
        EXPECT_NE(label.text, QStringLiteral("2-2"));  // the current parcel's own
        const QStringList cr = label.text.split(u'-');
        const QPointF low = view.to_screen(127.0 + cr[0].toInt() * s, 37.5 + cr[1].toInt() * s);
        const QPointF high = view.to_screen(127.0 + (cr[0].toInt() + 1) * s, 37.5 + (cr[1].toInt() + 1) * s);
        EXPECT_TRUE(QRectF(low, high).normalized().contains(label.rect)) << label.text.toStdString();
        EXPECT_EQ(label.selected, label.text == QStringLiteral("0-0") || label.text == QStringLiteral("4-4"));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(label.rect.intersects(scene.labels[j].rect));
        for (const SceneWaypoint& w : scene.waypoints)
            EXPECT_FALSE(label.rect.intersects(w.name_rect));
        // Nor on the scale bar or the north arrow.
        EXPECT_FALSE(label.rect.intersects(QRectF(0, scene.scale_at.y() - 30, scene.scale.pixels + 30, 30)));
        EXPECT_FALSE(label.rect.intersects(QRectF(scene.north_at - QPointF(10, 0), QSizeF(20, 30))));
    }
    // About 280 m across 280 pixels: the longest round length within 120 pixels.
    EXPECT_EQ(scene.scale.text, QStringLiteral("100 m"));
}

TEST(PreviewScene, HolesAndLinePartsOfTheCurrentParcel)
{
    ParcelPreview preview;
    preview.set_items(FeatureItems{parcel("h", "GEOMETRYCOLLECTION (POLYGON ((127 37, 127.001 37, 127.001 37.001, 127 37.001, 127 37), "
                                              "(127.0002 37.0002, 127.0002 37.0004, 127.0004 37.0004, 127.0002 37.0002)), "
                                              "LINESTRING (127.002 37, 127.003 37.001))")},
                      {});
    preview.show(0);
    const PreviewScene scene = build_scene(preview, view_of(preview.box()), fixed_font());
    EXPECT_EQ(scene.current_outer.size(), 1u);
    ASSERT_EQ(scene.current_holes.size(), 1u);
    EXPECT_EQ(scene.current_holes[0].size(), 4u);
    EXPECT_EQ(scene.current_lines.size(), 1u);
}

// A neighbour's lot number goes beside its hole, not on it.
TEST(PreviewScene, LabelsKeepOffHoles)
{
    ParcelPreview preview;
    preview.set_items(FeatureItems{parcel("cur", test::square_deg(127.0, 37.0, 0.0004)),
                                   parcel("ring", "POLYGON ((127.0005 37, 127.0013 37, 127.0013 37.0008, 127.0005 37.0008, "
                                                  "127.0005 37), (127.0007 37.0003, 127.0011 37.0003, 127.0011 37.0005, "
                                                  "127.0007 37.0005, 127.0007 37.0003))")},
                      {});
    preview.show(0);
    const PreviewScene scene = build_scene(preview, view_of(GeoBox{127.0, 37.0, 127.0013, 37.0008}), fixed_font());
    ASSERT_EQ(scene.labels.size(), 1u);
    const ViewTransform view = view_of(GeoBox{127.0, 37.0, 127.0013, 37.0008});
    const QRectF hole = QRectF(view.to_screen(127.0007, 37.0005), view.to_screen(127.0011, 37.0003)).normalized();
    EXPECT_FALSE(scene.labels[0].rect.intersects(hole));
    const QRectF outer = QRectF(view.to_screen(127.0005, 37.0008), view.to_screen(127.0013, 37.0)).normalized();
    EXPECT_TRUE(outer.contains(scene.labels[0].rect));
}

// As the parcel shrinks on screen its corners give way: names first, then the dots
// to a ring that shows where it is.
TEST(PreviewScene, CornersGiveWayToALocatorOnASmallParcel)
{
    ParcelPreview preview;
    preview.set_items(grid_items(3, 3, 127.0, 37.0, 0.0005), {});
    preview.show(4);
    const struct {
        double metres_per_pixel;
        bool dots, names;
    } steps[] = {{0.2, true, true}, {1.0, true, false}, {4.0, false, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.metres_per_pixel);
        ViewTransform view = view_of(preview.box());
        view.set_metres_per_pixel(step.metres_per_pixel);
        const PreviewScene scene = build_scene(preview, view, fixed_font());
        EXPECT_EQ(scene.waypoints.size(), step.dots ? 4u : 0u);
        EXPECT_EQ(scene.locator.has_value(), !step.dots);
        for (const SceneWaypoint& w : scene.waypoints)
            EXPECT_EQ(w.name_rect.isEmpty(), !step.names);
        if (scene.locator) {
            const QRectF own = QRectF(view.to_screen(preview.box().min_x, preview.box().max_y),
                                      view.to_screen(preview.box().max_x, preview.box().min_y));
            EXPECT_NEAR(scene.locator->x(), own.center().x(), 1e-9);
            EXPECT_GT(scene.locator_radius, std::hypot(own.width(), own.height()) / 2);
        }
    }
}

// Whether `line` passes through `rect`, by points a tenth of a pixel apart.
bool crosses(const QLineF& line, const QRectF& rect)
{
    const int steps = std::max(1, int(line.length() * 10));
    for (int i = 0; i <= steps; ++i)
        if (rect.contains(line.pointAt(double(i) / steps)))
            return true;
    return false;
}

// What is wrong with the corner names of a frame: a name on another, on a dot, off
// the screen, or (with `off_outline`) on the parcel's outline.
std::string name_faults(const PreviewScene& scene, const QSizeF& screen, bool off_outline)
{
    std::string faults;
    const auto& wps = scene.waypoints;
    for (std::size_t i = 0; i < wps.size(); ++i) {
        const QRectF& rect = wps[i].name_rect;
        const std::string name = wps[i].name.toStdString();
        if (rect.isEmpty())
            continue;
        if (!QRectF(QPointF(0, 0), screen).contains(rect))
            faults += name + " off the screen; ";
        for (std::size_t j = 0; j < wps.size(); ++j) {
            if (rect.intersects(QRectF(wps[j].at - QPointF(4, 4), QSizeF(8, 8))))
                faults += name + " on the dot of " + wps[j].name.toStdString() + "; ";
            if (j > i && rect.intersects(wps[j].name_rect))
                faults += name + " on " + wps[j].name.toStdString() + "; ";
        }
        if (off_outline)
            for (const ScreenRing& ring : scene.current_outer)
                for (std::size_t k = 1; k < ring.size(); ++k)
                    if (crosses(QLineF(ring[k - 1], ring[k]), rect))
                        faults += name + " on the outline; ";
    }
    return faults;
}

// A corner's name goes to a free side of its dot, off the outline where a side is
// free of it; where every side is taken at this zoom it is left out (the dot stays),
// and zooming in on the corner shows it.
TEST(PreviewScene, CornerNamesTakeAFreeSideOrWaitForACloserZoom)
{
    // Metres east and north of 127E 37N.
    const auto wkt = [](const std::vector<std::pair<double, double>>& ring) {
        QStringList points;
        for (const auto& [x, y] : ring)
            points << QStringLiteral("%1 %2").arg(127 + x / 88900.0, 0, 'f', 10).arg(37 + y / 110950.0, 0, 'f', 10);
        return QStringLiteral("POLYGON ((%1))").arg(points.join(QStringLiteral(", ")));
    };
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> ring;
        bool all_named_when_fitted;
    } shapes[] = {
        {"a corner cut by two waypoints a metre apart",
         {{0, 0}, {40, 0}, {40, 29.3}, {39.3, 30}, {0, 30}, {0, 0}}, true},
        {"a corner stepped in half metres",
         {{0, 0}, {100, 0}, {100, 58.5}, {99.5, 58.5}, {99.5, 59}, {99, 59}, {99, 59.5}, {98.5, 59.5}, {98.5, 60},
          {0, 60}, {0, 0}},
         false},
    };
    const QSizeF screen(640, 440);
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ParcelPreview preview;
        preview.set_items(FeatureItems{parcel("7", wkt(shape.ring))}, {});
        preview.show(0);
        ViewTransform view;
        view.set_viewport(screen);
        view.fit(preview.box(), 0.22 * screen.height());
        const PreviewScene fitted = build_scene(preview, view, fixed_font());
        ASSERT_EQ(fitted.waypoints.size(), shape.ring.size() - 1);
        EXPECT_EQ(name_faults(fitted, screen, shape.all_named_when_fitted), "");
        QStringList left_out;
        for (const SceneWaypoint& w : fitted.waypoints)
            if (w.name_rect.isEmpty())
                left_out << w.name;
        EXPECT_EQ(left_out.isEmpty(), shape.all_named_when_fitted) << left_out.join(',').toStdString();

        const QPointF corner = view.to_screen(preview.box().max_x, preview.box().max_y);
        for (int step = 0; step < 16 && !left_out.isEmpty(); ++step) {
            view.zoom_about(corner, 1.25);
            const PreviewScene zoomed = build_scene(preview, view, fixed_font());
            EXPECT_EQ(zoomed.waypoints.size(), fitted.waypoints.size());  // every dot stays
            EXPECT_EQ(name_faults(zoomed, screen, false), "") << "step " << step;
            for (const SceneWaypoint& w : zoomed.waypoints)
                if (!w.name_rect.isEmpty())
                    left_out.removeAll(w.name);
        }
        EXPECT_TRUE(left_out.isEmpty()) << "never shown: " << left_out.join(',').toStdString();
    }
}

// Zoomed out over 40,000 parcels: a bounded number in detail, the rest as blobs.
TEST(PreviewScene, AWholeMapIsThinnedOut)
{
    ParcelPreview preview;
    preview.set_items(grid_items(200, 200, 127.0, 37.0, 0.0003), {});
    preview.show(20100);
    const ParcelIndex& index = preview.index();
    SceneLimits limits;
    limits.max_detailed = 1500;
    for (const QSizeF size : {QSizeF(800, 600), QSizeF(3000, 2000)}) {
        const PreviewScene scene = build_scene(preview, view_of(index.extent(), size), fixed_font(), limits);
        EXPECT_LE(scene.detailed, limits.max_detailed);
        EXPECT_FALSE(scene.blobs.empty());
        EXPECT_LE(scene.labels.size(), limits.max_labels);
        EXPECT_EQ(scene.current_outer.size(), 1u);  // the current parcel always shows
    }
}

// The map's layers: plain, found, selected, current, each parcel in one of them only,
// each layer's rings in file order (a later parcel is painted over an earlier one, as
// the hit test takes it), labels telling found and selected apart.
TEST(PreviewScene, FoundSelectedAndTheRestEachInTheirLayerInFileOrder)
{
    ParcelPreview preview;
    preview.set_items(grid_items(5, 5, 127.0, 37.5, 0.0005), {});
    preview.set_found({20, 3, 1, 12, 7});
    preview.set_selection({7, 24});
    preview.show(12);
    const ViewTransform view = view_of(GeoBox{127.0, 37.5, 127.0025, 37.5025}, QSizeF(800, 600));
    const PreviewScene scene = build_scene(preview, view, fixed_font());

    // Each square's ring starts at its lower-left corner.
    const auto firsts = [&](const std::vector<ScreenRing>& rings) {
        std::vector<int> cells;
        for (const ScreenRing& ring : rings) {
            const XY p = view.to_lon_lat(ring.front());
            cells.push_back(int(std::lround((p.y - 37.5) / 0.0005)) * 5 + int(std::lround((p.x - 127.0) / 0.0005)));
        }
        return cells;
    };
    EXPECT_EQ(firsts(scene.found), (std::vector<int>{1, 3, 20}));  // 7 is selected, 12 current
    EXPECT_EQ(firsts(scene.selected), (std::vector<int>{7, 24}));
    const std::vector<int> listed{1, 3, 20, 7, 24, 12};
    std::vector<int> rest;
    for (int p = 0; p < 25; ++p)
        if (!std::count(listed.begin(), listed.end(), p))
            rest.push_back(p);
    EXPECT_EQ(firsts(scene.neighbours), rest);
    EXPECT_EQ(firsts(scene.current_outer), (std::vector<int>{12}));
    // Every parcel is big enough here to be drawn in detail: no marks.
    EXPECT_TRUE(scene.found_marks.empty());
    EXPECT_TRUE(scene.selected_marks.empty());

    for (const SceneLabel& label : scene.labels) {
        const XY at = view.to_lon_lat(label.rect.center());
        const qsizetype cell = qsizetype(std::floor((at.y - 37.5) / 0.0005)) * 5 + qsizetype(std::floor((at.x - 127.0) / 0.0005));
        SCOPED_TRACE(label.text.toStdString());
        EXPECT_EQ(label.selected, preview.layer_of(cell) == ParcelPreview::Layer::Selected);
        EXPECT_EQ(label.found, preview.layer_of(cell) == ParcelPreview::Layer::Found);
    }
    EXPECT_TRUE(std::any_of(scene.labels.begin(), scene.labels.end(), [](const SceneLabel& l) { return l.found; }));
}

// A map opened with nothing current: the parcels with their labels, nothing of a
// current parcel; found and selected parcels too small to draw still show, as marks.
TEST(PreviewScene, TheWholeMapWithNothingCurrent)
{
    ParcelPreview preview;
    preview.set_items(grid_items(200, 200, 127.0, 37.0, 0.0003), {});
    ParcelPreview none;
    const PreviewScene nothing = build_scene(none, view_of(GeoBox{127, 37, 127.1, 37.1}), fixed_font());
    EXPECT_TRUE(nothing.blobs.empty() && nothing.neighbours.empty() && !none.has_index());

    const ViewTransform near = view_of(GeoBox{127.0, 37.0, 127.0015, 37.0015});
    const PreviewScene close = build_scene(preview, near, fixed_font());
    EXPECT_FALSE(preview.showing());
    EXPECT_GE(close.neighbours.size(), 25u);
    EXPECT_FALSE(close.labels.empty());
    EXPECT_TRUE(close.current_outer.empty());
    EXPECT_TRUE(close.waypoints.empty());
    EXPECT_FALSE(close.locator);

    Positions found;
    for (qsizetype p = 0; p < 40000; p += 37)
        found.push_back(p);
    preview.set_found(found);
    preview.set_selection({0, 39999, 20100});
    const ViewTransform whole = view_of(preview.index().extent(), QSizeF(600, 400));
    const PreviewScene scene = build_scene(preview, whole, fixed_font());
    EXPECT_EQ(scene.detailed, 0u);
    EXPECT_FALSE(scene.blobs.empty());
    EXPECT_EQ(scene.selected_marks.size(), 3u);
    ASSERT_FALSE(scene.found_marks.empty());
    // One mark in a 6-pixel cell at most, so a long list costs what the screen holds.
    EXPECT_LT(scene.found_marks.size(), found.size());
    const QRectF screen(0, 0, 600, 400);
    std::set<std::pair<int, int>> cells;
    for (const QRectF& mark : scene.found_marks) {
        EXPECT_GE(mark.width(), 4.0);
        EXPECT_TRUE(screen.contains(mark.center()));
        cells.insert({int(mark.center().x() / 6), int(mark.center().y() / 6)});
    }
    EXPECT_EQ(cells.size(), scene.found_marks.size());
    // Every found parcel has a mark within a cell of it, and every mark stands on one.
    const auto near_mark = [&](QPointF at, const std::vector<QRectF>& marks) {
        return std::any_of(marks.begin(), marks.end(),
                           [&](const QRectF& m) { return QLineF(m.center(), at).length() <= 8.5; });
    };
    for (const qsizetype p : found) {
        if (p == 0 || p == 20100 || p == 39999)
            continue;  // selected: a selection mark instead
        const GeoBox b = wkb_bounds(preview.items().geometry(p));
        EXPECT_TRUE(near_mark(whole.to_screen(b.centre_x(), b.centre_y()), scene.found_marks)) << p;
    }
    for (const QRectF& mark : scene.found_marks) {
        const XY at = whole.to_lon_lat(mark.center());
        const qsizetype p = qsizetype(std::floor((at.y - 37.0) / 0.0003)) * 200 + qsizetype(std::floor((at.x - 127.0) / 0.0003));
        EXPECT_TRUE(preview.is_found(p)) << p;
    }
}

// Too many blobs for a frame: they grow instead, and still cover every parcel.
TEST(PreviewScene, BlobsGrowPastTheirLimit)
{
    ParcelPreview preview;
    preview.set_items(grid_items(200, 200, 127.0, 37.0, 0.0003), {});
    SceneLimits limits;
    limits.max_blobs = 600;
    const ViewTransform view = view_of(preview.index().extent(), QSizeF(1200, 900));
    const PreviewScene free = build_scene(preview, view, fixed_font());
    const PreviewScene held = build_scene(preview, view, fixed_font(), limits);
    EXPECT_GT(free.blobs.size(), limits.max_blobs);
    EXPECT_LE(held.blobs.size(), limits.max_blobs);
    for (qsizetype p = 0; p < 40000; p += 13) {
        const GeoBox b = wkb_bounds(preview.items().geometry(p));
        const QPointF at = view.to_screen(b.centre_x(), b.centre_y());
        EXPECT_TRUE(std::any_of(held.blobs.begin(), held.blobs.end(), [&](const QRectF& r) { return r.contains(at); }))
            << p;
    }
}

TEST(ParcelPreview, CornersFollowTheOptionsAsTheSaveReadsThem)
{
    // A square with a point in the middle of its south side.
    const FeatureItems items{
        parcel("7", "POLYGON ((127 37, 127.001 37, 127.002 37, 127.002 37.002, 127 37.002, 127 37))"),
        parcel("far", "POLYGON ((200000 450000, 200010 450000, 200010 450010, 200000 450000))"),
        parcel("pt", "POINT (127 37)"),
    };
    ParcelPreview preview;
    preview.set_items(items, {});
    preview.show(0);
    EXPECT_EQ(preview.corner_description(), QStringLiteral("7-1, 7-2, 7-3, 7-4"));
    EXPECT_EQ(preview.corner_note(), QStringLiteral("꼭지점 4개 · 꺾임 판정각 12°"));

    preview.set_corner_options(QStringLiteral("12"), false);
    EXPECT_EQ(preview.corner_description(), QStringLiteral("7-1, 7-2, 7-3, 7-4, 7-5"));
    EXPECT_EQ(preview.corner_note(), QStringLiteral("꼭지점 5개 (모든 점)"));

    // Texts the save would not take as typed: the note says what it takes instead.
    const struct {
        const char* text;
        const char* note;
    } angles[] = {
        {"abc", "꼭지점 4개 · 꺾임 판정각을 읽을 수 없음(\"abc\"): 저장할 때 12°를 씁니다."},
        {"12,5", "꼭지점 4개 · 꺾임 판정각을 읽을 수 없음(\"12,5\"): 저장할 때 12°를 씁니다."},
        {"100", "꼭지점 4개 · 꺾임 판정각은 0.5~60° 범위로 맞춰 저장할 때 60°를 씁니다."},
        {" 8.5 ", "꼭지점 4개 · 꺾임 판정각 8.5°"},
        {"", "꼭지점 4개 · 꺾임 판정각 12°"},
    };
    for (const auto& a : angles) {
        preview.set_corner_options(QString::fromUtf8(a.text), true);
        EXPECT_EQ(preview.corner_note(), QString::fromUtf8(a.note));
    }

    // Refusals of the save show instead of corners.
    preview.show(1);
    EXPECT_TRUE(preview.waypoints().empty());
    EXPECT_EQ(preview.corner_refusal(), QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요."));
    EXPECT_EQ(preview.corner_description(), preview.corner_refusal());
    EXPECT_EQ(preview.corner_note(), QStringLiteral("꼭지점 파일을 저장할 수 없습니다: ") + preview.corner_refusal());
    preview.show(2);
    EXPECT_EQ(preview.corner_refusal(), QStringLiteral("꼭지점을 만들 수 없는 지오메트리입니다."));
    EXPECT_EQ(preview.measures_text(), QStringLiteral("길이 0.0 m"));

    preview.show(3);
    EXPECT_FALSE(preview.showing());
    preview.set_items(items, QStringLiteral("새 목록"));
    EXPECT_FALSE(preview.has_index());
    EXPECT_EQ(preview.corner_note(), QStringLiteral("새 목록"));
    EXPECT_TRUE(preview.corner_description().isEmpty());
}

TEST(ParcelPreview, DetailsOfALoadedParcel)
{
    QTemporaryDir dir;
    test::ShapefileSpec setup;
    setup.text_encoding = TextEncoding::Cp949;
    setup.fields = {{"PNU"}, {"JIBUN"}, {"AREA", test::FieldKind::Real}, {"NOTE"}};
    setup.rows = {
        {{QStringLiteral("4113510900200630004"), QStringLiteral("산63-4임"), 600.0}, test::square_wkt(200000, 550000, 20)},
    };
    ParcelPreview preview;
    preview.set_items(test::load_items(test::write_shapefile_set(dir.path(), setup)), {});
    preview.set_legal_dongs(std::make_shared<LegalDongTable>(
        LegalDongTable::from_tsv("h\n4113510900\t경기도 성남시 분당구 정자동\t존재\n")));
    preview.show(0);
    EXPECT_EQ(preview.name(), QStringLiteral("산63-4임"));
    EXPECT_EQ(preview.attribute_lines(),
              (QStringList{"PNU: 4113510900200630004", "JIBUN: 산63-4임", "AREA: 600", "NOTE: "}));
    EXPECT_EQ(preview.address(), QStringLiteral("경기도 성남시 분당구 정자동 산 63-4"));
    EXPECT_EQ(preview.measures_text(), QStringLiteral("면적 400.0 m² · 둘레 80.0 m"));
}

}  // namespace
}  // namespace navrik
