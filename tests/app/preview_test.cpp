// The parcel preview window: how it opens, what it draws (pixels of an offscreen
// render), the corners as the save writes them, and how it follows the lists.

#include "window_harness.h"

#include "app/legal_dong_file.h"
#include "app/parcel_list_view.h"
#include "app/preview_map_view.h"
#include "app/preview_window.h"
#include "common/error.h"
#include "gpx/gpx_writers.h"
#include "places/legal_dong_table.h"
#include "preview/parcel_shape.h"
#include "support/gpx_check.h"
#include "support/shapefile_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWindow>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace navrik {
namespace {

using test::Window;

const QString TABLE = QStringLiteral(
    "법정동코드\t법정동명\t폐지여부\n"
    "4113510900\t경기도 성남시 분당구 정자동\t존재\n"
    "4729025321\t경상북도 경산시 하양읍 대곡리\t존재\n");

// Five parcels in EPSG:5186. "100" comes twice, in two villages; the first "100" has
// a point in the middle of its south side and a hole.
const struct {
    const char* jibun;
    const char* pnu;
    const char* wkt;
} PARCELS[] = {
    {"100", "4113510900100630004",
     "POLYGON ((200000 550000, 200020 550000, 200040 550000, 200040 550030, 200000 550030, 200000 550000), "
     "(200010 550010, 200010 550020, 200020 550020, 200020 550010, 200010 550010))"},
    {"100", "4729025321200120000", "POLYGON ((200040 550000, 200080 550000, 200080 550030, 200040 550030, 200040 550000))"},
    {"101", "4113510900100010000", "POLYGON ((200000 550030, 200040 550030, 200040 550060, 200000 550060, 200000 550030))"},
    {"102", "9999999999100020001", "POLYGON ((200040 550030, 200080 550030, 200080 550060, 200040 550060, 200040 550030))"},
    {"103", "41135109001000300", "POLYGON ((200080 550000, 200120 550000, 200120 550060, 200080 550060, 200080 550000))"},
};

enum class Way { RightClick, MenuKey, ShiftF10 };

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class Preview : public testing::Test {
protected:
    void SetUp() override
    {
        w.use_legal_dong_table(dir.path(), TABLE.toUtf8());
        w.load(write_map("map", 5186));
    }

    QString write_map(const QString& base, int epsg)
    {
        test::ShapefileSpec set;
        set.base_name = base;
        set.prj_epsg = epsg;
        set.fields = {{"JIBUN"}, {"PNU"}};
        for (const auto& p : PARCELS)
            set.rows.push_back({{QString::fromUtf8(p.jibun), QString::fromLatin1(p.pnu)}, QString::fromLatin1(p.wkt)});
        return test::write_shapefile_set(dir.path(), set);
    }

    PreviewWindow* window() const
    {
        return w.preview_window();
    }
    PreviewMapView* map() const { return window()->map(); }
    QString label(const char* name) const { return window()->findChild<QLabel*>(name)->text(); }

    // The row's context menu as the user opens it, then "미리보기" with Enter.
    void open_with(ParcelListView* list, int row, Way way)
    {
        const QModelIndex index = list->model()->index(row, 0);
        if (way == Way::RightClick) {
            // Through the window, as the platform delivers it: Qt makes the menu event.
            const QPoint at = list->viewport()->mapTo(w.app.get(), list->visualRect(index).center());
            QWindow* handle = w.app->windowHandle();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(at), handle->mapToGlobal(QPointF(at)), Qt::RightButton,
                                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(handle, &event);
            }
        } else {
            list->setFocus();
            list->setCurrentIndex(index);
            if (way == Way::MenuKey)
                test::press_key(list, Qt::Key_Menu);
            else
                test::press_key(list, Qt::Key_F10, Qt::ShiftModifier);
        }
        QMenu* menu = open_menu();
        ASSERT_NE(menu, nullptr);
        // "선택된 지번" also offers its lot-list items and the other formats, after the row's own.
        QStringList items;
        for (const QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        const QStringList expected = list == w.app->lst_right
                                         ? QStringList{"미리보기", "지도에서 선택", "-", "지번 목록 붙여넣기…",
                                                       "지번 목록 파일 열기…", "-", "다른 형식으로 저장"}
                                         : QStringList{"미리보기", "지도에서 선택"};
        ASSERT_EQ(items, expected);
        test::press_key(menu, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    static QMenu* open_menu()
    {
        QMenu* menu = nullptr;
        test::wait_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 2000);
        return menu;
    }

    QImage render() const
    {
        QCoreApplication::processEvents();
        return map()->grab().toImage();
    }

    // Screen points of the current parcel's outline by where they lie (the shapefile
    // stores rings in its own orientation, so not by their order).
    struct Outline {
        QPointF sw, se, ne, nw, south_middle, hole_a, hole_b, hole_middle;
    };
    Outline outline() const
    {
        const ParcelShape& shape = window()->preview().shape();
        const ViewTransform& view = map()->view();
        Outline o;
        std::vector<QPointF> outer;
        for (std::uint32_t i = 0; i + 1 < shape.rings[0].count; ++i)
            outer.push_back(view.to_screen(shape.begin_of(shape.rings[0])[i]));
        const auto extreme = [&](auto key) {
            return *std::max_element(outer.begin(), outer.end(), [&](QPointF a, QPointF b) { return key(a) < key(b); });
        };
        o.sw = extreme([](QPointF p) { return p.y() - p.x(); });
        o.ne = extreme([](QPointF p) { return p.x() - p.y(); });
        o.nw = extreme([](QPointF p) { return -p.x() - p.y(); });
        o.se = extreme([](QPointF p) { return p.x() + p.y(); });
        for (const QPointF& p : outer)
            if (p != o.sw && p != o.se && p != o.ne && p != o.nw)
                o.south_middle = p;
        const XY* hole = shape.begin_of(shape.rings[1]);
        o.hole_a = view.to_screen(hole[0]);
        o.hole_b = view.to_screen(hole[1]);
        o.hole_middle = (view.to_screen(hole[0]) + view.to_screen(hole[2])) / 2;
        return o;
    }
    // The screen box of the parcel at `position`.
    QRectF box_of(qsizetype position) const
    {
        const GeoBox b = wkb_bounds(w.app->_items.geometry(position));
        return QRectF(map()->view().to_screen(b.min_x, b.max_y), map()->view().to_screen(b.max_x, b.min_y));
    }
    static QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(int(std::floor(at.x())), int(std::floor(at.y()))); }
    // Whether a pixel of about `colour` lies within `radius` of `at`.
    static bool found_near(const QImage& image, QPointF at, QColor colour, int radius, int tolerance)
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (near(pixel(image, at + QPointF(dx, dy)), colour, tolerance))
                    return true;
        return false;
    }

