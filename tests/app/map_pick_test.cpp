// Picking parcels on the map window with the mouse and the keys, as a user does:
// real events on the canvas, and what they do to "선택된 지번" and the status line.

#include "window_harness.h"

#include "app/parcel_list_view.h"
#include "app/preview_map_view.h"
#include "app/preview_window.h"
#include "preview/parcel_shape.h"
#include "support/shapefile_fixture.h"
#include "support/zip_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

using test::status_line;
using test::Window;

// Two rows of three 20 m squares in EPSG:5186, lot numbers "1" to "6" in file order:
//     4 5 6      "5" has a hole of 10 m in its middle
//     1 2 3
QString grid_wkt(int column, int row, bool hole)
{
    const double x = 200000 + 20 * column, y = 550000 + 20 * row;
    QString wkt = QStringLiteral("POLYGON ((%1 %2, %3 %2, %3 %4, %1 %4, %1 %2)")
                      .arg(x, 0, 'f', 1)
                      .arg(y, 0, 'f', 1)
                      .arg(x + 20, 0, 'f', 1)
                      .arg(y + 20, 0, 'f', 1);
    if (hole)
        wkt += QStringLiteral(", (%1 %2, %1 %4, %3 %4, %3 %2, %1 %2)")
                   .arg(x + 5, 0, 'f', 1)
                   .arg(y + 5, 0, 'f', 1)
                   .arg(x + 15, 0, 'f', 1)
                   .arg(y + 15, 0, 'f', 1);
    return wkt + QStringLiteral(")");
}

class MapPick : public testing::Test {
protected:
    void SetUp() override { w.load(write_grid(QStringLiteral("grid"), 5186)); }

    QString write_grid(const QString& base, int epsg)
    {
        test::ShapefileSpec set;
        set.base_name = base;
        set.prj_epsg = epsg;
        set.fields = {{"JIBUN"}};
        for (int i = 0; i < 6; ++i) {
            QString wkt = grid_wkt(i % 3, i / 3, i == 4);
            if (epsg == 4326) {
                // The same grid in degrees: 0.0002° squares near 127° E, 37.5° N.
                wkt = QStringLiteral("POLYGON ((%1 %2, %3 %2, %3 %4, %1 %4, %1 %2))")
                          .arg(127.0 + 0.0002 * (i % 3), 0, 'f', 7)
                          .arg(37.5 + 0.0002 * (i / 3), 0, 'f', 7)
                          .arg(127.0 + 0.0002 * (i % 3 + 1), 0, 'f', 7)
                          .arg(37.5 + 0.0002 * (i / 3 + 1), 0, 'f', 7);
            }
            set.rows.push_back({{QString::number(i + 1)}, wkt});
        }
        return test::write_shapefile_set(dir.path(), set);
    }

    PreviewWindow* window() const
    {
        return w.preview_window();
    }
    PreviewMapView* map() const { return window()->map(); }
    QLabel* cursor_label() const { return window()->findChild<QLabel*>("lbl_cursor"); }

