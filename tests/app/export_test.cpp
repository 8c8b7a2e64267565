// "다른 형식으로 저장" in the context menu of "선택된 지번": the group after the list's
// own items, each save from the menu by keys and through the accessibility interface,
// the file dialog's offer, the files written (the PDF read by poppler's tools), the
// reports, the refusals of the GPX save, and the sheet written while the window goes on.

#include "window_harness.h"

#include "app/parcel_list_view.h"
#include "gpx/corner_table.h"
#include "support/gpx_check.h"
#include "support/kml_check.h"
#include "support/pdf_check.h"
#include "support/shapefile_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

using test::Window;

const QByteArray DONGS = "법정동코드\t법정동명\t폐지여부\n4182025021\t경기도 가평군 가평읍 읍내리\t존재\n";

// Parcels in EPSG:5186 on whole metres, so their corners print as "….00".
struct Corner {
    int east, north;
    bool corner = true;  // false: the outline runs straight on here
};
const struct {
    const char16_t* jibun;
    const char* pnu;
    std::vector<Corner> ring;  // counter-clockwise, not closed
} PARCELS[] = {
    {u"12-3대", "4182025021100120003", {{200000, 550000}, {200030, 550000}, {200030, 550020}, {200000, 550020}}},
    {u"7전", "4182025021100070000", {{200030, 550000}, {200050, 550000}, {200050, 550040}, {200030, 550040}}},
    {u"산5임", "4182025021200050000", {{200000, 550020}, {200015, 550020, false}, {200030, 550020}, {200015, 550045}}},
    {u"9", "4182025021100090000", {{200050, 550000}, {200080, 550000}, {200080, 550020}, {200050, 550020}}},
};

const char* const SAVE_KML = "Google Earth(KML/KMZ)로 저장…";
const char* const SAVE_PDF = "필지 도면 PDF로 저장…";
const char* const SAVE_CSV = "꼭지점 좌표표(CSV)로 저장…";

QString wkt(const std::vector<Corner>& ring)
{
    QStringList points;
    for (const Corner& c : ring)
        points << QStringLiteral("%1 %2").arg(c.east).arg(c.north);
    points << points.front();
    return QStringLiteral("POLYGON ((%1))").arg(points.join(QStringLiteral(", ")));
}

struct SaveCase {
    const char* item;
    const char* title;
    const char* suffix;
    const char* filters;
    const char* format;
};

const SaveCase SAVES[] = {
    {SAVE_KML, "Google Earth(KML/KMZ)로 저장", ".kmz", "Google Earth KMZ (*.kmz);KML (*.kml)", "KMZ"},
    {SAVE_PDF, "필지 도면 PDF로 저장", ".pdf", "PDF (*.pdf)", "PDF"},
    {SAVE_CSV, "꼭지점 좌표표(CSV)로 저장", ".csv", "CSV (*.csv)", "CSV"},
};

