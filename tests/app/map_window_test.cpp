// The road through the window with real shapefile sets: load, name column, lists, save.

#include "window_harness.h"

#include "support/shapefile_fixture.h"

#include "app/parcel_list_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

using test::box_line;
using test::status_line;
using test::Window;

// Drives the application window through small shapefile sets written into a temporary folder and
// compares what the user would see. The tests share one pattern: write a set, load it, act on the
// widgets, then check the two lists and a log in which status lines and message boxes stand in the
// order they appeared. Since box and status share that log, a test can require that a box comes
// before its status. Several tests build on the selection and log left by their own earlier steps,
// so the order of statements within a test matters.
const QString LOADING = QStringLiteral("지적도 로드 중...");

class MapWindow : public testing::Test {
protected:
    // A UTF-8 set in EPSG:5186: columns PNU then JIBUN, one square per lot number.
    QString write_map(const QString& base, const QStringList& lots,
                      const std::function<void(test::ShapefileSpec&)>& adjust = {})
    {
        // The PNU is "41" plus the row index padded to three digits, so row 2 gets "41002"; tests
        // that switch to the PNU column rely on these values. Squares start 20 units apart in x.
        test::ShapefileSpec set;
        set.base_name = base;
        set.fields = {{"PNU"}, {"JIBUN"}};
        for (int i = 0; i < lots.size(); ++i)
            set.rows.push_back({{QStringLiteral("41%1").arg(i, 3, 10, QLatin1Char('0')), lots[i]},
                                 test::square_wkt(200000 + 20 * i, 500000, 10)});
        // Runs after the default columns and rows are filled in, so an adjustment can clear or
        // replace them before anything is written.
        if (adjust)
            adjust(set);
        return test::write_shapefile_set(dir.path(), set);
    }

    // Edits a written file in place. It returns void because the ASSERT macros need that; a failed
    // one leaves only this helper, and the calling test goes on.
    static void patch_file(const QString& path, const std::function<void(QByteArray&)>& patch)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        patch(bytes);
        // Emptying the file first keeps an old tail from surviving a patch that shortens the
        // bytes, and the write has to start at offset 0.
        ASSERT_TRUE(file.resize(0));
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QStringList left() const { return w.rows(w.app->lst_left); }
    QStringList right() const { return w.rows(w.app->lst_right); }
    void press(const char* button) { test::click(w.app->findChild<QPushButton*>(button)); }

    // Declared before the window so that it is destroyed after it: the folder outlives the window
    // that reads from it.
    QTemporaryDir dir;
    Window w;
};

TEST_F(MapWindow, LoadReportsEachStepAndFillsTheWindow)
{
    w.load(write_map("map", {"1", "12-3", "<b>7</b>"}));
    // Comparing the whole log also demands that a load this small, with the default delay, reports
    // no percentages.
    EXPECT_EQ(w.log, (QStringList{status_line(LOADING), status_line("검색어 없음: 3건 표시(최대 500)"),
                                  status_line("로드 완료: 3건 | CRS: EPSG:5186")}));
    EXPECT_EQ(w.app->lbl_status->text(), "로드 완료: 3건 | CRS: EPSG:5186");
    // The third lot number looks like markup and has to come back with its tags as plain
    // characters.
    EXPECT_EQ(left(), (QStringList{"1", "12-3", "<b>7</b>"}));
    EXPECT_EQ(right(), QStringList());
    ASSERT_EQ(w.app->cmb_name->count(), 2);
    EXPECT_EQ(w.app->cmb_name->itemText(0), "PNU");
    EXPECT_EQ(w.app->cmb_name->itemText(1), "JIBUN");
    // JIBUN ranks above PNU in the preference list.
    EXPECT_EQ(w.app->name_field_var.get(), "JIBUN");
    EXPECT_EQ(w.app->cmb_name->currentText(), "JIBUN");
    ASSERT_TRUE(w.app->_gdf.has_value());
    EXPECT_EQ(w.app->_items.size(), 3u);
}