    static QMenu* open_menu()
    {
        QMenu* menu = nullptr;
        test::wait_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 2000);
        return menu;
    }
    static QStringList items_of(const QMenu* menu)
    {
        QStringList items;
        for (const QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items;
    }
    static QAction* action_of(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // The found list's menu by the menu key, "지도에서 선택" taken with Down and Enter.
    void open_map_from(ParcelListView* list, std::optional<int> row)
    {
        list->setFocus();
        if (row)
            list->setCurrentIndex(list->model()->index(*row, 0));
        else
            list->setCurrentIndex(QModelIndex());
        test::press_key(list, Qt::Key_Menu);
        QMenu* menu = open_menu();
        ASSERT_NE(menu, nullptr);
        QAction* map_item = action_of(menu, QStringLiteral("지도에서 선택"));
        ASSERT_NE(map_item, nullptr);
        ASSERT_TRUE(map_item->isEnabled());
        menu->setActiveAction(map_item);
        test::press_key(menu, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_NE(window(), nullptr);
        ASSERT_TRUE(window()->isVisible());
        render();
    }

    void render() const
    {
        QCoreApplication::processEvents();
        map()->grab();
    }

    // A widget point at fractions of the parcel's box (0,0 south-west, 1,1 north-east).
    QPointF at(qsizetype position, double fx, double fy) const
    {
        const GeoBox b = wkb_bounds(w.app->_items.geometry(position));
        return map()->view().to_screen(b.min_x + fx * b.width(), b.min_y + fy * b.height());
    }
    QPointF middle(qsizetype position) const { return at(position, 0.5, 0.5); }

    void mouse(QEvent::Type type, QPointF where, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, where, map()->mapToGlobal(where), button, held, modifiers);
        QApplication::sendEvent(map(), &event);
    }
    void click_at(QPointF where, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, where, Qt::LeftButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, where, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void move_to(QPointF where) { mouse(QEvent::MouseMove, where, Qt::NoButton, Qt::NoButton); }
    // A drag of the first button in a few steps; `cancel_midway` presses Escape on the way.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers, bool cancel_midway = false)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        for (int step = 1; step <= 4; ++step) {
            mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton, modifiers);
            if (cancel_midway && step == 2) {
                EXPECT_TRUE(map()->rubber_band().has_value());
                test::press_key(map(), Qt::Key_Escape);
                EXPECT_FALSE(map()->rubber_band().has_value());
            }
        }
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    // A right click through the window, as the platform delivers it: Qt makes the menu event.
    void right_click_at(QPointF where)
    {
        const QPoint in_window = map()->mapTo(window(), where.toPoint());
        QWindow* handle = window()->windowHandle();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(in_window), handle->mapToGlobal(QPointF(in_window)), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        }
    }

    // The keyboard's place: the middle of the canvas, and the land under it.
    QPointF centre() const { return QPointF(map()->width() / 2.0, map()->height() / 2.0); }
    XY crosshair_lon_lat() const { return map()->view().to_lon_lat(centre()); }
    void focus_map()
    {
        window()->activateWindow();
        map()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(test::wait_until([&] { return map()->hasFocus(); }, 2000));
    }
    // Arrow keys until the crosshair is within half a key's step of the place at
    // fractions of the parcel's box, as a keyboard user steers it there.
    void steer_to(qsizetype position, double fx, double fy, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const GeoBox b = wkb_bounds(w.app->_items.geometry(position));
        const XY goal{b.min_x + fx * b.width(), b.min_y + fy * b.height()};
        for (int step = 0; step < 200; ++step) {
            const QPointF d = map()->view().to_screen(goal) - centre();
            if (std::abs(d.x()) > 30)
                test::press_key(map(), d.x() > 0 ? Qt::Key_Right : Qt::Key_Left, modifiers);
            else if (std::abs(d.y()) > 30)
                test::press_key(map(), d.y() > 0 ? Qt::Key_Down : Qt::Key_Up, modifiers);
            else
                return;
        }
        ADD_FAILURE() << "the crosshair did not reach parcel " << position;
    }
    // Pixels of the crosshair's colour around the middle of the canvas as painted now.
    int crosshair_pixels() const
    {
        const QImage image = map()->grab().toImage();
        const QPoint c = centre().toPoint();
        int count = 0;
        for (int y = c.y() - 16; y <= c.y() + 16; ++y)
            for (int x = c.x() - 16; x <= c.x() + 16; ++x)
                count += QColor(image.pixel(x, y)) == PreviewMapView::CROSSHAIR;
        return count;
    }

    QString cursor_text() const { return cursor_label()->text(); }
    QString cursor_description() const
    {
        return QAccessible::queryAccessibleInterface(cursor_label())->text(QAccessible::Description);
    }

    QTemporaryDir dir;
    Window w;
};