    // A click on rows: the platform's click gives the list the focus before the press
    // (events sent straight to a widget do not), then Ctrl+click per row.
    static void click_rows(ParcelListView* list, const std::vector<int>& rows)
    {
        list->setFocus(Qt::MouseFocusReason);
        test::select_rows(list, rows);
    }

    QString description() const
    {
        return QAccessible::queryAccessibleInterface(map())->text(QAccessible::Description);
    }

    // The waypoint names the vertex writer writes for this parcel and these options.
    QStringList written_names(qsizetype position, double angle, bool corners_only)
    {
        const QString file = dir.filePath("check.gpx");
        _write_gpx_vertices_single(file, w.app->_items[position], angle, corners_only);
        QStringList names;
        for (const test::ReadWaypoint& wp : test::read_gpx(file).waypoints)
            names << wp.name;
        return names;
    }

    QTemporaryDir dir;
    Window w;
};

TEST_F(Preview, OpensFromTheMenuOfEitherListByMouseAndKeys)
{
    test::select_rows(w.app->lst_left, {0, 1, 3});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    ASSERT_EQ(w.app->_right_idx, (Positions{0, 1, 3}));
    const qsizetype log_before = w.log.size();

    const struct {
        ParcelListView* list;
        int row;
        Way way;
        qsizetype position;
    } steps[] = {
        {w.app->lst_left, 2, Way::RightClick, 2}, {w.app->lst_left, 4, Way::MenuKey, 4},
        {w.app->lst_left, 1, Way::ShiftF10, 1},   {w.app->lst_right, 2, Way::RightClick, 3},
        {w.app->lst_right, 0, Way::MenuKey, 0},   {w.app->lst_right, 1, Way::ShiftF10, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.way) * 10 + s.row);
        open_with(s.list, s.row, s.way);
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_TRUE(window()->isWindow());
        EXPECT_FALSE(window()->isModal());
        EXPECT_EQ(window()->windowTitle(), QStringLiteral("지도 - map.shp"));
        EXPECT_EQ(window()->preview().current(), s.position);
        EXPECT_EQ(label("lbl_preview_name"), w.app->_items.name_raw(s.position));
    }
    // One window all along; the main window's state is as it was.
    EXPECT_EQ(w.app->findChildren<PreviewWindow*>().size(), 1);
    EXPECT_EQ(w.log.size(), log_before);
    EXPECT_EQ(w.app->_right_idx, (Positions{0, 1, 3}));

    // Closing it changes nothing else, and opening it again brings the same window back.
    PreviewWindow* first = window();
    window()->close();
    EXPECT_FALSE(first->isVisible());
    test::press_key(w.app->lst_right, Qt::Key_Down);
    EXPECT_EQ(w.log.size(), log_before);
    EXPECT_EQ(w.rows(w.app->lst_right), (QStringList{"100", "100", "102"}));
    open_with(w.app->lst_left, 0, Way::MenuKey);
    EXPECT_EQ(window(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(Preview, MenuItemThroughTheAccessibilityInterface)
{
    w.app->lst_left->setFocus();
    w.app->lst_left->setCurrentIndex(w.app->lst_left->model()->index(3, 0));
    test::press_key(w.app->lst_left, Qt::Key_Menu);
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu)->child(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("미리보기"));
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->preview().current(), 3);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(map())->text(QAccessible::Name),
              QStringLiteral("필지 미리보기 지도"));
}

