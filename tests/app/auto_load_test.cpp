// Writes of the path value schedule loads; the file dialog and the drop-downs start them.

#include "window_harness.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

using test::Window;

const QString NO_PATH = QStringLiteral("SHP 경로가 존재하지 않습니다.");
const QString NO_SIDECARS_STATUS = QStringLiteral("DBF/SHX 누락");

QString no_sidecars_box(const QString& missing = QStringLiteral(".dbf, .shx"))
{
    return test::box_line(BoxKind::Warning, "필수 파일 누락",
                          "SHP와 같은 이름/폴더에 DBF/SHX가 있어야 Name 컬럼을 읽을 수 있습니다.\n\n누락: " + missing);
}

// A lone .shp file: a load of it ends at the sidecar check, box first.
QString lone_shp(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
}

class AutoLoad : public testing::Test {
protected:
    Window w;
    QTemporaryDir dir;
    const QString missing = QDir(QDir::tempPath()).filePath("navrik-none/a");
};

TEST_F(AutoLoad, TypingSchedulesOnlyOnceThePathEndsInShp)
{
    QLineEdit* entry = w.app->ent_shp;
    test::type_text(entry, missing + ".sh");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList());
    EXPECT_EQ(w.app->shp_path_var.get(), missing + ".sh");

    test::type_text(entry, "p");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList{test::status_line(NO_PATH)});

    // A space behind it: still .shp once trimmed, so one more load.
    test::type_text(entry, " ");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList(2, test::status_line(NO_PATH)));

    // Deleting the space is a write too.
    test::press_key(entry, Qt::Key_Backspace);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log.size(), 3);
    // Deleting the "p" is a write that does not qualify.
    test::press_key(entry, Qt::Key_Backspace);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log.size(), 3);
}

TEST_F(AutoLoad, AnyLetterCaseAndSurroundingWhitespaceQualify)
{
    const std::vector<std::pair<QString, bool>> writes{
        {missing + ".SHP", true},       {missing + ".ShP", true},
        {"\t" + missing + ".shp\u3000", true}, {missing + ".shp.bak", false},
        {missing + ".sh p", false},     {missing + "shp", false},
        {QStringLiteral(".shp"), true}, {QString(), false},
    };
    for (const auto& [text, qualifies] : writes) {
        SCOPED_TRACE(text.toStdString());
        w.log.clear();
        w.app->shp_path_var.set(text);
        test::run_scheduled_loads();
        EXPECT_EQ(w.log, qualifies ? QStringList{test::status_line(NO_PATH)} : QStringList());
    }
}

TEST_F(AutoLoad, EachWriteRunsItsOwnLoadWithThePathOfItsRun)
{
    const QString lone = lone_shp(dir, "b.shp");
    // Two qualifying writes in a row: two loads, both after the second write, so
    // both read its path (a lone .shp: box, then status).
    w.app->shp_path_var.set(missing + ".shp");
    w.app->shp_path_var.set(lone);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, (QStringList{no_sidecars_box(), test::status_line(NO_SIDECARS_STATUS),
                                  no_sidecars_box(), test::status_line(NO_SIDECARS_STATUS)}));
}

TEST_F(AutoLoad, PasteIsAWrite)
{
    QGuiApplication::clipboard()->setText(missing + ".shp");
    if (QGuiApplication::clipboard()->text() != missing + ".shp")
        GTEST_SKIP() << "no clipboard on this platform";
    w.app->ent_shp->paste();
    EXPECT_EQ(w.app->shp_path_var.get(), missing + ".shp");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList{test::status_line(NO_PATH)});
}

TEST_F(AutoLoad, FileDialogWritesThePathAndCancelChangesNothing)
{
    const QString lone = lone_shp(dir, "c.shp");
    const QString dialog =
        QStringLiteral("open_file|지적도 SHP 선택|Shapefile (*.shp);All files (*.*);Shapefile ZIP (*.zip)");
    w.app->shp_path_var.set("typed.txt");
    QPushButton* browse = w.app->findChild<QPushButton*>("btn_browse");

    w.dialogs.file_answers = {std::nullopt};
    test::click(browse);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList{dialog});
    EXPECT_EQ(w.dialogs.last_parent, w.app.get());
    EXPECT_EQ(w.app->shp_path_var.get(), "typed.txt");
    EXPECT_EQ(w.app->ent_shp->text(), "typed.txt");

    // Choosing the same file twice loads it twice.
    w.dialogs.file_answers = {lone, lone};
    test::click(browse);
    EXPECT_EQ(w.app->ent_shp->text(), lone);
    test::run_scheduled_loads();
    test::click(browse);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, (QStringList{dialog, dialog, no_sidecars_box(), test::status_line(NO_SIDECARS_STATUS),
                                  dialog, no_sidecars_box(), test::status_line(NO_SIDECARS_STATUS)}));
}

TEST_F(AutoLoad, PickingAnEncodingOrCoordinateSystemLoadsAtOnce)
{
    // Empty path: the load returns at once and says nothing.
    test::pick_entry(w.app->cmb_enc, 1);
    EXPECT_EQ(w.app->cmb_enc->currentText(), "CP949");
    EXPECT_EQ(w.log, QStringList());

    w.app->shp_path_var.set(missing + ".txt");  // no .shp: nothing scheduled
    // Picking the entry already shown runs the load again, in both drop-downs.
    test::pick_entry(w.app->cmb_enc, 1);
    test::pick_entry(w.app->cmb_epsg, 0);
    test::pick_entry(w.app->cmb_epsg, 2);
    EXPECT_EQ(w.log, QStringList(3, test::status_line(NO_PATH)));
    EXPECT_EQ(App::_get_key_from_combobox(w.app->cmb_epsg, EPSG_PRESETS()), "5186");

    // The program's own changes raise nothing.
    App::_set_combobox_by_key(w.app->cmb_enc, ENC_PRESETS(), "utf-8");
    App::_set_combobox_by_key(w.app->cmb_epsg, EPSG_PRESETS(), "4326");
    EXPECT_EQ(w.log.size(), 3);
}

}  // namespace
}  // namespace navrik