TEST_F(MapPick, TheListsOpenItOnTheRowsParcelOrWholeAndOnlyWithAMap)
{
    // No map yet: the item is there, and disabled.
    Window empty;
    empty.app->lst_left->setFocus();
    test::press_key(empty.app->lst_left, Qt::Key_Menu);
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items_of(menu), (QStringList{"미리보기", "지도에서 선택"}));
    EXPECT_FALSE(action_of(menu, QStringLiteral("지도에서 선택"))->isEnabled());
    menu->close();
    QCoreApplication::processEvents();

    // On the found list's current row: that parcel, fitted as "미리보기" fits it.
    open_map_from(w.app->lst_left, 1);
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("지도 - grid.shp"));
    EXPECT_EQ(window()->preview().current(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(map())->text(QAccessible::Name),
              QStringLiteral("필지 미리보기 지도"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cursor_label())->text(QAccessible::Name),
              QStringLiteral("커서 위치"));
    const double fitted = map()->view().metres_per_pixel();

    // Ctrl+Home shows every parcel; Home fits the current one again.
    test::press_key(map(), Qt::Key_Home, Qt::ControlModifier);
    render();
    const GeoBox all = window()->preview().index().extent();
    const GeoBox seen = map()->view().visible_box();
    EXPECT_TRUE(seen.min_x <= all.min_x && seen.max_x >= all.max_x && seen.min_y <= all.min_y && seen.max_y >= all.max_y);
    EXPECT_GT(map()->view().metres_per_pixel(), fitted);
    EXPECT_EQ(map()->last_scene().detailed, 5u);  // and the current one in its own style
    EXPECT_FALSE(map()->last_scene().current_outer.empty());
    EXPECT_EQ(window()->preview().current(), 1);
    test::press_key(map(), Qt::Key_Home);
    EXPECT_NEAR(map()->view().metres_per_pixel(), fitted, fitted * 1e-9);

    // From "선택된 지번" with no row: the whole map, no parcel current, every parcel drawn.
    window()->close();
    open_map_from(w.app->lst_right, std::nullopt);
    EXPECT_FALSE(window()->preview().showing());
    EXPECT_TRUE(map()->drawing_map());
    EXPECT_EQ(map()->last_scene().detailed, 6u);
    EXPECT_TRUE(map()->last_scene().current_outer.empty());
    EXPECT_EQ(w.app->findChildren<PreviewWindow*>().size(), 1);
}

TEST_F(MapPick, ClickMakesCurrentCtrlClickTakesInAndOutAsTheButtonsDo)
{
    open_map_from(w.app->lst_left, std::nullopt);
    const qsizetype log_before = w.log.size();

    // A click: the parcel becomes current, its details follow; the lists stay.
    click_at(middle(1));
    EXPECT_EQ(window()->preview().current(), 1);
    EXPECT_EQ(window()->findChild<QLabel*>("lbl_preview_name")->text(), QStringLiteral("2"));
    // Inside the hole of "5", and on land no parcel covers: nothing changes.
    click_at(middle(4));
    click_at(at(2, 1.6, 0.5));
    EXPECT_EQ(window()->preview().current(), 1);
    EXPECT_EQ(w.log.size(), log_before);
    EXPECT_TRUE(w.app->_right_idx.empty());

    // Ctrl+click: in with "추가 ▶▶"'s text, out with "◀◀ 제거"'s, shown in the list at once.
    click_at(middle(2), Qt::ControlModifier);
    EXPECT_EQ(w.app->_right_idx, Positions{2});
    EXPECT_EQ(w.rows(w.app->lst_right), QStringList{"3"});
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에 1건 추가")));
    click_at(at(4, 0.1, 0.1), Qt::ControlModifier);  // "5" outside its hole
    EXPECT_EQ(w.app->_right_idx, (Positions{2, 4}));
    click_at(middle(4), Qt::ControlModifier);  // its hole: nothing
    EXPECT_EQ(w.app->_right_idx, (Positions{2, 4}));
    click_at(middle(2), Qt::ControlModifier);
    EXPECT_EQ(w.app->_right_idx, Positions{4});
    EXPECT_EQ(w.rows(w.app->lst_right), QStringList{"5"});
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에서 제거")));
    // A Ctrl+click does not make the parcel current.
    EXPECT_EQ(window()->preview().current(), 1);

    // The buttons' changes show in the map at once, and the map's picks know them.
    test::select_rows(w.app->lst_left, {0, 5});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 0, 5}));
    EXPECT_TRUE(window()->preview().is_selected(0));
    click_at(middle(0), Qt::ControlModifier);
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 5}));
    test::click(w.app->findChild<QPushButton*>("btn_clear"));
    EXPECT_FALSE(window()->preview().is_selected(5));
    render();
    EXPECT_TRUE(map()->last_scene().selected.empty());
    // The found list too: a search shows in the map's found style.
    w.app->search_var.set(QStringLiteral("3"));
    w.app->on_search();
    EXPECT_TRUE(window()->preview().is_found(2));
    EXPECT_FALSE(window()->preview().is_found(0));
    // A parcel picked on the map belongs to no list: a search that empties the found
    // list leaves it shown (one opened from that list would go).
    click_at(middle(3));
    w.app->search_var.set(QStringLiteral("999"));
    w.app->on_search();
    EXPECT_EQ(window()->preview().current(), 3);
    EXPECT_FALSE(window()->preview().is_found(2));
}