TEST_F(Preview, DoubleClickOpensItOnlyFromTheSelectedList)
{
    test::double_click_row(w.app->lst_left, 2);
    EXPECT_EQ(w.app->_right_idx, Positions{2});  // the found list's double click still adds
    EXPECT_EQ(window(), nullptr);
    test::select_rows(w.app->lst_left, {4});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    test::double_click_row(w.app->lst_right, 1);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->preview().current(), 4);
    EXPECT_EQ(w.app->_right_idx, (Positions{2, 4}));
}

// The offscreen render: the current parcel in its colours, a neighbour in grey, the
// selection in its colour, the hole dashed, and a dot on every corner.
TEST_F(Preview, DrawsTheParcelItsHoleItsCornersAndItsNeighbours)
{
    test::select_rows(w.app->lst_left, {3});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    // Only the two "100" stay found: "101" is then a plain neighbour.
    w.app->search_var.set(QStringLiteral("100"));
    w.app->on_search();
    ASSERT_EQ(w.app->_left_idx, (Positions{0, 1}));
    open_with(w.app->lst_left, 0, Way::MenuKey);
    const QImage image = render();
    ASSERT_FALSE(image.isNull());

    // The four corners are waypoints; the point in the middle of the south side is not.
    const Outline o = outline();
    for (const QPointF corner : {o.sw, o.se, o.ne, o.nw})
        EXPECT_EQ(pixel(image, corner), PreviewMapView::WAYPOINT) << corner.x() << "," << corner.y();
    EXPECT_TRUE(near(pixel(image, o.south_middle), PreviewMapView::CURRENT, 8));
    EXPECT_TRUE(near(pixel(image, (o.nw + o.ne) / 2), PreviewMapView::CURRENT, 8));

    // The hole's side alternates between the outline colour and gaps; the outer side does not.
    const auto dashes = [&](QPointF a, QPointF b) {
        int on = 0, off = 0;
        for (double t = 0.15; t <= 0.85; t += 0.005)
            near(pixel(image, a + (b - a) * t), PreviewMapView::CURRENT, 40) ? ++on : ++off;
        return std::make_pair(on, off);
    };
    const auto hole = dashes(o.hole_a, o.hole_b);
    EXPECT_GT(hole.first, 10);
    EXPECT_GT(hole.second, 10);
    EXPECT_EQ(dashes(o.nw, o.ne).second, 0);

    // North of it, "101" in thin grey and "102" (selected) in the selection's colour: the
    // west side of each, a quarter of the way up, where no other line runs.
    const QRectF north = box_of(2), north_east = box_of(3);
    const QPointF grey_side(north.left(), north.bottom() - north.height() / 4);
    const QPointF blue_side(north_east.left(), north_east.bottom() - north_east.height() / 4);
    ASSERT_TRUE(QRectF(map()->rect()).contains(grey_side) && QRectF(map()->rect()).contains(blue_side));
    EXPECT_TRUE(found_near(image, grey_side, PreviewMapView::NEIGHBOUR, 1, 30));
    EXPECT_FALSE(found_near(image, grey_side, PreviewMapView::SELECTED, 2, 60));
    EXPECT_TRUE(found_near(image, blue_side, PreviewMapView::SELECTED, 1, 30));
    // The other "100", found, in the found list's colour (its south side, which it shares with nothing).
    const QRectF found = box_of(1);
    const QPointF green_side(found.center().x(), found.bottom());
    EXPECT_TRUE(found_near(image, green_side, PreviewMapView::FOUND, 1, 30));
    EXPECT_FALSE(found_near(image, green_side, PreviewMapView::NEIGHBOUR, 2, 30));
    // The light fill inside the parcel, none inside the hole.
    EXPECT_NE(pixel(image, o.sw * 0.9 + o.ne * 0.1), PreviewMapView::BACKGROUND);
    EXPECT_EQ(pixel(image, o.hole_middle), PreviewMapView::BACKGROUND);
    // On a screen of twice the pixel density the same drawing lands on twice the pixels,
    // drawn at that density (a dot is still a dot, the outline still 3 px of 2x wide).
    QImage sharp(map()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(2);
    map()->render(&sharp);
    sharp.setDevicePixelRatio(1);
    for (const QPointF corner : {o.sw, o.se, o.ne, o.nw})
        EXPECT_EQ(pixel(sharp, corner * 2), PreviewMapView::WAYPOINT);
    EXPECT_TRUE(near(pixel(sharp, (o.nw + o.ne)), PreviewMapView::CURRENT, 8));
    EXPECT_TRUE(near(pixel(sharp, (o.nw + o.ne) + QPointF(0, 2)), PreviewMapView::CURRENT, 8));
    EXPECT_FALSE(near(pixel(sharp, (o.nw + o.ne) + QPointF(0, 5)), PreviewMapView::CURRENT, 40));

    // Lot numbers of neighbours where they fit.
    QStringList labels;
    for (const SceneLabel& l : map()->last_scene().labels)
        labels << l.text;
    EXPECT_TRUE(labels.contains(QStringLiteral("101"))) << labels.join(',').toStdString();
}

TEST_F(Preview, CornersAreWhatTheSaveWritesForTheOptionsOfTheMoment)
{
    open_with(w.app->lst_left, 0, Way::MenuKey);
    EXPECT_EQ(description(), written_names(0, 12.0, true).join(QStringLiteral(", ")));
    EXPECT_EQ(description(), QStringLiteral("100-1, 100-2, 100-3, 100-4"));
    EXPECT_EQ(label("lbl_corners"), QStringLiteral("꼭지점 4개 · 꺾임 판정각 12°"));

    // The corners-only box off: the point on the straight side is a waypoint too, and shows.
    test::click(w.app->chk_corners);
    ASSERT_FALSE(w.app->corners_only_var.get());
    EXPECT_EQ(description(), written_names(0, 12.0, false).join(QStringLiteral(", ")));
    EXPECT_EQ(description(), QStringLiteral("100-1, 100-2, 100-3, 100-4, 100-5"));
    EXPECT_EQ(pixel(render(), outline().south_middle), PreviewMapView::WAYPOINT);
    test::click(w.app->chk_corners);

    // Typed angles, key by key, as the save reads them.
    const struct {
        const char* text;
        double angle;
        const char* note;
    } angles[] = {
        {"abc", 12.0, "꼭지점 4개 · 꺾임 판정각을 읽을 수 없음(\"abc\"): 저장할 때 12°를 씁니다."},
        {"90", 60.0, "꼭지점 4개 · 꺾임 판정각은 0.5~60° 범위로 맞춰 저장할 때 60°를 씁니다."},
        {"8", 8.0, "꼭지점 4개 · 꺾임 판정각 8°"},
    };
    for (const auto& a : angles) {
        SCOPED_TRACE(a.text);
        w.app->ent_angle->selectAll();
        test::press_key(w.app->ent_angle, Qt::Key_Delete);
        test::type_text(w.app->ent_angle, QString::fromUtf8(a.text));
        ASSERT_EQ(w.app->corner_angle_var.get(), QString::fromUtf8(a.text));
        EXPECT_EQ(description(), written_names(0, a.angle, true).join(QStringLiteral(", ")));
        EXPECT_EQ(label("lbl_corners"), QString::fromUtf8(a.note));
    }
}

// Corner names as drawn: never over one another nor over a dot. A corner cut by two
// waypoints a metre apart names both; a corner stepped in metre steps has no room
// for every name at this zoom, and zooming in on it shows the names left out. The
// accessible description still lists every name.
TEST_F(Preview, CornerNamesNeverCoverEachOther)
{
    const struct {
        const char* base;
        const char* wkt;
        bool all_named_when_fitted;
    } shapes[] = {
        {"cut", "POLYGON ((200000 550000, 200040 550000, 200040 550029.3, 200039.3 550030, 200000 550030, 200000 550000))",
         true},
        {"stepped", "POLYGON ((200000 550000, 200100 550000, 200100 550057, 200099 550057, 200099 550058, 200098 550058, "
                    "200098 550059, 200097 550059, 200097 550060, 200000 550060, 200000 550000))",
         false},
    };
    const auto overlaps = [](const std::vector<SceneWaypoint>& waypoints) {
        QStringList found;
        for (std::size_t i = 0; i < waypoints.size(); ++i) {
            const QRectF& a = waypoints[i].name_rect;
            if (a.isEmpty())
                continue;
            for (std::size_t j = 0; j < waypoints.size(); ++j) {
                const QRectF dot(waypoints[j].at - QPointF(4, 4), QSizeF(8, 8));
                if (j != i && a.intersects(dot))
                    found << waypoints[i].name + QStringLiteral(" on the dot of ") + waypoints[j].name;
                if (j > i && a.intersects(waypoints[j].name_rect))
                    found << waypoints[i].name + QStringLiteral(" on ") + waypoints[j].name;
            }
        }
        return found.join(QStringLiteral("; ")).toStdString();
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.base);
        test::ShapefileSpec set;
        set.base_name = QString::fromLatin1(shape.base);
        set.fields = {{"JIBUN"}};
        set.rows = {{{QStringLiteral("7")}, QString::fromLatin1(shape.wkt)}};
        w.load(test::write_shapefile_set(dir.path(), set));
        ASSERT_EQ(w.app->_items.size(), 1u);
        open_with(w.app->lst_left, 0, Way::MenuKey);
        const QImage image = render();
        const std::vector<SceneWaypoint> fitted = map()->last_scene().waypoints;
        const QStringList names = written_names(0, 12.0, true);
        ASSERT_EQ(fitted.size(), std::size_t(names.size()));
        EXPECT_EQ(description(), names.join(QStringLiteral(", ")));
        EXPECT_EQ(overlaps(fitted), "");
        QStringList left_out;
        for (const SceneWaypoint& wp : fitted) {
            if (wp.name_rect.isEmpty()) {
                left_out << wp.name;
                continue;
            }
            // Drawn where the scene put it, and on the map.
            EXPECT_TRUE(QRectF(map()->rect()).contains(wp.name_rect)) << wp.name.toStdString();
            bool text = false;
            const QRect inside = wp.name_rect.toAlignedRect() & image.rect();
            for (int y = inside.top(); y <= inside.bottom() && !text; ++y)
                for (int x = inside.left(); x <= inside.right() && !text; ++x)
                    text = near(image.pixelColor(x, y), PreviewMapView::WAYPOINT_TEXT, 30);
            EXPECT_TRUE(text) << wp.name.toStdString();
            // Its dot is drawn too (dots close together may cross each other's middle).
            EXPECT_TRUE(found_near(image, wp.at, PreviewMapView::WAYPOINT, 3, 8)) << wp.name.toStdString();
        }
        EXPECT_EQ(left_out.isEmpty(), shape.all_named_when_fitted) << left_out.join(',').toStdString();

        // Zoomed in on the corner (the north-east one of the parcel's box), notch by
        // notch, until every name shows.
        const QPointF corner = box_of(0).topRight();
        for (int notch = 0; notch < 12 && !left_out.isEmpty(); ++notch) {
            QWheelEvent wheel(corner, map()->mapToGlobal(corner), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(map(), &wheel);
            render();
            const std::vector<SceneWaypoint>& zoomed = map()->last_scene().waypoints;
            EXPECT_EQ(overlaps(zoomed), "") << "notch " << notch;
            for (const SceneWaypoint& wp : zoomed)
                if (!wp.name_rect.isEmpty())
                    left_out.removeAll(wp.name);
        }
        EXPECT_TRUE(left_out.isEmpty()) << "never shown: " << left_out.join(',').toStdString();
        EXPECT_EQ(description(), names.join(QStringLiteral(", ")));
    }
}

TEST_F(Preview, ARefusalOfTheSaveShowsInsteadOfDots)
{
    // Metre coordinates declared as longitude and latitude: the save refuses the vertex file.
    w.load(write_map("degrees", 4326));
    ASSERT_EQ(w.app->_items.size(), 5u);
    open_with(w.app->lst_left, 1, Way::MenuKey);
    const QString refusal = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");
    EXPECT_EQ(description(), refusal);
    EXPECT_EQ(label("lbl_corners"), QStringLiteral("꼭지점 파일을 저장할 수 없습니다: ") + refusal);
    EXPECT_THROW(written_names(1, 12.0, true), Error);
    const QImage image = render();
    EXPECT_TRUE(map()->last_scene().waypoints.empty());
    bool dot = false;
    for (int y = 0; y < image.height() && !dot; ++y)
        for (int x = 0; x < image.width() && !dot; ++x)
            dot = image.pixelColor(x, y) == PreviewMapView::WAYPOINT;
    EXPECT_FALSE(dot);
}

TEST_F(Preview, FollowsTheCurrentRowOfTheListWithTheFocus)
{
    test::select_rows(w.app->lst_left, {1, 4});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    open_with(w.app->lst_left, 0, Way::MenuKey);
    ParcelListView* left = w.app->lst_left;
    ParcelListView* right = w.app->lst_right;

    test::press_key(left, Qt::Key_Down);
    EXPECT_EQ(window()->preview().current(), 1);
    test::press_key(left, Qt::Key_End);
    EXPECT_EQ(window()->preview().current(), 4);
    click_rows(left, {2});
    EXPECT_EQ(window()->preview().current(), 2);
    EXPECT_EQ(label("lbl_preview_name"), QStringLiteral("101"));

    click_rows(right, {1});  // into the other list
    EXPECT_EQ(window()->preview().current(), 4);
    test::press_key(right, Qt::Key_Up);
    EXPECT_EQ(window()->preview().current(), 1);
    // A list without the focus moves nothing.
    left->setCurrentIndex(left->model()->index(3, 0));
    EXPECT_EQ(window()->preview().current(), 1);
}

TEST_F(Preview, ANewMapANewNameColumnOrAnEmptiedListLeaveItEmpty)
{
    test::select_rows(w.app->lst_left, {1});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    open_with(w.app->lst_right, 0, Way::MenuKey);
    ASSERT_TRUE(window()->preview().showing());
    test::click(w.app->findChild<QPushButton*>("btn_clear"));
    EXPECT_FALSE(window()->preview().showing());
    EXPECT_EQ(label("lbl_corners"), QStringLiteral("목록이 비었습니다. 목록에서 필지를 고르세요."));
    EXPECT_EQ(description(), QString());
    EXPECT_EQ(label("lbl_preview_name"), QString());
    EXPECT_EQ(window()->findChild<QPlainTextEdit*>("txt_attributes")->toPlainText(), QString());

    open_with(w.app->lst_left, 2, Way::MenuKey);
    test::pick_entry(w.app->cmb_name, 1);  // PNU
    ASSERT_EQ(w.app->name_field_var.get(), QStringLiteral("PNU"));
    EXPECT_FALSE(window()->preview().showing());
    EXPECT_EQ(label("lbl_corners"), QStringLiteral("Name 컬럼이 바뀌었습니다. 목록에서 필지를 고르세요."));

    open_with(w.app->lst_left, 2, Way::MenuKey);
    EXPECT_EQ(label("lbl_preview_name"), w.app->_items.name_raw(2));
    w.load(write_map("other", 5186));
    EXPECT_FALSE(window()->preview().showing());
    EXPECT_EQ(label("lbl_corners"), QStringLiteral("새 지적도를 읽었습니다. 목록에서 필지를 고르세요."));
    // No index is built with the load, nor for a map with nothing to show.
    render();
    EXPECT_FALSE(window()->preview().has_index());
    // The next parcel comes from the new map.
    open_with(w.app->lst_left, 0, Way::MenuKey);
    EXPECT_TRUE(window()->preview().showing());
    EXPECT_EQ(window()->preview().items().size(), w.app->_items.size());
}

// A load frees the index before it reads (it would only add to the load's peak); when
// the load fails the parcel stays, and its next frame builds the index again.
TEST_F(Preview, AFailedLoadKeepsTheParcelAndRebuildsTheIndexWhenDrawn)
{
    open_with(w.app->lst_left, 3, Way::MenuKey);
    render();
    ASSERT_TRUE(window()->preview().has_index());
    const QString broken = write_map("broken", 5186);
    QFile shp(broken);
    ASSERT_TRUE(shp.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shp.write(QByteArray(100, 'x'));
    shp.close();
    w.load(broken);
    ASSERT_TRUE(w.log.last().endsWith(QStringLiteral("지적도 로드 실패")));
    EXPECT_FALSE(window()->preview().has_index());
    EXPECT_EQ(window()->preview().current(), 3);
    render();
    EXPECT_TRUE(window()->preview().has_index());
    EXPECT_EQ(map()->last_scene().detailed, 4u);
}

TEST_F(Preview, WheelZoomsAboutTheCursorDragPansHomeFits)
{
    open_with(w.app->lst_left, 0, Way::MenuKey);
    render();
    ViewTransform& view = map()->view();
    const double fitted = view.metres_per_pixel();
    const XY fitted_centre = view.centre();

    const QPointF cursor(map()->width() * 0.3, map()->height() * 0.7);
    const XY under = view.to_lon_lat(cursor);
    QWheelEvent wheel(cursor, map()->mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(map(), &wheel);
    EXPECT_NEAR(view.metres_per_pixel(), fitted / 1.5625, fitted * 1e-9);
    EXPECT_NEAR(view.to_screen(under).x(), cursor.x(), 0.01);
    EXPECT_NEAR(view.to_screen(under).y(), cursor.y(), 0.01);

    // A drag moves the map with the pointer.
    const QPointF from(100, 100), to(160, 130);
    const XY grabbed = view.to_lon_lat(from);
    for (const auto& [type, at, buttons] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, (from + to) / 2, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, to, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, map()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(map(), &event);
    }
    EXPECT_NEAR(view.to_screen(grabbed).x(), to.x(), 0.01);
    EXPECT_NEAR(view.to_screen(grabbed).y(), to.y(), 0.01);

    // Home, and the button, fit the parcel again.
    test::press_key(map(), Qt::Key_Home);
    EXPECT_NEAR(view.metres_per_pixel(), fitted, fitted * 1e-9);
    EXPECT_NEAR(view.centre().x, fitted_centre.x, 1e-12);
    test::press_key(map(), Qt::Key_Minus);
    EXPECT_GT(view.metres_per_pixel(), fitted * 1.2);
    test::click(window()->findChild<QPushButton*>("btn_fit"));
    EXPECT_NEAR(view.metres_per_pixel(), fitted, fitted * 1e-9);
    EXPECT_NEAR(view.centre().y, fitted_centre.y, 1e-12);
    // The scale bar's length and text agree with the view.
    const ScaleBar& bar = map()->last_scene().scale;
    render();
    EXPECT_NEAR(bar.pixels * view.metres_per_pixel(), bar.metres, 1e-9);
}

TEST_F(Preview, AddressesTellEqualLotNumbersApart)
{
    // Tool tips of both lists: the two "100" rows are in two villages.
    const auto tip = [](ParcelListView* list, int row) {
        return list->model()->index(row, 0).data(Qt::ToolTipRole);
    };
    EXPECT_EQ(tip(w.app->lst_left, 0).toString(), QStringLiteral("경기도 성남시 분당구 정자동 63-4"));
    EXPECT_EQ(tip(w.app->lst_left, 1).toString(), QStringLiteral("경상북도 경산시 하양읍 대곡리 산 12"));
    EXPECT_EQ(tip(w.app->lst_left, 2).toString(), QStringLiteral("경기도 성남시 분당구 정자동 1"));
    EXPECT_EQ(tip(w.app->lst_left, 3).toString(), QStringLiteral("9999999999 2-1"));
    EXPECT_FALSE(tip(w.app->lst_left, 4).isValid());  // 17 digits: no address
    test::select_rows(w.app->lst_left, {1});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    EXPECT_EQ(tip(w.app->lst_right, 0).toString(), QStringLiteral("경상북도 경산시 하양읍 대곡리 산 12"));

    // The tip as the user sees it, hovering over the row.
    QWidget* port = w.app->lst_left->viewport();
    const QPoint at = w.app->lst_left->visualRect(w.app->lst_left->model()->index(1, 0)).center();
    QHelpEvent hover(QEvent::ToolTip, at, port->mapToGlobal(at));
    QApplication::sendEvent(port, &hover);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("경상북도 경산시 하양읍 대곡리 산 12"));
    QToolTip::hideText();

    // In the preview: the address, the figures, and every column as "column: value".
    open_with(w.app->lst_left, 1, Way::MenuKey);
    EXPECT_EQ(label("lbl_address"), QStringLiteral("경상북도 경산시 하양읍 대곡리 산 12"));
    EXPECT_TRUE(window()->findChild<QLabel*>("lbl_address")->isVisible());
    EXPECT_EQ(label("lbl_measures"), QStringLiteral("면적 1,200.0 m² · 둘레 140.0 m"));
    auto* attributes = window()->findChild<QPlainTextEdit*>("txt_attributes");
    EXPECT_EQ(attributes->toPlainText(), QStringLiteral("JIBUN: 100\nPNU: 4729025321200120000"));
    EXPECT_TRUE(attributes->isReadOnly());
    EXPECT_EQ(window()->findChild<QLabel*>("lbl_address")->textFormat(), Qt::PlainText);
    open_with(w.app->lst_left, 4, Way::MenuKey);
    EXPECT_FALSE(window()->findChild<QLabel*>("lbl_address")->isVisible());
}

// A screen reader hears each row's address after its lot number: the rows' accessible
// description, read through the list's accessibility interface, is the tool tip.
TEST_F(Preview, RowsTellTheirAddressToAScreenReader)
{
    test::select_rows(w.app->lst_left, {1, 3, 4});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    const auto cell = [](ParcelListView* list, int row) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        EXPECT_NE(face, nullptr);
        EXPECT_NE(face->tableInterface(), nullptr);
        QAccessibleInterface* item = face && face->tableInterface() ? face->tableInterface()->cellAt(row, 0) : nullptr;
        EXPECT_NE(item, nullptr);
        return item;
    };
    const struct {
        const char* list;
        int row;
        const char* name;
        const char* address;  // empty: none
    } rows[] = {
        {"left", 0, "100", "경기도 성남시 분당구 정자동 63-4"},
        {"left", 1, "100", "경상북도 경산시 하양읍 대곡리 산 12"},
        {"left", 3, "102", "9999999999 2-1"},
        {"left", 4, "103", ""},
        {"right", 0, "100", "경상북도 경산시 하양읍 대곡리 산 12"},
        {"right", 1, "102", "9999999999 2-1"},
        {"right", 2, "103", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.list) + " " + std::to_string(r.row));
        ParcelListView* list = std::string(r.list) == "left" ? w.app->lst_left : w.app->lst_right;
        QAccessibleInterface* item = cell(list, r.row);
        if (item == nullptr)
            continue;
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(r.name));
        EXPECT_EQ(item->text(QAccessible::Description), QString::fromUtf8(r.address));
        EXPECT_EQ(item->text(QAccessible::Description),
                  list->model()->index(r.row, 0).data(Qt::ToolTipRole).toString());
    }
}