class Export : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath("map");
        w.use_legal_dong_table(dir.path(), DONGS);
    }

    void load_map()
    {
        test::ShapefileSpec set;
        set.base_name = QStringLiteral("지적도");
        set.fields = {{"JIBUN"}, {"PNU"}};
        for (const auto& p : PARCELS)
            set.rows.push_back({{QString::fromUtf16(p.jibun), QString::fromLatin1(p.pnu)}, wkt(p.ring)});
        w.app->shp_path_var.set(test::write_shapefile_set(dir.filePath("map"), set));
        test::run_scheduled_loads();
        ASSERT_EQ(w.app->_items.size(), std::size(PARCELS));
    }

    // Found rows added to "선택된 지번", one "추가 ▶▶" per row, in this order.
    void select(const std::vector<int>& rows)
    {
        for (const int row : rows) {
            test::select_rows(w.app->lst_left, {row});
            test::click(w.app->findChild<QPushButton*>("btn_add"));
        }
    }

    // The row menu of "선택된 지번" opened with Shift+F10, "다른 형식으로 저장" reached
    // with Up (it is the last item) and opened with Right, and `item` taken in it with
    // Down and Enter, as a keyboard user goes.
    void choose(const char* item)
    {
        ParcelListView* list = w.app->lst_right;
        list->setFocus();
        test::press_key(list, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = nullptr;
        ASSERT_TRUE(test::wait_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        // Up from the first item the menu offers; "지도에서 선택" may come first when no row
        // is current (the map opens whole then).
        for (int step = 0; step < 3 && !(menu->activeAction() && menu->activeAction()->menu()); ++step)
            test::press_key(menu, Qt::Key_Up);
        ASSERT_TRUE(menu->activeAction());
        ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("다른 형식으로 저장"));
        test::press_key(menu, Qt::Key_Right);
        QMenu* submenu = nullptr;
        ASSERT_TRUE(test::wait_until([&] {
            submenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return submenu && submenu != menu;
        }));
        for (int i = 0; i < submenu->actions().size(); ++i) {
            if (submenu->activeAction() && submenu->activeAction()->text() == QString::fromUtf8(item))
                break;
            test::press_key(submenu, Qt::Key_Down);
        }
        ASSERT_TRUE(submenu->activeAction());
        ASSERT_EQ(submenu->activeAction()->text(), QString::fromUtf8(item));
        test::press_key(submenu, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // `save` taken from the menu with `chosen` answered in its file dialog: what the
    // window logged from the dialog on, once the save has ended.
    QStringList save_as(const SaveCase& save, const QString& chosen)
    {
        w.dialogs.save_answers.push_back(chosen);
        const qsizetype from = w.log.size();
        choose(save.item);
        EXPECT_TRUE(test::wait_until([&] { return !w.app->sheet_pdf_running(); }, 60000));
        return w.log_since(from);
    }

    QString map_folder() const { return dir.filePath("map"); }

    QTemporaryDir dir;
    Window w;
};

TEST_F(Export, TheGroupFollowsTheListsOwnItems)
{
    load_map();
    select({0});
    ParcelListView* list = w.app->lst_right;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    test::press_key(list, Qt::Key_Menu);
    QMenu* menu = nullptr;
    ASSERT_TRUE(test::wait_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QStringList items;
    QMenu* group = nullptr;
    for (const QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->menu())
            group = action->menu();
    }
    EXPECT_EQ(items, (QStringList{"미리보기", "지도에서 선택", "-", "지번 목록 붙여넣기…", "지번 목록 파일 열기…", "-",
                                  "다른 형식으로 저장"}));
    ASSERT_NE(group, nullptr);
    QStringList group_items;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(group);
    for (int i = 0; i < iface->childCount(); ++i)
        group_items << iface->child(i)->text(QAccessible::Name);
    EXPECT_EQ(group_items, (QStringList{SAVE_KML, SAVE_PDF, SAVE_CSV}));
    menu->close();
}

TEST_F(Export, WithoutAMapOrASelectionTheGpxSavesWarning)
{
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "no map");
        if (loaded)
            load_map();
        const qsizetype gpx_from = w.log.size();
        w.app->on_save_gpx();
        const QStringList gpx_box = w.log_since(gpx_from);
        ASSERT_EQ(gpx_box.size(), 1);
        ASSERT_TRUE(gpx_box.front().startsWith(QStringLiteral("box|warning|저장 불가|")));
        for (const char* item : {SAVE_KML, SAVE_PDF, SAVE_CSV}) {
            const qsizetype from = w.log.size();
            choose(item);
            EXPECT_EQ(w.log_since(from), gpx_box) << item;
        }
    }
    EXPECT_TRUE(QDir(map_folder()).entryList({"*.kml", "*.kmz", "*.pdf", "*.csv"}).isEmpty());
}

// What the dialog offers: the map's folder and the merged GPX pair's base.
TEST_F(Export, EachSaveOffersTheMergedBaseAndReportsLikeTheGpxSave)
{
    load_map();
    for (const auto& selection : {std::vector<int>{1}, std::vector<int>{2, 0}}) {
        w.app->on_clear_right();
        select(selection);
        const QString base = w.app->_items.name_raw(w.app->_right_idx.front()) +
                             (selection.size() > 1 ? QStringLiteral("외") : QString());
        for (const SaveCase& save : SAVES) {
            SCOPED_TRACE(std::string(save.item) + " " + base.toStdString());
            const QString offered = map_folder() + u'/' + base + QLatin1String(save.suffix);
            const QString chosen = dir.filePath(QStringLiteral("출력 %1%2").arg(selection.size()).arg(save.suffix));
            const QStringList log = save_as(save, chosen);
            ASSERT_GE(log.size(), 3);
            EXPECT_EQ(log.front(), QStringLiteral("save_file|%1|%2|%3").arg(save.title, offered, save.filters));
            const QString box = log[log.size() - 2];
            EXPECT_TRUE(box.startsWith(QStringLiteral("box|info|저장 완료|%1 저장 완료: ").arg(save.format)))
                << box.toStdString();
            EXPECT_TRUE(box.endsWith(QStringLiteral("\n\n- ") + chosen)) << box.toStdString();
            EXPECT_EQ(log.back(),
                      test::status_line(QStringLiteral("%1 저장 완료: %2").arg(save.format, QFileInfo(chosen).fileName())));
            EXPECT_TRUE(QFileInfo(chosen).isFile());
        }
    }
    // Nothing but the chosen files was written, and no temporary file is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
    EXPECT_EQ(QDir(map_folder()).entryList(QDir::Files | QDir::Hidden).size(), 4);  // the set itself
}