// Opened on a parcel of "선택된 지번", the map keeps showing it when a pick there takes
// the last parcel out of that list: Space puts it back in.
TEST_F(MapPick, APickThatEmptiesTheListItCameFromKeepsTheMap)
{
    test::select_rows(w.app->lst_left, {3});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    open_map_from(w.app->lst_right, 0);
    ASSERT_EQ(window()->preview().current(), 3);
    test::press_key(map(), Qt::Key_Space);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_TRUE(window()->preview().showing());
    EXPECT_EQ(window()->preview().current(), 3);
    EXPECT_TRUE(map()->drawing_map());
    test::press_key(map(), Qt::Key_Space);
    EXPECT_EQ(w.app->_right_idx, Positions{3});
}

// Where parcels overlap, the cursor line names the one a click would take, also when a
// pick changes which is drawn on top while the mouse stays.
TEST_F(MapPick, TheCursorLineFollowsTheParcelOnTop)
{
    test::ShapefileSpec set;
    set.base_name = QStringLiteral("overlap");
    set.prj_epsg = 5186;
    set.fields = {{"JIBUN"}};
    set.rows = {{{QStringLiteral("A")}, test::square_wkt(200000, 550000, 20)},
                {{QStringLiteral("B")}, test::square_wkt(200010, 550000, 20)}};
    w.load(test::write_shapefile_set(dir.path(), set));
    open_map_from(w.app->lst_left, std::nullopt);
    const QPointF both = at(0, 0.75, 0.5), a_alone = at(0, 0.25, 0.5);
    move_to(both);
    EXPECT_TRUE(cursor_text().endsWith(QStringLiteral(" · B"))) << cursor_text().toStdString();
    move_to(a_alone);
    click_at(a_alone, Qt::ControlModifier);
    ASSERT_EQ(w.app->_right_idx, Positions{0});
    move_to(both);
    EXPECT_TRUE(cursor_text().endsWith(QStringLiteral(" · A"))) << cursor_text().toStdString();
    // Taken out where it lay on top: "B" is on top there now.
    click_at(both, Qt::ControlModifier);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_TRUE(cursor_text().endsWith(QStringLiteral(" · B"))) << cursor_text().toStdString();
    EXPECT_EQ(cursor_description(), cursor_text());
}

TEST_F(MapPick, ShiftDragAddsWhatMeetsTheBandEscapeCancelsAPlainDragPans)
{
    open_map_from(w.app->lst_left, std::nullopt);
    test::select_rows(w.app->lst_left, {4});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    ASSERT_EQ(w.app->_right_idx, Positions{4});

    // Escape during the band: nothing added, the map did not move.
    const XY centre = map()->view().centre();
    qsizetype log_before = w.log.size();
    drag(middle(1), at(5, 0.5, 0.6), Qt::ShiftModifier, true);
    EXPECT_EQ(w.app->_right_idx, Positions{4});
    EXPECT_EQ(w.log.size(), log_before);
    EXPECT_EQ(map()->view().centre().x, centre.x);
    EXPECT_EQ(map()->view().centre().y, centre.y);

    // From "2" to "6": the right-hand block; "5" is in already and keeps its place,
    // the others follow in file order whichever way the band was drawn.
    drag(at(5, 0.5, 0.6), middle(1), Qt::ShiftModifier);
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 1, 2, 5}));
    EXPECT_EQ(w.rows(w.app->lst_right), (QStringList{"5", "2", "3", "6"}));
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에 3건 추가")));
    EXPECT_FALSE(map()->rubber_band().has_value());
    EXPECT_EQ(map()->view().centre().x, centre.x);

    // The same band again adds nothing and says nothing, as "추가 ▶▶" with selected rows.
    log_before = w.log.size();
    drag(middle(1), at(5, 0.5, 0.6), Qt::ShiftModifier);
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 1, 2, 5}));
    EXPECT_EQ(w.log.size(), log_before);
    // A band inside the hole of "5" meets no parcel's true shape.
    test::click(w.app->findChild<QPushButton*>("btn_clear"));
    log_before = w.log.size();
    drag(at(4, 0.4, 0.4), at(4, 0.6, 0.6), Qt::ShiftModifier);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_EQ(w.log.size(), log_before);

    // A plain drag pans and picks nothing.
    const qsizetype current = window()->preview().current();
    const QPointF from = middle(0), to = from + QPointF(40, 25);
    const XY grabbed = map()->view().to_lon_lat(from);
    drag(from, to, Qt::NoModifier);
    EXPECT_NEAR(map()->view().to_screen(grabbed).x(), to.x(), 0.01);
    EXPECT_NEAR(map()->view().to_screen(grabbed).y(), to.y(), 0.01);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_EQ(window()->preview().current(), current);
}

