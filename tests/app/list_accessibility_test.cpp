// The found and selected lists as an assistive tool reads them through the
// accessibility interface: after every kind of refill its row count and every row's
// text are the list's, a tool that counted the rows before the refill meets no row
// that is gone, and Qt prints nothing.

#include "window_harness.h"

#include "app/lot_list_dialog.h"
#include "app/parcel_list_view.h"
#include "support/shapefile_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace navrik {
namespace {

// Qt's messages while alive, but the offscreen platform's notes on what it cannot do.
class QtMessages {
public:
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::record); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;
    static QStringList& seen()
    {
        static QStringList messages;
        return messages;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            seen() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

class ListAccessibility : public testing::Test {
protected:
    void SetUp() override { QtMessages::seen().clear(); }

    // A UTF-8 set in EPSG:5186 with two name columns, one square per row.
    QString write_map(const QString& base, int count)
    {
        test::ShapefileSpec set;
        set.base_name = base;
        set.fields = {{"JIBUN"}, {"ALT"}};
        for (int i = 0; i < count; ++i)
            set.rows.push_back({{QString::number(i + 1), QStringLiteral("산 %1").arg(i + 1)},
                                test::square_wkt(200000 + 20 * i, 500000, 10)});
        return test::write_shapefile_set(dir.path(), set);
    }

    // How many rows a tool counts in each list now.
    std::pair<int, int> counted() const
    {
        return {QAccessible::queryAccessibleInterface(w.app->lst_left)->childCount(),
                QAccessible::queryAccessibleInterface(w.app->lst_right)->childCount()};
    }

    // The list read through its accessible face, by a tool that counted `counted_before`
    // rows before the refill and asks for each of them, then for the rest.
    void expect_face_is_the_list(ParcelListView* list, int counted_before)
    {
        SCOPED_TRACE(list->objectName().toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(face, nullptr);
        QAccessibleTableInterface* table = face->tableInterface();
        ASSERT_NE(table, nullptr);
        const QStringList shown = w.rows(list);
        const int rows = int(shown.size());
        EXPECT_EQ(face->childCount(), rows);
        EXPECT_EQ(table->rowCount(), rows);
        for (int r = 0; r < std::max(rows, counted_before); ++r) {
            SCOPED_TRACE(r);
            QAccessibleInterface* row = face->child(r);
            if (r >= rows) {
                EXPECT_EQ(row, nullptr);  // gone with the refill
                continue;
            }
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->role(), QAccessible::ListItem);
            EXPECT_EQ(row->text(QAccessible::Name), shown[r]);
            EXPECT_EQ(table->cellAt(r, 0), row);
            EXPECT_EQ(face->indexOfChild(row), r);
            EXPECT_EQ(row->parent(), face);
        }
    }

    // Runs a refill between two readings of both lists.
    void refill(const char* what, const std::function<void()>& action)
    {
        SCOPED_TRACE(what);
        const auto [left, right] = counted();
        action();
        expect_face_is_the_list(w.app->lst_left, left);
        expect_face_is_the_list(w.app->lst_right, right);
    }

    void press(const char* button) { test::click(w.app->findChild<QPushButton*>(button)); }

    QTemporaryDir dir;
    test::Window w;
    QtMessages messages;
};

TEST_F(ListAccessibility, EveryRefillReachesTheToolAndNothingIsPrinted)
{
    refill("load", [&] {
        w.app->shp_path_var.set(write_map("many", 40));
        test::run_scheduled_loads();
    });
    ASSERT_EQ(w.rows(w.app->lst_left).size(), 40);
    refill("search", [&] {
        w.app->search_var.set("3");
        test::press_key(w.app->ent_search, Qt::Key_Return);
    });
    refill("search for everything", [&] {
        w.app->search_var.set("");
        test::press_key(w.app->ent_search, Qt::Key_Return);
    });
    refill("add", [&] {
        test::select_rows(w.app->lst_left, {0, 1, 2, 3, 4});
        press("btn_add");
    });
    ASSERT_EQ(w.rows(w.app->lst_right).size(), 5);
    refill("remove", [&] {
        test::select_rows(w.app->lst_right, {1, 3});
        press("btn_remove");
    });
    refill("name column", [&] { test::pick_entry(w.app->cmb_name, w.app->cmb_name->findText("ALT")); });
    ASSERT_EQ(w.rows(w.app->lst_left).front(), QStringLiteral("산 1"));
    refill("add", [&] {
        test::select_rows(w.app->lst_left, {7, 8});
        press("btn_add");
    });
    refill("clear", [&] { press("btn_clear"); });
    refill("lot list", [&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("산 2\n산 5\n"));
        w.app->lst_right->setFocus();
        test::press_key(w.app->lst_right, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_NE(w.app->lot_list_dialog(), nullptr);
        test::click(w.app->lot_list_dialog()->btn_add);
        QCoreApplication::processEvents();
    });
    ASSERT_EQ(w.rows(w.app->lst_right), (QStringList{"산 2", "산 5"}));
    refill("load of a smaller map", [&] {
        w.app->shp_path_var.set(write_map("few", 3));
        test::run_scheduled_loads();
    });
    ASSERT_EQ(w.rows(w.app->lst_left).size(), 3);
    EXPECT_EQ(QtMessages::seen(), QStringList());
}

TEST_F(ListAccessibility, ARowsTextAndSelectionAreTheListsOwn)
{
    w.app->shp_path_var.set(write_map("map", 6));
    test::run_scheduled_loads();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.app->lst_left);
    QAccessibleTableInterface* table = face->tableInterface();
    // A tool selects rows 1 and 4 by toggling them, as Ctrl with a click does; "추가 ▶▶"
    // then adds exactly those.
    for (const int r : {1, 4})
        face->child(r)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(table->selectedRows(), (QList<int>{1, 4}));
    EXPECT_TRUE(face->child(4)->state().selected);
    EXPECT_FALSE(face->child(0)->state().selected);
    press("btn_add");
    EXPECT_EQ(w.rows(w.app->lst_right), (QStringList{"2", "5"}));
    EXPECT_EQ(QtMessages::seen(), QStringList());
}

}  // namespace
}  // namespace navrik