TEST_F(MapWindow, ALongLoadShowsRisingPercentagesBeforeItsResult)
{
    // With no delay before progress is shown, even four parcels produce percentage lines.
    w.app->progress_after_ms = 0;
    w.load(write_map("map", {"1", "2", "3", "4"}));
    // Guards the index arithmetic below, which needs the opening line and the two closing ones.
    ASSERT_GE(w.log.size(), 3);
    EXPECT_EQ(w.log.front(), status_line(LOADING));
    EXPECT_EQ(w.log.back(), status_line("로드 완료: 4건 | CRS: EPSG:5186"));
    // Drops the first line and the last two: of six log lines, those at indexes 1 to 3 remain.
    const QStringList between = w.log.mid(1, w.log.size() - 3);
    EXPECT_EQ(w.log[w.log.size() - 2], status_line("검색어 없음: 4건 표시(최대 500)"));
    ASSERT_FALSE(between.isEmpty());
    // Starts below zero so that 0% is accepted as the first value; after that a repeated
    // percentage fails.
    int previous = -1;
    for (const QString& line : between) {
        SCOPED_TRACE(line.toStdString());
        const QString prefix = status_line(LOADING + " ");
        ASSERT_TRUE(line.startsWith(prefix) && line.endsWith('%'));
        bool ok = false;
        // What follows the prefix is the number and its sign, so "40%" loses one character and
        // parses as 40.
        const int percent = line.mid(prefix.size()).chopped(1).toInt(&ok);
        EXPECT_TRUE(ok);
        EXPECT_GT(percent, previous);
        EXPECT_LE(percent, 100);
        previous = percent;
    }
}