TEST_F(MapPick, SpaceAndTheCanvasMenu)
{
    open_map_from(w.app->lst_left, std::nullopt);
    // No current parcel: Space does nothing.
    const qsizetype log_before = w.log.size();
    test::press_key(map(), Qt::Key_Space);
    EXPECT_EQ(w.log.size(), log_before);

    click_at(middle(3));
    test::press_key(map(), Qt::Key_Space);
    EXPECT_EQ(w.app->_right_idx, Positions{3});
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에 1건 추가")));
    test::press_key(map(), Qt::Key_Space);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에서 제거")));
    // The arrow keys still pan.
    const XY centre = map()->view().centre();
    test::press_key(map(), Qt::Key_Left);
    EXPECT_LT(map()->view().centre().x, centre.x);

    // The menu at a parcel: the item that applies, then "이 필지로 이동".
    right_click_at(middle(5));
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items_of(menu), (QStringList{"선택에 추가", "이 필지로 이동"}));
    test::press_key(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->_right_idx, Positions{5});
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에 1건 추가")));
    EXPECT_EQ(window()->preview().current(), 3);

    right_click_at(middle(5));
    menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items_of(menu), (QStringList{"선택에서 제거", "이 필지로 이동"}));
    test::press_key(menu, Qt::Key_Down);
    test::press_key(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(window()->preview().current(), 5);
    EXPECT_EQ(w.app->_right_idx, Positions{5});

    // The menu key: the current parcel's menu; "선택에서 제거" takes it out.
    map()->setFocus();
    test::press_key(map(), Qt::Key_Menu);
    menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items_of(menu), (QStringList{"선택에서 제거", "이 필지로 이동"}));
    test::press_key(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에서 제거")));

    // On land no parcel covers there is no menu.
    right_click_at(at(2, 1.6, 0.5));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The numbers of the cursor line, in the order it writes them.
std::vector<double> numbers_in(const QString& text)
{
    std::vector<double> out;
    static const QRegularExpression number(QStringLiteral("-?\\d+\\.\\d+"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        out.push_back(it.next().captured().toDouble());
    return out;
}

TEST_F(MapPick, TheCursorLineSaysWhereTheMouseIs)
{
    open_map_from(w.app->lst_left, std::nullopt);
    const QRegularExpression projected(
        QStringLiteral("^위도 \\d+\\.\\d{7}, 경도 \\d+\\.\\d{7} · X \\d+\\.\\d{2}, Y \\d+\\.\\d{2}( · (.+))?$"));

    // Over "2", 6 m east and 12 m north of its south-west corner (200020, 550000).
    const QPointF over_two = at(1, 0.3, 0.6);
    move_to(over_two);
    QString text = cursor_text();
    QRegularExpressionMatch match = projected.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    EXPECT_EQ(match.captured(2), QStringLiteral("2"));
    const XY lon_lat = map()->view().to_lon_lat(over_two);
    const std::vector<double> n = numbers_in(text);
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n[0], lon_lat.y, 1e-7);
    EXPECT_NEAR(n[1], lon_lat.x, 1e-7);
    EXPECT_NEAR(n[2], 550012.0, 0.05);  // X north
    EXPECT_NEAR(n[3], 200026.0, 0.05);  // Y east
    EXPECT_EQ(cursor_description(), text);

    // In the hole of "5": where, and no lot number.
    move_to(middle(4));
    match = projected.match(cursor_text());
    ASSERT_TRUE(match.hasMatch()) << cursor_text().toStdString();
    EXPECT_TRUE(match.captured(1).isEmpty());
    EXPECT_EQ(cursor_description(), cursor_text());

    // Off the map: empty.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(map(), &leave);
    EXPECT_EQ(cursor_text(), QString());
    EXPECT_EQ(cursor_description(), QString());

    // A map in longitude and latitude has no X and Y of its own.
    w.load(write_grid(QStringLiteral("degrees"), 4326));
    open_map_from(w.app->lst_left, std::nullopt);
    move_to(middle(0));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^위도 37\\.\\d{7}, 경도 127\\.\\d{7} · 1$")).match(cursor_text()).hasMatch())
        << cursor_text().toStdString();
}

TEST_F(MapPick, TheKeyboardCrosshairPicksAndTheCursorLineReadsIt)
{
    open_map_from(w.app->lst_left, std::nullopt);
    focus_map();
    const QRegularExpression projected(
        QStringLiteral("^위도 \\d+\\.\\d{7}, 경도 \\d+\\.\\d{7} · X \\d+\\.\\d{2}, Y \\d+\\.\\d{2}( · (.+))?$"));

    // Drawn in the middle while the canvas has the keyboard, small and open in its middle.
    ASSERT_EQ(map()->crosshair().value_or(QPointF()), centre());
    const int drawn = crosshair_pixels();
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, 80);
    window()->findChild<QPushButton*>("btn_fit")->setFocus();
    EXPECT_FALSE(map()->crosshair().has_value());
    EXPECT_EQ(crosshair_pixels(), 0);
    focus_map();

    // Enter: the parcel under the crosshair becomes current, as a click there would.
    const qsizetype log_before = w.log.size();
    steer_to(1, 0.5, 0.5);
    test::press_key(map(), Qt::Key_Return);
    EXPECT_EQ(window()->preview().current(), 1);
    EXPECT_EQ(window()->findChild<QLabel*>("lbl_preview_name")->text(), QStringLiteral("2"));
    // The cursor line reads the crosshair: its place and the lot number under it.
    QRegularExpressionMatch match = projected.match(cursor_text());
    ASSERT_TRUE(match.hasMatch()) << cursor_text().toStdString();
    EXPECT_EQ(match.captured(2), QStringLiteral("2"));
    std::vector<double> n = numbers_in(cursor_text());
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n[0], crosshair_lon_lat().y, 1e-7);
    EXPECT_NEAR(n[1], crosshair_lon_lat().x, 1e-7);
    EXPECT_EQ(cursor_description(), cursor_text());

    // In the hole of "5", and on land east of the map (the keypad's Enter): nothing changes.
    steer_to(4, 0.5, 0.5);
    match = projected.match(cursor_text());
    ASSERT_TRUE(match.hasMatch()) << cursor_text().toStdString();
    EXPECT_TRUE(match.captured(1).isEmpty());
    test::press_key(map(), Qt::Key_Return);
    steer_to(2, 1.6, 0.5);
    test::press_key(map(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window()->preview().current(), 1);
    EXPECT_EQ(w.log.size(), log_before);
    EXPECT_TRUE(w.app->_right_idx.empty());

    // Ctrl+Enter: in and out of "선택된 지번" with the buttons' texts; the current parcel stays.
    steer_to(2, 0.5, 0.5);
    test::press_key(map(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.app->_right_idx, Positions{2});
    EXPECT_EQ(w.rows(w.app->lst_right), QStringList{"3"});
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에 1건 추가")));
    test::press_key(map(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에서 제거")));
    EXPECT_EQ(window()->preview().current(), 1);

    // The mouse takes the line back; the keys moving the view give it to the crosshair again.
    move_to(middle(0));
    EXPECT_TRUE(cursor_text().endsWith(QStringLiteral(" · 1"))) << cursor_text().toStdString();
    test::press_key(map(), Qt::Key_Minus);
    n = numbers_in(cursor_text());
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n[0], crosshair_lon_lat().y, 1e-7);
    EXPECT_NEAR(n[1], crosshair_lon_lat().x, 1e-7);
    // The mouse leaving does not take it from the keys; the keyboard leaving the canvas
    // empties it, as the mouse leaving does.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(map(), &leave);
    EXPECT_EQ(numbers_in(cursor_text()).size(), 4u);
    window()->findChild<QPushButton*>("btn_fit")->setFocus();
    EXPECT_EQ(cursor_text(), QString());
}

TEST_F(MapPick, ShiftArrowsDrawABandThatEnterAddsAsAShiftDragDoes)
{
    open_map_from(w.app->lst_left, std::nullopt);
    test::select_rows(w.app->lst_left, {4});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    ASSERT_EQ(w.app->_right_idx, Positions{4});
    focus_map();

    // Escape: the band goes and nothing is added; Enter then picks at the crosshair alone.
    steer_to(1, 0.5, 0.5);
    qsizetype log_before = w.log.size();
    test::press_key(map(), Qt::Key_Right, Qt::ShiftModifier);
    test::press_key(map(), Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(map()->rubber_band().has_value());
    test::press_key(map(), Qt::Key_Escape);
    EXPECT_FALSE(map()->rubber_band().has_value());
    test::press_key(map(), Qt::Key_Return);
    EXPECT_EQ(w.app->_right_idx, Positions{4});
    EXPECT_EQ(w.log.size(), log_before);

    // From "2" to "6": the band starts at the crosshair and stays on the land while the
    // map moves under the crosshair, which holds its other corner.
    steer_to(1, 0.5, 0.5);
    const XY start = crosshair_lon_lat();
    steer_to(5, 0.5, 0.6, Qt::ShiftModifier);
    const std::optional<QRectF> band = map()->rubber_band();
    ASSERT_TRUE(band.has_value());
    const QRectF expected = QRectF(map()->view().to_screen(start), centre()).normalized();
    EXPECT_NEAR(band->left(), expected.left(), 1e-6);
    EXPECT_NEAR(band->top(), expected.top(), 1e-6);
    EXPECT_NEAR(band->right(), expected.right(), 1e-6);
    EXPECT_NEAR(band->bottom(), expected.bottom(), 1e-6);
    // A zoom keeps it there too.
    test::press_key(map(), Qt::Key_Minus);
    const QRectF zoomed = QRectF(map()->view().to_screen(start), centre()).normalized();
    EXPECT_NEAR(map()->rubber_band()->left(), zoomed.left(), 1e-6);
    EXPECT_NEAR(map()->rubber_band()->bottom(), zoomed.bottom(), 1e-6);
    const QRectF last_band = *map()->rubber_band();

    // Enter adds what meets it, "5" keeping its place, the rest in file order.
    const qsizetype current = window()->preview().current();
    test::press_key(map(), Qt::Key_Return);
    EXPECT_FALSE(map()->rubber_band().has_value());
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 1, 2, 5}));
    EXPECT_EQ(w.rows(w.app->lst_right), (QStringList{"5", "2", "3", "6"}));
    EXPECT_EQ(w.log.last(), status_line(QStringLiteral("선택된 지번에 3건 추가")));
    EXPECT_EQ(window()->preview().current(), current);  // the band's Enter makes nothing current
    const Positions by_keys = w.app->_right_idx;
    const QString said = w.log.last();

    // Shift+drag over the same rectangle of the unmoved view gives the same.
    test::click(w.app->findChild<QPushButton*>("btn_clear"));
    test::select_rows(w.app->lst_left, {4});
    test::click(w.app->findChild<QPushButton*>("btn_add"));
    ASSERT_EQ(w.app->_right_idx, Positions{4});
    drag(last_band.topLeft(), last_band.bottomRight(), Qt::ShiftModifier);
    EXPECT_EQ(w.app->_right_idx, by_keys);
    EXPECT_EQ(w.log.last(), said);

    // A band the keys started goes when the mouse presses, and when the focus leaves.
    focus_map();
    test::press_key(map(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(map()->rubber_band().has_value());
    click_at(middle(0));
    EXPECT_FALSE(map()->rubber_band().has_value());
    test::press_key(map(), Qt::Key_Down, Qt::ShiftModifier);
    window()->findChild<QPushButton*>("btn_fit")->setFocus();
    EXPECT_FALSE(map()->rubber_band().has_value());
}

TEST_F(MapPick, TheKeyboardMenuTakesTheCrosshairsParcelAndGoingThereShowsIt)
{
    open_map_from(w.app->lst_left, std::nullopt);
    click_at(middle(3));
    focus_map();

    // The menu key over "1": that parcel's menu, not the current one's.
    steer_to(0, 0.5, 0.5);
    test::press_key(map(), Qt::Key_Menu);
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items_of(menu), (QStringList{"선택에 추가", "이 필지로 이동"}));
    test::press_key(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->_right_idx, Positions{0});
    EXPECT_EQ(window()->preview().current(), 3);
    // Over land no parcel covers: the current parcel's menu (Shift+F10 too).
    steer_to(2, 1.6, 0.5);
    test::press_key(map(), Qt::Key_F10, Qt::ShiftModifier);
    menu = open_menu();
    ASSERT_NE(menu, nullptr);
    test::press_key(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->_right_idx, (Positions{0, 3}));

    // "이 필지로 이동": a parcel partly off screen comes whole into view at the same
    // scale, one wholly in view leaves the view alone, and one larger than the view is
    // fitted as Home fits it.
    const auto go_to_from_menu = [&](QPointF where) {
        if (where.isNull()) {
            test::press_key(map(), Qt::Key_Menu);
        } else {
            right_click_at(where);
        }
        QMenu* m = open_menu();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(items_of(m).value(1), QStringLiteral("이 필지로 이동"));
        test::press_key(m, Qt::Key_Down);
        test::press_key(m, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    const auto wholly_seen = [&](qsizetype position) {
        const GeoBox b = wkb_bounds(w.app->_items.geometry(position));
        const GeoBox seen = map()->view().visible_box();
        return b.min_x >= seen.min_x && b.max_x <= seen.max_x && b.min_y >= seen.min_y && b.max_y <= seen.max_y;
    };
    test::press_key(map(), Qt::Key_Home, Qt::ControlModifier);
    while (map()->view().to_screen(wkb_bounds(w.app->_items.geometry(5)).max_x, 0).x() <= map()->width())
        test::press_key(map(), Qt::Key_Left);
    ASSERT_FALSE(wholly_seen(5));
    const double scale = map()->view().metres_per_pixel();
    go_to_from_menu(at(5, 0.1, 0.5));
    EXPECT_EQ(window()->preview().current(), 5);
    EXPECT_TRUE(wholly_seen(5));
    EXPECT_EQ(map()->view().metres_per_pixel(), scale);

    ASSERT_TRUE(wholly_seen(4));
    const XY centre_before = map()->view().centre();
    go_to_from_menu(at(4, 0.1, 0.1));
    EXPECT_EQ(window()->preview().current(), 4);
    EXPECT_EQ(map()->view().centre().x, centre_before.x);
    EXPECT_EQ(map()->view().centre().y, centre_before.y);

    test::press_key(map(), Qt::Key_Home);  // fits "5"; the crosshair is in its hole
    const double fitted = map()->view().metres_per_pixel();
    steer_to(4, 0.1, 0.5);
    for (int i = 0; i < 12; ++i)
        test::press_key(map(), Qt::Key_Plus);
    ASSERT_FALSE(wholly_seen(4));
    go_to_from_menu(QPointF());
    EXPECT_EQ(window()->preview().current(), 4);
    EXPECT_TRUE(wholly_seen(4));
    EXPECT_NEAR(map()->view().metres_per_pixel(), fitted, fitted * 1e-9);
}

TEST_F(MapPick, AnotherMapEmptiesTheMapWindow)
{
    open_map_from(w.app->lst_left, std::nullopt);
    click_at(middle(0));
    click_at(middle(1), Qt::ControlModifier);
    move_to(middle(1));
    ASSERT_FALSE(cursor_text().isEmpty());
    const QPointF where_two = middle(1);

    // A parcel's menu open on the earlier map closes with it.
    right_click_at(middle(1));
    ASSERT_NE(open_menu(), nullptr);

    // Named by the file the user opened: an archive, not the set inside it.
    const QString archive = dir.filePath(QStringLiteral("구역 지도.zip"));
    test::write_zip(archive, test::shapefile_set_entries(write_grid(QStringLiteral("inside"), 5186)),
                    test::ZipNames::Utf8Flag);
    w.load(archive);
    ASSERT_EQ(w.app->_items.size(), 6u);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("지도 - 구역 지도.zip"));

    w.load(write_grid(QStringLiteral("other"), 5186));
    ASSERT_EQ(w.app->_items.size(), 6u);
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("지도 - other.shp"));
    EXPECT_FALSE(window()->preview().showing());
    EXPECT_FALSE(map()->drawing_map());
    EXPECT_TRUE(window()->preview().selection().empty());
    EXPECT_EQ(cursor_text(), QString());
    render();
    EXPECT_EQ(map()->last_scene().detailed, 0u);
    EXPECT_TRUE(map()->last_scene().neighbours.empty() && map()->last_scene().blobs.empty());
    // Clicks where the old parcels were pick nothing until the new map is asked for.
    const qsizetype log_before = w.log.size();
    click_at(where_two, Qt::ControlModifier);
    click_at(where_two);
    EXPECT_EQ(w.log.size(), log_before);
    EXPECT_FALSE(window()->preview().showing());
    // Ctrl+Home shows the new map, and picks on it work.
    test::press_key(map(), Qt::Key_Home, Qt::ControlModifier);
    render();
    EXPECT_EQ(map()->last_scene().detailed, 6u);
    click_at(middle(1), Qt::ControlModifier);
    EXPECT_EQ(w.app->_right_idx, Positions{1});
}

}  // namespace
}  // namespace navrik