TEST_F(Export, CancelledDialogWritesNothingAndSaysNothing)
{
    load_map();
    select({0});
    for (const SaveCase& save : SAVES) {
        const qsizetype from = w.log.size();
        choose(save.item);
        const QStringList log = w.log_since(from);
        ASSERT_EQ(log.size(), 1) << save.item;
        EXPECT_TRUE(log.front().startsWith("save_file|"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(Export, AFailureNamesTheFileAndTheSystemsMessage)
{
    load_map();
    select({0, 1});
    for (const SaveCase& save : SAVES) {
        SCOPED_TRACE(save.item);
        const QString chosen = dir.filePath(QStringLiteral("없는 폴더/x%1").arg(save.suffix));
        const QStringList log = save_as(save, chosen);
        ASSERT_GE(log.size(), 3);
        const QString head = QStringLiteral("box|error|저장 실패|%1 파일을 저장하지 못했습니다.\n\n- %2\n\n")
                                 .arg(save.format, chosen);
        const QString box = log[log.size() - 2];
        EXPECT_TRUE(box.startsWith(head)) << box.toStdString();
        EXPECT_GT(box.size(), head.size());  // the system's own words follow
        EXPECT_EQ(log.back(), test::status_line(QStringLiteral("%1 저장 실패").arg(save.format)));
    }
}

// A later load that ends early (here at a .dbf without fields) leaves its layer
// behind while the list keeps the earlier map's parcels; the map's own X and Y would
// then come from the other map's system. The table and the sheet refuse, and say why.
TEST_F(Export, ParcelsOfAnEarlierMapAreNotGivenTheNextMapsSystem)
{
    load_map();
    select({0});
    test::ShapefileSpec other;
    other.base_name = QStringLiteral("다른 지적도");
    other.prj_epsg = 5179;
    other.rows.push_back({{}, test::square_wkt(950000, 1950000, 20)});
    w.app->shp_path_var.set(test::write_shapefile_set(dir.filePath("map"), other));
    test::run_scheduled_loads();
    ASSERT_EQ(w.app->_items.size(), std::size(PARCELS));  // the earlier parcels stay listed
    for (const SaveCase& save : {SAVES[1], SAVES[2]}) {
        SCOPED_TRACE(save.item);
        const QString chosen = dir.filePath(QStringLiteral("x%1").arg(save.suffix));
        const QStringList log = save_as(save, chosen);
        ASSERT_GE(log.size(), 3);
        EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("box|error|저장 실패|")));
        EXPECT_TRUE(log[log.size() - 2].endsWith(QStringLiteral("지적도를 다시 로드한 뒤 저장하세요.")))
            << log[log.size() - 2].toStdString();
        EXPECT_FALSE(QFileInfo::exists(chosen));
    }
}

// Every corner on paper: name, WGS84 to 7 decimals and the map's own X and Y to 2,
// on A4 pages with the fonts embedded; a long corner table goes on over a page.
TEST_F(Export, SheetHoldsEveryCornerOnA4PagesWithItsFontsEmbedded)
{
    load_map();
    // A round parcel of 40 vertices far off: no vertex bends 12°, so all are corners.
    {
        test::ShapefileSpec set;
        set.base_name = QStringLiteral("원");
        set.fields = {{"JIBUN"}, {"PNU"}};
        for (const auto& p : PARCELS)
            set.rows.push_back({{QString::fromUtf16(p.jibun), QString::fromLatin1(p.pnu)}, wkt(p.ring)});
        QStringList circle;
        for (int i = 0; i <= 40; ++i)
            circle << QStringLiteral("%1 %2")
                          .arg(201000 + 30 * std::cos(i % 40 * M_PI / 20), 0, 'f', 3)
                          .arg(551000 + 30 * std::sin(i % 40 * M_PI / 20), 0, 'f', 3);
        set.rows.push_back({{QStringLiteral("100-1"), QStringLiteral("4182025021101000001")},
                            QStringLiteral("POLYGON ((%1))").arg(circle.join(QStringLiteral(", ")))});
        w.app->shp_path_var.set(test::write_shapefile_set(map_folder(), set));
        test::run_scheduled_loads();
    }
    select({2, 4, 0, 1});
    // The corners' names and places as the merged GPX pair has them.
    w.app->merge_one_var.set(true);
    w.app->on_save_gpx();
    const test::ReadGpx gpx = test::read_gpx(map_folder() + u'/' + w.app->_items.name_raw(w.app->_right_idx.front()) +
                                             QStringLiteral("외P.gpx"));
    ASSERT_EQ(gpx.waypoints.size(), 4u + 4 + 3 + 40);

    const QString pdf = dir.filePath("도면.pdf");
    w.dialogs.save_answers.push_back(pdf);
    choose(SAVE_PDF);
    ASSERT_TRUE(test::wait_until([&] { return !w.app->sheet_pdf_running(); }, 60000));
    ASSERT_EQ(w.log.back(), test::status_line(QStringLiteral("PDF 저장 완료: 도면.pdf")));
    // A page per parcel and one more for the rest of the long table, all A4 with
    // their faces embedded; every corner's name, WGS84 to 7 decimals, and the map's
    // own X and Y side by side in its row.
    test::PdfExpectation expected;
    expected.pages = 5;
    const auto literal = [](const QString& text) { return QRegularExpression::escape(text); };
    for (const auto& w : gpx.waypoints)
        expected.present << literal(w.name) << literal(QString::number(w.lat, 'f', 7))
                         << literal(QString::number(w.lon, 'f', 7));
    for (const auto& p : PARCELS) {
        if (QString::fromUtf16(p.jibun) == QStringLiteral("9"))
            continue;  // not selected
        for (const Corner& c : p.ring)
            (c.corner ? expected.present : expected.absent)
                << QStringLiteral("%1\\.00\\s+%2\\.00").arg(c.north).arg(c.east);
    }
    expected.present << literal(QStringLiteral("경기도 가평군 가평읍 읍내리")) << literal(QStringLiteral("100-1 (계속)"))
                     << literal(QStringLiteral("좌표계 EPSG:5186")) << QStringLiteral("축척 1:\\d+ ·");
    test::expect_pdf(pdf, expected);
}

// A lot name with a space, in the title, the corner labels on the map and the corner
// table: the page's text reads it with its space, and no control character stands in
// for one.
TEST_F(Export, SheetTextKeepsTheSpacesOfLotNames)
{
    test::ShapefileSpec set;
    set.base_name = QStringLiteral("띄어쓰기");
    set.fields = {{"JIBUN"}, {"PNU"}};
    set.rows.push_back({{QStringLiteral("도로 33-1"), QStringLiteral("4182025021100330001")},
                        wkt({{200000, 550000}, {200040, 550000}, {200040, 550010}, {200000, 550010}})});
    set.rows.push_back({{QStringLiteral("산 5 임"), QStringLiteral("4182025021200050000")},
                        wkt({{200000, 550010}, {200040, 550010}, {200040, 550040}, {200000, 550040}})});
    w.app->shp_path_var.set(test::write_shapefile_set(map_folder(), set));
    test::run_scheduled_loads();
    ASSERT_EQ(w.app->_items.size(), 2u);
    select({0});
    const QString pdf = dir.filePath("띄어쓰기.pdf");
    w.dialogs.save_answers.push_back(pdf);
    choose(SAVE_PDF);
    ASSERT_TRUE(test::wait_until([&] { return !w.app->sheet_pdf_running(); }, 60000));
    ASSERT_EQ(w.log.back(), test::status_line(QStringLiteral("PDF 저장 완료: 띄어쓰기.pdf")));
    test::PdfExpectation expected;
    expected.pages = 1;
    expected.present << QStringLiteral("도로 33-1\\n") << QStringLiteral("도로 33-1-1 ");
    expected.absent << QStringLiteral("[\\x{00}-\\x{08}\\x{0b}\\x{0e}-\\x{1f}]");
    test::expect_pdf(pdf, expected);
}

// The sheet is painted a page per turn here: the window's events go on between the
// pages, the status line counts up, and the command waits until the sheet is done.
TEST_F(Export, SheetIsWrittenWhileTheWindowGoesOn)
{
    load_map();
    select({0, 1, 2});
    w.app->sheet_slice_ms = 0;
    QAction* action = w.app->findChild<QAction*>("act_save_sheet_pdf");
    ASSERT_NE(action, nullptr);
    // A timer of the window's event loop, and how often it had fired at each status
    // (kept by the observer, which outlives this test's locals).
    struct Record {
        int turns = 0;
        QStringList statuses;
        std::vector<int> turns_at;
    };
    const auto record = std::make_shared<Record>();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [record] { ++record->turns; });
    ticker.start(0);
    w.app->status_var.observe([record](const QString& text) {
        record->statuses << text;
        record->turns_at.push_back(record->turns);
    });

    w.dialogs.save_answers.push_back(dir.filePath("s.pdf"));
    choose(SAVE_PDF);
    EXPECT_TRUE(w.app->sheet_pdf_running());
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(test::wait_until([&] { return !w.app->sheet_pdf_running(); }, 60000));
    EXPECT_TRUE(action->isEnabled());

    ASSERT_EQ(record->statuses,
              (QStringList{"PDF 저장 중... 0%", "PDF 저장 중... 33%", "PDF 저장 중... 66%", "PDF 저장 완료: s.pdf"}));
    // Between the pages the window's own events ran.
    for (std::size_t i = 1; i < record->turns_at.size(); ++i)
        EXPECT_GT(record->turns_at[i], record->turns_at[i - 1]) << record->statuses[qsizetype(i)].toStdString();
}

}  // namespace
}  // namespace navrik