TEST_F(MapWindow, FailedLoadsShowBoxThenStatusAndKeepThePreviousParcels)
{
    w.load(write_map("good", {"1", "2"}));
    const QString no_dbf = write_map("nodbf", {"9"}, [](auto& s) { s.dbf_suffix.clear(); });
    const QString no_prj = write_map("noprj", {"9"}, [](auto& s) { s.prj_epsg.reset(); });
    // The row values go together with the columns, so that rows and columns still agree in number.
    const QString no_fields = write_map("nofields", {"9"}, [](auto& s) {
        s.fields.clear();
        for (auto& row : s.rows)
            row.values.clear();
    });
    const QString cp949 = write_map("cp949", {"산12"}, [](auto& s) { s.text_encoding = TextEncoding::Cp949; });
    // Two parcels that would get each other's outlines, and a .dbf that GDAL would drop.
    const QString swapped = write_map("swapped", {"8", "9"});
    // A .shx has a 100-byte header followed by 8-byte entries, so offsets 100 and 108 are the
    // first two. The first is copied before it is overwritten.
    patch_file(swapped.chopped(4) + ".shx", [](QByteArray& b) {
        const QByteArray first = b.mid(100, 8);
        b.replace(100, 8, b.mid(108, 8));
        b.replace(108, 8, first);
    });
    const QString cut_dbf = write_map("cutdbf", {"9"});
    // A .dbf header takes at least 32 bytes, so 20 ends inside it.
    patch_file(cut_dbf.chopped(4) + ".dbf", [](QByteArray& b) { b.truncate(20); });

    struct Case {
        const char* name;
        QString path;
        QString encoding_key;
        // Matched only as a prefix, which lets the CP949 case leave the detail of its message
        // open.
        QString box_prefix;
        QString status;
    };
    const std::vector<Case> cases{
        {"missing .dbf", no_dbf, "auto",
         box_line(BoxKind::Warning, "필수 파일 누락",
                  "SHP와 같은 이름/폴더에 DBF/SHX가 있어야 Name 컬럼을 읽을 수 있습니다.\n\n누락: .dbf"),
         "DBF/SHX 누락"},
        {"no .prj with AUTO", no_prj, "auto",
         box_line(BoxKind::Warning, "PRJ 파일 없음",
                  "이 SHP는 .prj(좌표계) 파일이 없습니다.\n\n정확한 변환을 위해 '입력좌표계'를 반드시 선택한 뒤 "
                  "다시 로드하세요.\n(예: EPSG:5186 / 5179 등)"),
         "PRJ 없음: 입력좌표계를 선택하세요."},
        {"CP949 texts read as UTF-8", cp949, "utf-8", "box|error|지적도 로드 실패|", "지적도 로드 실패"},
        {"swapped .shx entries", swapped, "auto",
         box_line(BoxKind::Error, "지적도 로드 실패", ".shx 1번째 항목이 .shp의 레코드와 맞지 않습니다."),
         "지적도 로드 실패"},
        {".dbf cut inside its header", cut_dbf, "auto",
         box_line(BoxKind::Error, "지적도 로드 실패", ".dbf 헤더가 잘려 있습니다."), "지적도 로드 실패"},
        {"no attribute columns", no_fields, "auto",
         box_line(BoxKind::Warning, "속성 없음", "속성 컬럼이 없습니다(DBF 필드 없음)."), "속성 컬럼 없음"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, because the UTF-8 choice of one case would otherwise still apply to
        // the next.
        App::_set_combobox_by_key(w.app->cmb_enc, ENC_PRESETS(), c.encoding_key);
        const qsizetype from = w.log.size();
        w.load(c.path);
        const QStringList seen = w.log_since(from);
        ASSERT_FALSE(seen.isEmpty());
        // The missing .dbf and .prj are found before reading starts, so those cases log no loading
        // line: two lines instead of three.
        const bool reads = c.status == "지적도 로드 실패" || c.status == "속성 컬럼 없음";
        // The box, then the status once the box is closed.
        ASSERT_EQ(seen.size(), reads ? 3 : 2) << seen.join("\n").toStdString();
        if (reads) {
            EXPECT_EQ(seen[0], status_line(LOADING));
        }
        // Counted from the end, the box is second to last with or without a loading line.
        EXPECT_TRUE(seen[seen.size() - 2].startsWith(c.box_prefix)) << seen.join("\n").toStdString();
        EXPECT_EQ(seen.back(), status_line(c.status));
        EXPECT_EQ(left(), (QStringList{"1", "2"}));
        EXPECT_EQ(w.app->cmb_name->count(), 2);
    }
    // The load that ended at the attribute check kept its layer.
    EXPECT_TRUE(w.app->_gdf->attribute_columns().isEmpty());
}

TEST_F(MapWindow, NameColumnPickRebuildsAndAFailedRebuildChangesNothingVisible)
{
    w.load(write_map("map", {"1", "2", "3"}));
    test::select_rows(w.app->lst_left, {0, 1});
    press("btn_add");
    ASSERT_EQ(right(), (QStringList{"1", "2"}));

    // Picking a column, also the one shown, rebuilds, empties the selection and searches.
    const qsizetype from = w.log.size();
    test::pick_entry(w.app->cmb_name, 0);
    EXPECT_EQ(w.app->name_field_var.get(), "PNU");
    EXPECT_EQ(left(), (QStringList{"41000", "41001", "41002"}));
    EXPECT_EQ(right(), QStringList());
    EXPECT_EQ(w.log_since(from), QStringList{status_line("검색어 없음: 3건 표시(최대 500)")});
    // Leaves one selected row, so that the failed rebuild below has a selection it could wrongly
    // empty.
    test::select_rows(w.app->lst_left, {2});
    press("btn_add");

    // A map without attribute columns leaves the old columns on offer; picking one fails.
    w.load(write_map("nofields", {"9"}, [](auto& s) {
        s.fields.clear();
        for (auto& row : s.rows)
            row.values.clear();
    }));
    // Taken after the load, whose own lines are thereby left out; the failed pick must add neither
    // box nor status, its message going to the error stream.
    const QStringList before = w.log;
    test::CerrCapture cerr;
    test::pick_entry(w.app->cmb_name, 1);
    EXPECT_TRUE(cerr.text().contains(QStringLiteral("Name 컬럼이 유효하지 않습니다."))) << cerr.text().toStdString();
    EXPECT_EQ(w.log, before);
    EXPECT_EQ(left(), (QStringList{"41000", "41001", "41002"}));
    EXPECT_EQ(right(), QStringList{"41002"});
    // Still the three parcels of the first map, not the single one of the map just loaded.
    EXPECT_EQ(w.app->_items.size(), 3u);
}

TEST_F(MapWindow, ListCommandsWorkOnPositionsAndReport)
{
    w.app->search_var.set("12");
    w.load(write_map("map", {"12", "112", "100", "120-3", "100", "7"}));
    // The search text survives the load: the found list shows its matches.
    EXPECT_EQ(left(), (QStringList{"12", "112", "120-3"}));

    // Rows are not map positions: the matches sit at positions 0, 1 and 3, so rows 0 and 2 add
    // positions 0 and 3.
    test::select_rows(w.app->lst_left, {0, 2});
    press("btn_add");
    EXPECT_EQ(right(), (QStringList{"12", "120-3"}));
    EXPECT_EQ(w.log.back(), status_line("선택된 지번에 2건 추가"));

    // Double click: the clicked row alone.
    test::double_click_row(w.app->lst_left, 1);
    // The new row goes to the end although its position, 1, lies before 3: the selection keeps the
    // order of adding.
    EXPECT_EQ(right(), (QStringList{"12", "120-3", "112"}));
    EXPECT_EQ(w.log.back(), status_line("선택된 지번에 1건 추가"));

    // Adding only what is selected already: the list is refilled, nothing is said.
    const qsizetype from = w.log.size();
    test::select_rows(w.app->lst_left, {1});
    // A mark on the right list that refilling wipes out, which is how the refill can be seen.
    test::select_rows(w.app->lst_right, {0});
    press("btn_add");
    EXPECT_EQ(w.log.size(), from);
    EXPECT_TRUE(w.app->lst_right->selected_rows().empty());

    // Two parcels with one lot number are two rows.
    w.app->search_var.set("100");
    test::press_key(w.app->ent_search, Qt::Key_Return);
    EXPECT_EQ(left(), (QStringList{"100", "100"}));
    EXPECT_EQ(w.log.back(), status_line("검색 결과: 2건"));
    test::select_rows(w.app->lst_left, {0, 1});
    press("btn_add");
    EXPECT_EQ(right(), (QStringList{"12", "120-3", "112", "100", "100"}));
    // Equal lot numbers stay apart by position: the two "100" are 2 and 4.
    EXPECT_EQ(w.app->_right_idx, (Positions{0, 3, 1, 2, 4}));

    test::select_rows(w.app->lst_right, {0, 2});
    press("btn_remove");
    // Rows 0 and 2 held positions 0 and 1; the rest keep their order.
    EXPECT_EQ(w.app->_right_idx, (Positions{3, 2, 4}));
    EXPECT_EQ(w.log.back(), status_line("선택된 지번에서 제거"));

    // Nothing selected: nothing happens.
    const qsizetype quiet = w.log.size();
    press("btn_remove");
    w.app->lst_left->clearSelection();
    press("btn_add");
    EXPECT_EQ(w.log.size(), quiet);

    press("btn_clear");
    press("btn_clear");
    EXPECT_EQ(right(), QStringList());
    // Clearing reports even when the list is already empty, hence two equal lines. Counting from
    // the earlier mark shows again that the idle presses said nothing.
    EXPECT_EQ(w.log.mid(quiet), QStringList(2, status_line("선택된 지번 비움")));
}

TEST_F(MapWindow, SaveShowsItsBoxThenItsStatus)
{
    press("btn_save");
    EXPECT_EQ(w.log, QStringList{box_line(BoxKind::Warning, "저장 불가", "지적도를 먼저 로드하세요.")});

    w.load(write_map("map", {"12", "7"}));
    w.log.clear();
    press("btn_save");
    EXPECT_EQ(w.log, QStringList{box_line(BoxKind::Warning, "저장 불가", "오른쪽(선택된 지번)에 1개 이상 추가하세요.")});

    test::select_rows(w.app->lst_left, {0, 1});
    press("btn_add");
    w.log.clear();
    press("btn_save");
    ASSERT_EQ(w.log.size(), 2);
    EXPECT_EQ(w.log[0], box_line(BoxKind::Information, "저장 완료",
                                 "GPX 저장 완료\n\n- 외곽선(L): 2개\n- 꼭지점(P): 2개\n\n저장 위치:\n" + dir.path()));
    EXPECT_EQ(w.log[1], status_line("GPX 저장 완료: L 2 / P 2"));
    // Unmerged, each parcel gets its own pair of files named after its lot number.
    for (const char* name : {"12L.gpx", "12P.gpx", "7L.gpx", "7P.gpx"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name;

    // Merged, with the options as the widgets hold them.
    test::click(w.app->chk_merge);
    w.log.clear();
    press("btn_save");
    ASSERT_EQ(w.log.size(), 2);
    EXPECT_TRUE(w.log[0].startsWith("box|info|저장 완료|GPX 저장 완료: 2개"));
    // Merged, both parcels share one pair, and its name begins with the first selected lot number,
    // "12".
    EXPECT_EQ(w.log[1], status_line("GPX 저장 완료: 12외L.gpx / 12외P.gpx"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("12외P.gpx")));
}

}  // namespace
}  // namespace navrik