// The table is read at its first need, not at start: removed after the window was
// made, it is not there for the first tool tip, which then shows the code.
TEST_F(Preview, TheTableIsReadWhenFirstNeeded)
{
    ASSERT_TRUE(QFile::remove(dir.filePath("res/legal-dong-codes.tsv")));
    EXPECT_EQ(w.app->lst_left->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("4113510900 63-4"));
}

// The found and selected parcels' rings, in a pen two pixels wide, are drawn on screen
// as wide straight pieces and round corners copied from small images: that must give
// the pen's own outline, wherever a corner falls within a pixel, at every angle, and
// on a screen of higher density.
TEST(PreviewPaint, WideRingsOnScreenAreThePensOutline)
{
    const std::vector<ScreenRing> rings = {
        {{20.3, 20.6}, {70.8, 20.1}, {70.45, 60.9}, {20.3, 60.25}, {20.3, 20.6}},
        {{100.1, 70.7}, {160.6, 75.2}, {104.9, 20.35}, {100.1, 70.7}},  // an acute corner
        {{20.5, 100.5}, {40.125, 80.875}, {60.7, 100.2}, {80.33, 81.1}, {100.9, 99.4}},  // open, turning back
        {{120.2, 100.7}, {150.6, 101.3}, {180.4, 100.9}},  // nearly straight
    };
    const QFont font = QApplication::font();
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const bool selected : {false, true}) {
            const QColor colour = selected ? PreviewMapView::SELECTED : PreviewMapView::FOUND;
            const auto image = [&] {
                QImage image(QSize(200, 130) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                return image;
            };
            PreviewScene scene;
            scene.north_at = QPointF(-100, -100);  // off the image
            (selected ? scene.selected : scene.found) = rings;
            QImage drawn = image();
            {
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::Antialiasing);
                paint_preview_scene(painter, scene, font, font);
            }
            QImage outline = image();
            {
                QPainter painter(&outline);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                for (const ScreenRing& ring : rings)
                    painter.drawPolyline(ring.data(), int(ring.size()));
            }
            // Edge pixels may differ by a little of their shade, no pixel by more; the
            // ink in all is the same to a few per cent.
            int worst = 0;
            double ink_drawn = 0, ink_outline = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y), b = outline.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                    ink_drawn += 255 - qRed(a);
                    ink_outline += 255 - qRed(b);
                }
            EXPECT_LE(worst, 80) << "ratio " << ratio << (selected ? " selected" : " found");
            EXPECT_GT(ink_outline, 0);
            EXPECT_NEAR(ink_drawn / ink_outline, 1.0, 0.05) << "ratio " << ratio << (selected ? " selected" : " found");
        }
    }
}

