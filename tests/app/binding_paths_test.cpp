// A widget and its value are one thing: every way of changing an entry, a check box
// or a drop-down reaches the value and its commands, through keys, mouse, paste, drop,
// undo, the input method, and Qt's accessibility interfaces of the real widgets (the
// way screen readers, voice input and desktop automation drive them).

#include "window_harness.h"

#include "support/gpx_check.h"
#include "support/shapefile_fixture.h"

#include "app/parcel_list_view.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace navrik {
namespace {

using test::status_line;
using test::Window;

// A relative path that does not exist: its load ends at once with this status.
const QString NOWHERE = QStringLiteral("navrik-nowhere/a");
const QString NO_PATH = QStringLiteral("SHP 경로가 존재하지 않습니다.");

QAccessibleInterface* accessible(QObject* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(face, nullptr);
    return face;
}

QAccessibleEditableTextInterface* editable(QLineEdit* entry)
{
    QAccessibleEditableTextInterface* face = accessible(entry)->editableTextInterface();
    EXPECT_NE(face, nullptr);
    return face;
}

void do_action(QAccessibleInterface* face, const QString& action)
{
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(action)) << actions->actionNames().join(',').toStdString();
    actions->doAction(action);
}

// The accessible row of a drop-down's entry, as a tool finds it: by its text, among
// the rows of the drop-down's list.
QAccessibleInterface* entry_row(QComboBox* combo, int index)
{
    QAccessibleInterface* list = accessible(combo)->child(0);
    EXPECT_NE(list, nullptr);
    if (!list)
        return nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row && row->text(QAccessible::Name) == combo->itemText(index))
            return row;
    }
    ADD_FAILURE() << "no accessible row for " << combo->itemText(index).toStdString();
    return nullptr;
}

qsizetype count_of(const QStringList& log, const QString& line)
{
    return log.count(line);
}

