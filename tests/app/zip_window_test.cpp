// Opening a map from the ZIP archive the national portal hands out: scheduling,
// the "SHP 선택" list, the boxes and statuses of failed loads, and the save folder.

#include "window_harness.h"

#include "support/shapefile_fixture.h"
#include "support/zip_fixture.h"

#include "app/parcel_list_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace navrik {
namespace {

using test::box_line;
using test::status_line;
using test::Window;
using test::ZipEntry;
using test::ZipNames;

const QString LOADING = QStringLiteral("지적도 로드 중...");
const QString LOAD_FAILED = QStringLiteral("지적도 로드 실패");

class ZipWindow : public testing::Test {
protected:
    // The entries of a CP949 set in EPSG:5186 with a JIBUN column, as an archiver
    // stores them under `folder`, names in `names`.
    static std::vector<ZipEntry> set_entries(const QString& base, const QStringList& lots,
                                             const QString& folder = {},
                                             TextEncoding names = TextEncoding::Utf8,
                                             const std::function<void(test::ShapefileSpec&)>& adjust = {})
    {
        QTemporaryDir staging;
        test::ShapefileSpec set;
        set.base_name = base;
        set.text_encoding = TextEncoding::Cp949;
        set.fields = {{"JIBUN"}};
        for (int i = 0; i < lots.size(); ++i)
            set.rows.push_back({{lots[i]}, test::square_wkt(200000 + 20 * i, 550000, 10)});
        if (adjust)
            adjust(set);
        return test::shapefile_set_entries(test::write_shapefile_set(staging.path(), set), folder, names);
    }

    QString archive(const QString& name, std::vector<ZipEntry> entries, ZipNames flag = ZipNames::Utf8Flag)
    {
        const QString path = dir.filePath(name);
        test::write_zip(path, entries, flag);
        return path;
    }

    // A plain .shp map loaded first, whose parcels a failed load must leave alone.
    void load_previous_map()
    {
        test::ShapefileSpec set;
        set.base_name = "previous";
        set.fields = {{"JIBUN"}};
        set.rows = {{{QStringLiteral("1")}, test::square_wkt(200000, 550000, 10)},
                    {{QStringLiteral("2")}, test::square_wkt(200020, 550000, 10)}};
        w.load(test::write_shapefile_set(dir.path(), set));
        ASSERT_EQ(left(), (QStringList{"1", "2"}));
    }

    QStringList left() const { return w.rows(w.app->lst_left); }
    void press(const char* button) { test::click(w.app->findChild<QPushButton*>(button)); }

    QTemporaryDir dir;
    Window w;
};

TEST_F(ZipWindow, AZipPathSchedulesItsLoadLikeAShp)
{
    const QString missing = QDir(QDir::tempPath()).filePath("navrik-none/LSMD_CONT_LDREG_41135_202606");
    test::type_text(w.app->ent_shp, missing + ".zi");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList());
    test::type_text(w.app->ent_shp, "P");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList{status_line("SHP 경로가 존재하지 않습니다.")});

    for (const auto& [text, qualifies] : std::vector<std::pair<QString, bool>>{
             {missing + ".ZIP", true}, {"\u3000" + missing + ".zip\t", true},
             {missing + ".zip.part", false}, {missing + "zip", false}}) {
        SCOPED_TRACE(text.toStdString());
        w.log.clear();
        w.app->shp_path_var.set(text);
        test::run_scheduled_loads();
        EXPECT_EQ(w.log, qualifies ? QStringList{status_line("SHP 경로가 존재하지 않습니다.")} : QStringList());
    }
}

// The file dialog's third filter gives the archive; its one set, folders deep,
// loads with the usual statuses, and the save writes beside the archive.
TEST_F(ZipWindow, TheArchiveFromTheFileDialogLoadsAndSavesBesideIt)
{
    const QString zip = archive("LSMD_CONT_LDREG_41135_202606.zip",
                                set_entries("LSMD_CONT_LDREG_41135", {"12-3", "산7임"}, "LSMD/41135/"));
    w.dialogs.file_answers = {zip};
    press("btn_browse");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, (QStringList{
                         "open_file|지적도 SHP 선택|Shapefile (*.shp);All files (*.*);Shapefile ZIP (*.zip)",
                         status_line(LOADING), status_line("검색어 없음: 2건 표시(최대 500)"),
                         status_line("로드 완료: 2건 | CRS: EPSG:5186")}));
    EXPECT_EQ(left(), (QStringList{"12-3", "산7임"}));
    EXPECT_EQ(w.app->cmb_name->currentText(), "JIBUN");

    test::select_rows(w.app->lst_left, {0, 1});
    press("btn_add");
    w.log.clear();
    press("btn_save");
    ASSERT_EQ(w.log.size(), 2);
    EXPECT_EQ(w.log[0], box_line(BoxKind::Information, "저장 완료",
                                 "GPX 저장 완료\n\n- 외곽선(L): 2개\n- 꼭지점(P): 2개\n\n저장 위치:\n" + dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.gpx"}, QDir::Files, QDir::Name),
              (QStringList{"12-3L.gpx", "12-3P.gpx", "산7임L.gpx", "산7임P.gpx"}));
}