TEST(LegalDongFile, LookedForWhereTheHelpTextIs)
{
    QTemporaryDir dir;
    for (const char* sub : {"res", "exe", "cwd"})
        QDir(dir.path()).mkpath(sub);
    const HelpPlaces places{dir.filePath("res"), dir.filePath("exe"), dir.filePath("cwd")};
    const auto in = [&](const char* sub) { return dir.filePath(QStringLiteral("%1/legal-dong-codes.tsv").arg(sub)); };
    EXPECT_EQ(legal_dong_candidates(places), (QStringList{in("res"), in("exe"), in("cwd")}));
    EXPECT_EQ(legal_dong_candidates(HelpPlaces{{}, dir.filePath("exe"), {}}), QStringList{in("exe")});

    const auto write = [](const QString& path, const char* name) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("h\n1111010100\t") + name + "\t존재\n");
    };
    EXPECT_EQ(load_legal_dong_table(places)->size(), 0u);  // none: codes stand for names
    write(in("cwd"), "cwd");
    EXPECT_EQ(load_legal_dong_table(places)->name(1111010100), QStringLiteral("cwd"));
    write(in("exe"), "exe");
    EXPECT_EQ(load_legal_dong_table(places)->name(1111010100), QStringLiteral("exe"));
    // A folder of that name is no table; the next place counts.
    QDir(dir.path()).mkpath("res/legal-dong-codes.tsv");
    EXPECT_EQ(load_legal_dong_table(places)->name(1111010100), QStringLiteral("exe"));
}

}  // namespace
}  // namespace navrik