void drop_text(QLineEdit* entry, const QString& text)
{
    // Dropped behind the last character, where the user lets go of it.
    QPoint at;
    for (int x = entry->width() - 1; x >= 0; --x) {
        if (entry->cursorPositionAt(QPoint(x, entry->height() / 2)) == entry->text().size()) {
            at = QPoint(x, entry->height() / 2);
            break;
        }
    }
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(entry, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(entry, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(entry, &drop);
}

void commit_input_method(QLineEdit* entry, const QString& text)
{
    QInputMethodEvent preedit(text, {});
    QApplication::sendEvent(entry, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(entry, &commit);
}

class BindingPaths : public testing::Test {
protected:
    QStringList left() const { return w.rows(w.app->lst_left); }
    void press(const char* button) { test::click(w.app->findChild<QPushButton*>(button)); }

    Window w;
};

TEST_F(BindingPaths, EveryWayOfChangingAnEntryWritesItsValue)
{
    QGuiApplication::clipboard()->setText("p");
    const bool clipboard = QGuiApplication::clipboard()->text() == "p";

    struct Way {
        const char* name;
        QString before;  // behind NOWHERE, written by the program
        std::function<void(QLineEdit*)> act;
        QString after;   // behind NOWHERE
        int qualifying_writes;
    };
    const std::vector<Way> ways{
        {"typing", ".sh", [](QLineEdit* e) { test::type_text(e, "p"); }, ".shp", 1},
        {"deleting", ".shpq", [](QLineEdit* e) { test::press_key(e, Qt::Key_Backspace); }, ".shp", 1},
        {"paste", ".sh", [](QLineEdit* e) { test::press_key(e, Qt::Key_V, Qt::ControlModifier); }, ".shp", 1},
        {"drag and drop", ".sh", [](QLineEdit* e) { drop_text(e, "p"); }, ".shp", 1},
        {"input method", ".sh", [](QLineEdit* e) { commit_input_method(e, "p"); }, ".shp", 1},
        {"undo",
         ".shpq",
         [](QLineEdit* e) {
             test::press_key(e, Qt::Key_Backspace);
             test::press_key(e, Qt::Key_Z, Qt::ControlModifier);
         },
         ".shpq", 1},
        {"redo",
         ".shpq",
         [](QLineEdit* e) {
             test::press_key(e, Qt::Key_Backspace);
             test::press_key(e, Qt::Key_Z, Qt::ControlModifier);
             test::press_key(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         },
         ".shp", 2},
        {"accessible insert", ".sh", [](QLineEdit* e) { editable(e)->insertText(e->text().size(), "p"); }, ".shp",
         1},
        {"accessible delete", ".shpq",
         [](QLineEdit* e) { editable(e)->deleteText(e->text().size() - 1, e->text().size()); }, ".shp", 1},
        {"accessible replace", ".txt",
         [](QLineEdit* e) { editable(e)->replaceText(0, e->text().size(), NOWHERE + ".shp"); }, ".shp", 1},
        {"accessible value", ".txt",
         [](QLineEdit* e) { accessible(e)->setText(QAccessible::Value, NOWHERE + ".shp"); }, ".shp", 1},
    };
    const std::vector<std::pair<QLineEdit*, TextVar*>> entries{
        {w.app->ent_shp, &w.app->shp_path_var},
        {w.app->ent_search, &w.app->search_var},
        {w.app->ent_angle, &w.app->corner_angle_var},
    };
    for (const auto& [entry, var] : entries) {
        for (const Way& way : ways) {
            SCOPED_TRACE(entry->objectName().toStdString() + ", " + way.name);
            if (std::string(way.name) == "paste" && !clipboard)
                continue;  // no clipboard on this platform
            var->set(NOWHERE + way.before);
            ASSERT_EQ(entry->text(), NOWHERE + way.before);
            test::run_scheduled_loads();
            w.log.clear();

            way.act(entry);
            EXPECT_EQ(entry->text(), NOWHERE + way.after);
            EXPECT_EQ(var->get(), entry->text());
            test::run_scheduled_loads();
            // Only the path entry loads: once per write that leaves a .shp path.
            const int loads = entry == w.app->ent_shp ? way.qualifying_writes : 0;
            EXPECT_EQ(w.log, QStringList(loads, status_line(NO_PATH)));
        }
    }
}

TEST_F(BindingPaths, ProgramWritesShowInTheWidgetsAndNotifyOnce)
{
    const std::vector<std::pair<QLineEdit*, TextVar*>> entries{
        {w.app->ent_shp, &w.app->shp_path_var},
        {w.app->ent_search, &w.app->search_var},
        {w.app->ent_angle, &w.app->corner_angle_var},
    };
    for (const auto& [entry, var] : entries) {
        SCOPED_TRACE(entry->objectName().toStdString());
        int notified = 0;
        var->observe([&notified](const QString&) { ++notified; });
        var->set("first");
        EXPECT_EQ(entry->text(), "first");
        var->set("first");  // the same text again is a write too
        EXPECT_EQ(notified, 2);
        editable(entry)->insertText(0, "x");
        EXPECT_EQ(notified, 3);
        var->set(QString());
        EXPECT_EQ(notified, 4);
    }
    for (auto [box, var] : {std::pair{w.app->chk_merge, &w.app->merge_one_var},
                            std::pair{w.app->chk_corners, &w.app->corners_only_var}}) {
        SCOPED_TRACE(box->objectName().toStdString());
        int notified = 0;
        var->observe([&notified](bool) { ++notified; });
        const bool flipped = !var->get();
        var->set(flipped);
        EXPECT_EQ(box->isChecked(), flipped);
        EXPECT_EQ(notified, 1);
    }
    EXPECT_EQ(w.log, QStringList());

    // The path: a program write of a .shp path schedules one load, not a second one
    // for its echo through the entry.
    w.app->shp_path_var.set(NOWHERE + ".shp");
    test::run_scheduled_loads();
    EXPECT_EQ(w.log, QStringList{status_line(NO_PATH)});

    // The file dialog writing the path that an accessibility write just put there
    // still loads it.
    QTemporaryDir dir;
    const QString lone = dir.filePath("lone.shp");
    QFile(lone).open(QIODevice::WriteOnly);
    editable(w.app->ent_shp)->replaceText(0, w.app->ent_shp->text().size(), lone);
    test::run_scheduled_loads();
    w.dialogs.file_answers = {lone};
    press("btn_browse");
    test::run_scheduled_loads();
    EXPECT_EQ(count_of(w.log, status_line("DBF/SHX 누락")), 2) << w.log.join('\n').toStdString();
}

TEST_F(BindingPaths, EveryWayOfTogglingACheckBoxWritesItsValue)
{
    const std::vector<std::pair<const char*, std::function<void(QCheckBox*)>>> ways{
        {"mouse", [](QCheckBox* box) { test::click(box); }},
        {"space key", [](QCheckBox* box) { test::press_key(box, Qt::Key_Space); }},
        {"accessible toggle",
         [](QCheckBox* box) { do_action(accessible(box), QAccessibleActionInterface::toggleAction()); }},
    };
    for (auto [box, var] : {std::pair{w.app->chk_merge, &w.app->merge_one_var},
                            std::pair{w.app->chk_corners, &w.app->corners_only_var}}) {
        int notified = 0;
        var->observe([&notified](bool) { ++notified; });
        for (const auto& [name, toggle] : ways) {
            SCOPED_TRACE(box->objectName().toStdString() + ", " + name);
            const bool before = var->get();
            notified = 0;
            toggle(box);
            EXPECT_EQ(box->isChecked(), !before);
            EXPECT_EQ(var->get(), !before);
            EXPECT_EQ(notified, 1);
        }
    }
}

TEST_F(BindingPaths, AnAccessiblePickInADropDownIsAPick)
{
    // A path that does not exist: each load that runs says so once.
    w.app->shp_path_var.set(NOWHERE + ".txt");
    QComboBox* enc = w.app->cmb_enc;
    QComboBox* epsg = w.app->cmb_epsg;
    const auto loads = [&] { return count_of(w.log, status_line(NO_PATH)); };
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    struct Route {
        const char* name;
        std::function<void(QComboBox*, int)> pick;
        std::vector<int> entries;
    };
    const auto toggle_row = [](QComboBox* c, int i) {
        do_action(entry_row(c, i), QAccessibleActionInterface::toggleAction());
    };
    // Closed: another entry, then the one now shown; both are picks. In the list the
    // tool opened, the shown entry is the highlighted row, which Qt's toggle leaves
    // alone.
    const std::vector<Route> routes{
        {"row toggle, list closed", toggle_row, {2, 2, 0}},
        {"row toggle in the list the tool opened",
         [&](QComboBox* c, int i) {
             do_action(accessible(c), QAccessibleActionInterface::pressAction());
             ASSERT_TRUE(c->view()->isVisible());
             toggle_row(c, i);
         },
         {2, 0}},
        {"row selection of the list, list closed",
         [](QComboBox* c, int i) { accessible(c)->child(0)->tableInterface()->selectRow(i); }, {2, 2, 0}},
    };
    for (const Route& route : routes) {
        for (QComboBox* combo : {enc, epsg}) {
            for (int index : route.entries) {
                SCOPED_TRACE(std::string(route.name) + ", " + combo->objectName().toStdString() + ", entry " +
                             std::to_string(index));
                const qsizetype before = loads();
                route.pick(combo, index);
                settle();
                EXPECT_EQ(combo->currentIndex(), index);
                EXPECT_FALSE(combo->view()->isVisible());
                EXPECT_EQ(loads(), before + 1);
            }
        }
    }
    EXPECT_EQ(App::_get_key_from_combobox(epsg, EPSG_PRESETS()), "AUTO");

    // Mouse and keys still pick once; opening and closing the list and the program's
    // own changes pick nothing.
    const qsizetype before = loads();
    enc->showPopup();
    QAbstractItemView* list = enc->view();
    const QPoint at = list->visualRect(enc->model()->index(1, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    settle();
    EXPECT_EQ(enc->currentIndex(), 1);
    EXPECT_EQ(loads(), before + 1);
    test::pick_entry(epsg, 3);
    settle();
    EXPECT_EQ(loads(), before + 2);

    epsg->showPopup();
    test::press_key(epsg->view(), Qt::Key_Down);
    test::press_key(epsg->view(), Qt::Key_Escape);
    App::_set_combobox_by_key(enc, ENC_PRESETS(), "utf-8");
    App::_set_combobox_by_key(epsg, EPSG_PRESETS(), "4326");
    enc->showPopup();
    enc->hidePopup();
    settle();
    EXPECT_EQ(loads(), before + 2);
    EXPECT_EQ(enc->currentText(), "UTF-8");
    EXPECT_EQ(App::_get_key_from_combobox(epsg, EPSG_PRESETS()), "4326");
}

// The issue as filed: text and states written through the accessibility interface
// reach the load, the search and the save.
class AccessibleRoad : public BindingPaths {
protected:
    // Lot 7 bends by about 27° at its bottom middle, runs straight through its right
    // middle, and has four right-angled corners.
    QString write_map()
    {
        test::ShapefileSpec set;
        set.fields = {{"JIBUN"}, {"PNU"}};
        set.rows = {
            {{QStringLiteral("12"), QStringLiteral("41001")}, test::square_wkt(200100, 500000, 10)},
            {{QStringLiteral("7"), QStringLiteral("41002")},
             QStringLiteral("POLYGON ((200000 500000, 200010 499997, 200020 500000, 200020 500010, "
                            "200020 500020, 200000 500020, 200000 500000))")},
            {{QStringLiteral("112"), QStringLiteral("41003")}, test::square_wkt(200200, 500000, 10)},
        };
        return test::write_shapefile_set(map_dir.path(), set);
    }

    static std::size_t waypoints(const QString& path) { return test::read_gpx(path).waypoints.size(); }

    QTemporaryDir map_dir;
    QTemporaryDir other_dir;
};

TEST_F(AccessibleRoad, LoadSearchPickAndSaveReadWhatAnAssistiveToolWrote)
{
    const QString shp = write_map();
    QLineEdit* path = w.app->ent_shp;
    editable(path)->replaceText(0, path->text().size(), shp);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log.back(), status_line("로드 완료: 3건 | CRS: EPSG:5186"));
    EXPECT_EQ(left(), (QStringList{"12", "7", "112"}));

    // Search with Enter after the tool wrote the search text.
    editable(w.app->ent_search)->insertText(0, "7");
    test::press_key(w.app->ent_search, Qt::Key_Return);
    EXPECT_EQ(left(), QStringList{"7"});
    test::select_rows(w.app->lst_left, {0});
    press("btn_add");
    ASSERT_EQ(w.rows(w.app->lst_right), QStringList{"7"});

    // A name-column pick through the list's row rebuilds once.
    const qsizetype before_pick = w.log.size();
    do_action(entry_row(w.app->cmb_name, 1), QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->name_field_var.get(), "PNU");
    EXPECT_EQ(w.log.mid(before_pick), QStringList{status_line("검색 결과: 0건")});
    EXPECT_TRUE(w.rows(w.app->lst_right).isEmpty());
    do_action(entry_row(w.app->cmb_name, 0), QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->name_field_var.get(), "JIBUN");
    test::select_rows(w.app->lst_left, {0});
    press("btn_add");

    // Options and a new path, all through the accessibility interface; the path does
    // not exist, so the map stays loaded and the save goes to the folder now shown.
    do_action(accessible(w.app->chk_merge), QAccessibleActionInterface::toggleAction());
    accessible(w.app->ent_angle)->setText(QAccessible::Value, "45");
    const QString elsewhere = QDir(other_dir.path()).filePath("none.shp");
    editable(path)->replaceText(0, path->text().size(), elsewhere);
    test::run_scheduled_loads();
    EXPECT_EQ(w.log.back(), status_line(NO_PATH));

    press("btn_save");
    EXPECT_EQ(w.log.back(), status_line("GPX 저장 완료: 7외L.gpx / 7외P.gpx"));
    const QString vertices = QDir(other_dir.path()).filePath("7외P.gpx");
    ASSERT_TRUE(QFileInfo::exists(vertices));
    // 45°: the four right angles only (12° would keep the bend as well).
    EXPECT_EQ(waypoints(vertices), 4u);
    EXPECT_TRUE(QDir(map_dir.path()).entryList({"*.gpx"}).isEmpty());

    // Every vertex once the tool turns the corner option off.
    do_action(accessible(w.app->chk_corners), QAccessibleActionInterface::toggleAction());
    press("btn_save");
    EXPECT_EQ(waypoints(vertices), 6u);
    accessible(w.app->ent_angle)->setText(QAccessible::Value, "12");
    do_action(accessible(w.app->chk_corners), QAccessibleActionInterface::toggleAction());
    press("btn_save");
    EXPECT_EQ(waypoints(vertices), 5u);
    test::expect_folder_gpx_valid(other_dir.path());
}

}  // namespace
}  // namespace navrik