// Two sets, named in CP949 without the UTF-8 flag as Korean Windows archivers
// write them: the list shows the names, cancel changes nothing, and the pick holds
// for reloads of the same archive until the path is written again.
TEST_F(ZipWindow, SeveralSetsAskOnceUntilThePathIsWrittenAgain)
{
    load_previous_map();
    std::vector<ZipEntry> entries = set_entries("동부", {"10", "11", "12"}, "경기/", TextEncoding::Cp949);
    for (ZipEntry& e : set_entries("서부", {"20"}, "경기/", TextEncoding::Cp949))
        entries.push_back(std::move(e));
    const QString zip = archive("two.zip", entries, ZipNames::NoFlag);
    const QString asked = "choose_item|SHP 선택|경기/동부.shp;경기/서부.shp";

    // Cancel: no box, no status, the previous parcels stay.
    w.log.clear();
    w.load(zip);
    EXPECT_EQ(w.log, QStringList{asked});
    EXPECT_EQ(w.dialogs.last_parent, w.app.get());
    EXPECT_EQ(left(), (QStringList{"1", "2"}));
    EXPECT_EQ(w.app->status_var.get(), "로드 완료: 2건 | CRS: EPSG:5186");

    w.dialogs.item_answers = {1};
    w.log.clear();
    w.load(zip);
    EXPECT_EQ(w.log.front(), asked);
    EXPECT_EQ(w.log.back(), status_line("로드 완료: 1건 | CRS: EPSG:5186"));
    EXPECT_EQ(left(), QStringList{"20"});

    // Another encoding or coordinate system reloads the set picked, without asking.
    // (The West Belt keeps this Central Belt map inside Korea, so no warning follows.)
    w.log.clear();
    test::pick_entry(w.app->cmb_enc, 1);
    test::pick_entry(w.app->cmb_epsg, w.app->cmb_epsg->findText("5185 (Korea 2000 / West Belt 2010)"));
    EXPECT_FALSE(w.log.join('\n').contains("choose_item")) << w.log.join('\n').toStdString();
    EXPECT_EQ(w.log.back(), status_line("로드 완료: 1건 | CRS: EPSG:5185"));
    EXPECT_EQ(left(), QStringList{"20"});

    // Writing the path, even the same one, asks again.
    w.dialogs.item_answers = {0};
    w.log.clear();
    w.load(zip);
    EXPECT_EQ(w.log.front(), asked);
    EXPECT_EQ(left(), (QStringList{"10", "11", "12"}));
}

TEST_F(ZipWindow, FailedArchiveLoadsShowBoxThenStatusAndKeepThePreviousParcels)
{
    load_previous_map();
    const std::vector<ZipEntry> whole = set_entries("map", {"9"}, "set/");
    const auto without = [&whole](const char* ext) {
        std::vector<ZipEntry> out;
        for (const ZipEntry& e : whole)
            if (!e.name.endsWith(ext))
                out.push_back(e);
        return out;
    };
    const QByteArray bytes = test::zip_bytes(whole, ZipNames::Utf8Flag);
    const QString cut = dir.filePath("cut.zip");
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.left(bytes.size() * 2 / 3));
    }
    const QString no_prj = archive("noprj.zip", without(".prj"));
    const struct {
        const char* what;
        QString path;
        QString box;
        QString status;
    } cases[] = {
        {"no .shp inside", archive("docs.zip", {{"readme.txt", "x"}}),
         box_line(BoxKind::Error, LOAD_FAILED, "ZIP 파일 안에 SHP 파일이 없습니다."), LOAD_FAILED},
        {"cut off", cut, box_line(BoxKind::Error, LOAD_FAILED, "ZIP 파일을 읽을 수 없습니다: " + cut), LOAD_FAILED},
        {"no .dbf inside", archive("nodbf.zip", without(".dbf")),
         box_line(BoxKind::Warning, "필수 파일 누락",
                  "SHP와 같은 이름/폴더에 DBF/SHX가 있어야 Name 컬럼을 읽을 수 있습니다.\n\n누락: .dbf"),
         "DBF/SHX 누락"},
        {"no .prj inside, AUTO", no_prj,
         box_line(BoxKind::Warning, "PRJ 파일 없음",
                  "이 SHP는 .prj(좌표계) 파일이 없습니다.\n\n정확한 변환을 위해 '입력좌표계'를 반드시 선택한 뒤 "
                  "다시 로드하세요.\n(예: EPSG:5186 / 5179 등)"),
         "PRJ 없음: 입력좌표계를 선택하세요."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.log.clear();
        w.load(c.path);
        EXPECT_EQ(w.log, (QStringList{c.box, status_line(c.status)}));
        EXPECT_EQ(left(), (QStringList{"1", "2"}));
    }

    // With a coordinate system chosen, the set without .prj loads.
    w.log.clear();
    test::pick_entry(w.app->cmb_epsg, 2);
    EXPECT_EQ(w.log.back(), status_line("로드 완료: 1건 | CRS: EPSG:5186"));
    EXPECT_EQ(left(), QStringList{"9"});
}

// The real list dialog, driven by keys from inside its own modal loop.
TEST(QtDialogsTest, ChooseItemListsPlainTextAndReportsThePickOrCancel)
{
    QtDialogs dialogs;
    const QStringList items{"a/<b>동부</b>.shp", "b/서부.shp", "c/남부.shp"};
    for (const auto& [keys, expected] : std::vector<std::pair<std::vector<int>, std::optional<int>>>{
             {{Qt::Key_Down, Qt::Key_Return}, 1}, {{Qt::Key_Return}, 0}, {{Qt::Key_Down, Qt::Key_Escape}, std::nullopt}}) {
        bool seen = false;
        QTimer::singleShot(0, [&, keys = keys] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), "SHP 선택");
            auto* list = dialog->findChild<QListWidget*>("lst_choice");
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(0)->text(), items[0]);
            EXPECT_EQ(list->accessibleName(), "SHP 선택");
            for (int key : keys)
                test::press_key(list, key);
        });
        EXPECT_EQ(dialogs.choose_item(nullptr, "SHP 선택", items), expected);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace navrik
