// "지번 목록으로 추가": opened by Ctrl+V and the context menu of "선택된 지번", its
// check marks by mouse, Space and the accessibility interface, "추가" and "취소",
// the warning without a map, and list files in UTF-8 (with and without BOM), CP949
// and neither.

#include "window_harness.h"

#include "app/column_role_bar.h"
#include "app/lot_list_dialog.h"
#include "app/parcel_list_view.h"
#include "support/shapefile_fixture.h"
#include "support/workbook_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace navrik {
namespace {

using test::Window;

// Drives the lot-list dialog through a Window with a real App: a list comes in by clipboard,
// context menu, file dialog or drop, the result table is read back through the accessibility
// interface, and the dialog is closed by its add or cancel button. The outcome is checked in
// _right_idx, which holds map positions in the order they were added, in the status text, and in
// the lines that w.log gained since a mark. A map has to be loaded before a list is accepted, and
// settle has to follow a closing click before dialog() can report null.
const QByteArray DONGS =
    "법정동코드\t법정동명\t폐지여부\n"
    "4182025021\t경기도 가평군 가평읍 읍내리\t존재\n"
    "4182025022\t경기도 가평군 가평읍 대곡리\t존재\n"
    "4182036021\t경기도 가평군 청평면 읍내리\t존재\n";

// The index here is the map position that _right_idx holds. The first ten digits of a PNU are a
// code from DONGS; then, as in 4182025022 2 0007 0000 for 산7, come the land kind, the main number
// and the sub-number. Parcels 0 and 1 share lot 12-3 in two places both called 읍내리, which makes
// "읍내리 12-3" ambiguous, while 1-23 exists in just one of them.
const struct {
    const char16_t* jibun;
    const char* pnu;
} PARCELS[] = {
    {u"12-3대", "4182025021100120003"},  // 0 가평읍 읍내리
    {u"12-3대", "4182036021100120003"},  // 1 청평면 읍내리
    {u"1-23전", "4182025021100010023"},  // 2
    {u"산7임", "4182025022200070000"},   // 3 가평읍 대곡리
    {u"40대", "4182025022100400000"},    // 4
};

const QString WARNING = test::box_line(BoxKind::Warning, "지번 목록", "지적도를 먼저 로드하세요.");
const QString OPEN_FILE =
    QStringLiteral("open_file|지번 목록 파일 열기|지번 목록 (*.txt *.csv *.tsv *.xlsx *.xls *.ods);All files (*.*)");

// The helpers act as a user or an assistive tool would and then run pending events, so an
// expectation can follow them directly.
class LotList : public testing::Test {
protected:
    void SetUp() override
    {
        // Place names such as 경기도 가평군 가평읍 읍내리 come from this table; the map itself holds only
        // codes, inside its PNU column.
        w.use_legal_dong_table(dir.path(), DONGS);
    }

    void load_map()
    {
        test::ShapefileSpec set;
        set.fields = {{"JIBUN"}, {"PNU"}};
        for (std::size_t i = 0; i < std::size(PARCELS); ++i)
            set.rows.push_back({{QString::fromUtf16(PARCELS[i].jibun), QString::fromLatin1(PARCELS[i].pnu)},
                                test::square_wkt(200000 + 20.0 * double(i), 550000, 10)});
        // Setting the path only schedules the load; the next call carries it out, so the map is in
        // place on return.
        w.app->shp_path_var.set(test::write_shapefile_set(dir.path(), set));
        test::run_scheduled_loads();
        ASSERT_EQ(w.app->_items.size(), std::size(PARCELS));
    }

    // Looked up anew at each call because a closed dialog is deleted. Null means that none is
    // open, which the tests use as a result in its own right.
    LotListDialog* dialog() const { return w.app->findChild<LotListDialog*>("lot_list_dialog"); }

    // Events, and the deletion of a dialog that has closed.
    static void settle()
    {
        // processEvents leaves DeferredDelete events waiting when no event loop is running, so the
        // second call sends them explicitly. Without it dialog() would still find the closed
        // dialog.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The keys go to the selected list, not to a dialog. The dialog is modal but does not block:
    // control comes back here with it open, and the test works on it from outside.
    void paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        w.app->lst_right->setFocus();
        test::press_key(w.app->lst_right, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }

    // The context menu of "선택된 지번" where no row is, and one of its items taken
    // through the accessibility interface.
    void menu_item(const QString& name)
    {
        ParcelListView* list = w.app->lst_right;
        list->setFocus();
        // Clears the current row, so that a filled list is also asked for its menu away from its
        // rows.
        list->setCurrentIndex({});
        test::press_key(list, Qt::Key_Menu);
        QMenu* menu = nullptr;
        // The assignment inside the condition is intended: it keeps the popup for the code below,
        // and a null result makes the wait go on.
        ASSERT_TRUE(test::wait_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QAccessibleInterface* menu_iface = QAccessible::queryAccessibleInterface(menu);
        QStringList names;
        for (int i = 0; i < menu_iface->childCount(); ++i) {
            QAccessibleInterface* item = menu_iface->child(i);
            names << item->text(QAccessible::Name);
            if (item->text(QAccessible::Name) == name) {
                // Returns right after the action, since the menu closes with it and its interface
                // must not be walked any further.
                item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                QCoreApplication::processEvents();
                return;
            }
        }
        // Reached when no item bears the name; the failure text lists those the menu did offer.
        FAIL() << names.join(u'|').toStdString();
    }

    // The reset drops the cells handed out so far, so a cell taken from one call must not be used
    // after the next. The helpers below therefore fetch a cell and read it in one expression.
    QAccessibleTableInterface* table() const
    {
        QTableView* view = dialog()->tbl_result;
        QAccessibleTableInterface* iface = QAccessible::queryAccessibleInterface(view)->tableInterface();
        // A view tells the accessibility interface that its rows were replaced only
        // while an assistive tool is active, which it never is on the offscreen
        // platform; this does what the view then does, so no cell of the rows before
        // a new match is reused.
        if (!QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
            iface->modelChange(&reset);
        }
        return iface;
    }
    QString cell(int row, int column) const { return table()->cellAt(row, column)->text(QAccessible::Name); }
    // Column 2, the parcel, is the one that carries the check box.
    bool checked(int row) const { return table()->cellAt(row, 2)->state().checked; }
    bool checkable(int row) const { return table()->cellAt(row, 2)->state().checkable; }

    // Rows as "입력|결과|필지|x" (x: checked, o: unchecked, -: no check box).
    QStringList result_rows() const
    {
        QStringList out;
        // Rows are candidates, not lines: a line that fits two parcels gives two rows with the
        // same input text, and a line that fits none gives one row without a box.
        for (int r = 0; r < table()->rowCount(); ++r)
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(cell(r, 0), cell(r, 1), cell(r, 2),
                            checkable(r) ? (checked(r) ? "x" : "o") : "-");
        return out;
    }

    void toggle_accessibly(int row)
    {
        QAccessibleInterface* c = table()->cellAt(row, 2);
        ASSERT_TRUE(c->actionInterface());
        // On a cell with a check box the toggle action flips the mark, which checked() then
        // reports.
        c->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
    }

    // Asks the style where it draws the box and clicks its centre, so the helper holds for any
    // style or column width. A click elsewhere in the cell would select it and leave the mark
    // alone.
    void click_check_box(int row)
    {
        QTableView* view = dialog()->tbl_result;
        const QModelIndex index = view->model()->index(row, 2);
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(index);
        // The position of the box depends on what else the cell shows, so the option must announce
        // both the indicator and the text.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = index.data().toString();
        const QPoint at =
            view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
        // The press reports the left button as held and the release reports none, as a real mouse
        // does. Both are needed, because Qt's item delegate flips the mark on the release.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        QCoreApplication::processEvents();
    }

    // Declared before w, so the App is destroyed before the folder with its map and list files is
    // removed.
    QTemporaryDir dir;
    Window w;
};

TEST_F(LotList, WithoutAMapOnlyAWarning)
{
    const qsizetype before = w.log.size();
    paste("12-3");
    menu_item("지번 목록 붙여넣기…");
    menu_item("지번 목록 파일 열기…");
    // Three ways in, three boxes. The file entry adds no OPEN_FILE line, so the map is checked
    // before a file is asked for.
    EXPECT_EQ(w.log_since(before), (QStringList{WARNING, WARNING, WARNING}));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(w.app->_right_idx.empty());
}

TEST_F(LotList, CtrlVMatchesTheClipboardAndAddAppendsTheCheckedParcels)
{
    load_map();
    // Four filled lines and a blank one: the blank gives no row, the third line gives two, and "산7
    // 임" matches 산7임 in spite of its space.
    paste("가평읍 읍내리 12-3\n\n읍내리 12-3\n999\n산7 임\n");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isModal());
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("지번 목록으로 추가"));
    EXPECT_EQ(dialog()->txt_list->toPlainText(), QStringLiteral("가평읍 읍내리 12-3\n\n읍내리 12-3\n999\n산7 임\n"));
    EXPECT_EQ(dialog()->txt_list->accessibleName(), QStringLiteral("지번 목록"));
    EXPECT_EQ(dialog()->cmb_region->accessibleName(), QStringLiteral("지역"));
    EXPECT_TRUE(dialog()->cmb_region->isEnabled());
    QStringList regions;
    for (int i = 0; i < dialog()->cmb_region->count(); ++i)
        regions << dialog()->cmb_region->itemText(i);
    // Sorted by name after the entry for all regions, not in the order of DONGS. Another test
    // picks entries 0 and 3 by these positions.
    EXPECT_EQ(regions, (QStringList{"전체", "경기도 가평군 가평읍 대곡리", "경기도 가평군 가평읍 읍내리",
                                    "경기도 가평군 청평면 읍내리"}));
    const QString a0 = "12-3대  (경기도 가평군 가평읍 읍내리 12-3)";
    const QString a1 = "12-3대  (경기도 가평군 청평면 읍내리 12-3)";
    const QString a3 = "산7임  (경기도 가평군 가평읍 대곡리 산 7)";
    // A sole match starts checked, while candidates of an ambiguous line start unchecked and wait
    // for a choice.
    EXPECT_EQ(result_rows(), (QStringList{
                                 "가평읍 읍내리 12-3|찾음|" + a0 + "|x",
                                 "읍내리 12-3|여러 필지 2|" + a0 + "|o",
                                 "읍내리 12-3|여러 필지 2|" + a1 + "|o",
                                 "999|없음||-",
                                 "산7 임|찾음|" + a3 + "|x",
                             }));

    // The accessibility interface checks candidate 2 and unchecks the first row,
    // Space checks it again, a click on its box takes off 산7임.
    toggle_accessibly(2);
    toggle_accessibly(0);
    // The last character of a row's text is its mark, so this compares rows 0 and 2 alone.
    EXPECT_EQ(QStringList({result_rows()[0].right(1), result_rows()[2].right(1)}), (QStringList{"o", "x"}));
    QTableView* view = dialog()->tbl_result;
    view->setFocus();
    ASSERT_EQ(view->currentIndex(), view->model()->index(0, 2));  // where the keyboard starts
    test::press_key(view, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(checked(0));
    // Row 4 ends unchecked, and row 1 is turned on by the mouse and off again by the toggle. That
    // leaves rows 0 and 2 checked, which are parcels 0 and 1.
    click_check_box(4);
    EXPECT_FALSE(checked(4));
    click_check_box(1);
    EXPECT_TRUE(checked(1));
    toggle_accessibly(1);
    EXPECT_FALSE(checked(1));

    const qsizetype before = w.log.size();
    test::click(dialog()->btn_add);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(w.app->_right_idx, (Positions{0, 1}));
    EXPECT_EQ(w.rows(w.app->lst_right), (QStringList{"12-3대", "12-3대"}));
    // The ambiguous line is settled by its checked candidate, so nothing is left to confirm.
    // Unchecking 산7임 is counted nowhere, and the missing line is 999.
    EXPECT_EQ(w.log_since(before),
              QStringList{test::status_line("지번 목록: 2건 추가, 확인 필요 0줄, 없음 1줄")});
}

TEST_F(LotList, AParcelSelectedAlreadyStaysWhereItIs)
{
    load_map();
    w.app->search_var.set("40");
    w.app->on_search();
    test::select_rows(w.app->lst_left, {0});
    w.app->on_add_to_right();
    w.app->search_var.set("7");
    w.app->on_search();
    test::select_rows(w.app->lst_left, {0});
    w.app->on_add_to_right();
    // Each search leaves its parcel in row 0 of the left list. The order is that of adding, 4
    // before 3, not that of the map.
    ASSERT_EQ(w.app->_right_idx, (Positions{4, 3}));

    // The menu's paste below the rows of a filled list.
    QGuiApplication::clipboard()->setText("1-23\n40\n12-3");
    menu_item("지번 목록 붙여넣기…");
    ASSERT_NE(dialog(), nullptr);
    test::click(dialog()->btn_add);
    settle();
    // 1-23 is appended as parcel 2, while 40 keeps its first place and does not count as added.
    // 12-3 fits two parcels with neither checked, so it is the one line to confirm.
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 3, 2}));
    EXPECT_EQ(w.app->status_var.get(), QStringLiteral("지번 목록: 1건 추가, 확인 필요 1줄, 없음 0줄"));
}

TEST_F(LotList, CancelChangesNothing)
{
    load_map();
    paste("40");
    ASSERT_NE(dialog(), nullptr);
    // There must be a checked parcel to discard, or cancelling would prove nothing.
    ASSERT_TRUE(checked(0));
    const qsizetype before = w.log.size();
    const QString status = w.app->status_var.get();
    test::click(dialog()->btn_cancel);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(w.app->_right_idx.empty());
    EXPECT_EQ(w.app->status_var.get(), status);
    EXPECT_EQ(w.log_since(before), QStringList());
}

TEST_F(LotList, TheRegionAndMatchAgainRedoTheTable)
{
    load_map();
    paste("12-3");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(cell(0, 1), QStringLiteral("여러 필지 2"));
    // Picking a region matches again at once, without the match button, and leaves one of the two
    // candidates, now checked.
    test::pick_entry(dialog()->cmb_region, 3);  // 청평면 읍내리
    EXPECT_EQ(result_rows(), QStringList{"12-3|찾음|12-3대  (경기도 가평군 청평면 읍내리 12-3)|x"});

    // An edited list is matched by "대조".
    dialog()->txt_list->setFocus();
    dialog()->txt_list->selectAll();
    test::type_text(dialog()->txt_list, "1-23");
    // Typing alone leaves the table on the old list until the match button is clicked.
    EXPECT_EQ(cell(0, 0), QStringLiteral("12-3"));
    test::click(dialog()->btn_match);
    EXPECT_EQ(result_rows(), QStringList{"1-23|없음||-"});  // 1-23 lies in 가평읍 읍내리
    // The region picked earlier was still in force for the edited list; going back to all regions
    // finds the parcel.
    test::pick_entry(dialog()->cmb_region, 0);
    EXPECT_EQ(cell(0, 1), QStringLiteral("찾음"));
    test::click(dialog()->btn_cancel);
    settle();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(LotList, FilesInUtf8Cp949OrNeither)
{
    load_map();
    const QString text = QStringLiteral("지번\t지목\r\n가평읍 대곡리 산7\t임\r\n");
    // binary.csv is given its length because it contains a zero byte, at which a plain literal
    // would be cut short.
    const struct {
        const char* name;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"bom.txt", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"plain.csv", text.toUtf8(), true},
        {"ansi.txt", test::encode_text(text, TextEncoding::Cp949), true},
        {"binary.csv", QByteArray("\xFF\xFE\x00\x31\x80\xFF", 6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed by hand so that the bytes are on disk before the App opens the same path.
        file.close();
        // Queues the answer of the next file dialog. With nothing queued, as at the end of this
        // test, the dialog counts as cancelled.
        w.dialogs.file_answers.push_back(path);
        const qsizetype before = w.log.size();
        menu_item("지번 목록 파일 열기…");
        ASSERT_GE(w.log.size(), before + 1);
        EXPECT_EQ(w.log[before], OPEN_FILE);
        if (c.readable) {
            ASSERT_NE(dialog(), nullptr);
            // All three encodings must give this same text: the BOM is gone and CR LF has become a
            // single line feed.
            EXPECT_EQ(dialog()->txt_list->toPlainText(), QStringLiteral("지번\t지목\n가평읍 대곡리 산7\t임\n"));
            EXPECT_EQ(result_rows(), (QStringList{"지번\t지목|제목 줄||-",
                                                  "가평읍 대곡리 산7\t임|찾음|산7임  (경기도 가평군 가평읍 대곡리 산 7)|x"}));
            test::click(dialog()->btn_cancel);
            settle();
        } else {
            EXPECT_EQ(dialog(), nullptr);
            // Skips the file dialog's own line at `before`, so the error box is all that follows
            // it.
            EXPECT_EQ(w.log_since(before + 1),
                      QStringList{test::box_line(BoxKind::Error, "지번 목록 파일 읽기 실패",
                                                 "UTF-8도 CP949도 아닌 파일입니다: binary.csv\n"
                                                 "메모장이나 스프레드시트에서 UTF-8 또는 CP949(ANSI)로 저장하세요.")});
        }
        EXPECT_TRUE(w.app->_right_idx.empty());
    }
    // A cancelled file dialog does nothing more; Ctrl+O in the list opens it too.
    const qsizetype before = w.log.size();
    menu_item("지번 목록 파일 열기…");
    w.app->lst_right->setFocus();
    test::press_key(w.app->lst_right, Qt::Key_O, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // One line for the menu entry and one for Ctrl+O, with no box after either.
    EXPECT_EQ(w.log_since(before), QStringList(2, OPEN_FILE));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(LotList, ASheetsColumnsAreShownAndCorrectedByKeysAndAssistiveTools)
{
    load_map();
    paste("순번\t소재지\t지번\t지목\r\n1\t가평읍 읍내리\t12-3\t대\r\n2\t대곡리\t산7\t임\r\n");
    ASSERT_NE(dialog(), nullptr);
    // Fetched at each use instead of kept, because a new match can change the number of columns,
    // here from four to three.
    const auto combos = [this] { return dialog()->bar_columns->combos(); };
    const auto shown = [&] {
        QStringList roles;
        for (QComboBox* combo : combos())
            roles << combo->currentText();
        return roles.join(u'|');
    };
    const auto line = [this] {
        return QAccessible::queryAccessibleInterface(dialog()->lbl_columns)->text(QAccessible::Name);
    };
    const QString a0 = "12-3대  (경기도 가평군 가평읍 읍내리 12-3)";
    const QString a1 = "12-3대  (경기도 가평군 청평면 읍내리 12-3)";
    const QString a3 = "산7임  (경기도 가평군 가평읍 대곡리 산 7)";
    EXPECT_EQ(line(), QStringLiteral("열: 소재지 = 2열, 지번 = 3열, 지목 = 4열"));
    EXPECT_EQ(shown(), QStringLiteral("무시|소재지|지번|지목"));
    ASSERT_EQ(combos().size(), 4u);
    EXPECT_EQ(combos()[1]->accessibleName(), QStringLiteral("2열 역할"));
    // The description carries the column's heading, so a tool can tell which column the role
    // belongs to.
    EXPECT_EQ(combos()[1]->accessibleDescription(), QStringLiteral("소재지"));
    EXPECT_EQ(result_rows(), (QStringList{"순번\t소재지\t지번\t지목|제목 줄||-",
                                          "1\t가평읍 읍내리\t12-3\t대|찾음|" + a0 + "|x",
                                          "2\t대곡리\t산7\t임|찾음|" + a3 + "|x"}));

    // Keys: Tab from "대조" reaches the columns; Up on the place column makes it 무시.
    dialog()->btn_match->setFocus();
    test::press_key(dialog()->btn_match, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), combos()[0]);
    test::press_key(combos()[0], Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), combos()[1]);
    test::press_key(combos()[1], Qt::Key_Up);
    QCoreApplication::processEvents();
    // Without the place column 12-3 fits both parcels again, so the first data line turns into two
    // unchecked rows.
    EXPECT_EQ(line(), QStringLiteral("열: 지번 = 3열, 지목 = 4열"));
    EXPECT_EQ(result_rows().mid(1, 2), (QStringList{"1\t가평읍 읍내리\t12-3\t대|여러 필지 2|" + a0 + "|o",
                                                    "1\t가평읍 읍내리\t12-3\t대|여러 필지 2|" + a1 + "|o"}));

    // An assistive tool picks 소재지 again, then 지번 for the running number: the
    // lot-number column it held goes back to 무시.
    const auto pick = [&](qsizetype column, ColumnRole role) {
        // The first child of a combo box's interface is its list of entries.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(combos()[std::size_t(column)])->child(0);
        ASSERT_NE(list, nullptr);
        // Uses the role's value as the row number, so the entries must stand in the order of
        // ColumnRole; the name check below catches a mismatch.
        QAccessibleInterface* row = list->child(int(role));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->text(QAccessible::Name), column_role_name(role));
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
        // The second call handles what may have been posted while the first one ran.
        QCoreApplication::processEvents();
    };
    pick(1, ColumnRole::Place);
    EXPECT_EQ(shown(), QStringLiteral("무시|소재지|지번|지목"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("찾음"));
    pick(0, ColumnRole::Lot);
    EXPECT_EQ(shown(), QStringLiteral("지번|소재지|무시|지목"));
    EXPECT_EQ(line(), QStringLiteral("열: 지번 = 1열, 소재지 = 2열, 지목 = 4열"));
    // The running numbers 1 and 2 are now read as lots, and no parcel has them in those places.
    EXPECT_EQ(QStringList({cell(1, 1), cell(2, 1)}), (QStringList{"없음", "없음"}));

    // "대조" keeps the corrections while the sheet keeps its columns, and reads a
    // sheet of other columns afresh.
    pick(0, ColumnRole::None);
    pick(2, ColumnRole::Lot);
    pick(3, ColumnRole::None);
    test::click(dialog()->btn_match);
    // Read afresh, the last column would be 지목 again, so 무시 there shows that the corrections were
    // kept.
    EXPECT_EQ(shown(), QStringLiteral("무시|소재지|지번|무시"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("찾음"));
    dialog()->txt_list->setFocus();
    dialog()->txt_list->selectAll();
    test::type_text(dialog()->txt_list, "대곡리\t40\t대");
    test::click(dialog()->btn_match);
    // The new text has three columns and no heading, so these roles come from the contents of the
    // cells.
    EXPECT_EQ(shown(), QStringLiteral("소재지|지번|지목"));
    EXPECT_EQ(result_rows(), QStringList{"대곡리\t40\t대|찾음|40대  (경기도 가평군 가평읍 대곡리 40)|x"});

    // The header is counted nowhere. (A sheet pasted over the text.)
    QGuiApplication::clipboard()->setText("소재지\t지번\n대곡리\t40\n읍내리\t1-23\n");
    dialog()->txt_list->selectAll();
    test::press_key(dialog()->txt_list, Qt::Key_V, Qt::ControlModifier);
    test::click(dialog()->btn_match);
    const qsizetype before = w.log.size();
    test::click(dialog()->btn_add);
    settle();
    // 읍내리 is ambiguous by name, but 1-23 exists in just one of the two, so the line matches parcel
    // 2 without a choice.
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 2}));
    EXPECT_EQ(w.log_since(before),
              QStringList{test::status_line("지번 목록: 2건 추가, 확인 필요 0줄, 없음 0줄")});
}

TEST_F(LotList, AHeaderOverOneCellLinesAddsEveryLot)
{
    // Each line a place with its lot, or a PNU, under a header of three names.
    load_map();
    paste("동리\t지번\t지목\n대곡리 40\n4182025021100010023\n가평읍 읍내리 12-3\n");
    ASSERT_NE(dialog(), nullptr);
    const qsizetype before = w.log.size();
    test::click(dialog()->btn_add);
    settle();
    // The parcels follow the order of the lines: 40 is 4, the PNU is 2, and 가평읍 in the last line
    // picks 0 over 1.
    EXPECT_EQ(w.app->_right_idx, (Positions{4, 2, 0}));
    EXPECT_EQ(w.log_since(before), QStringList{test::status_line("지번 목록: 3건 추가, 확인 필요 0줄, 없음 0줄")});
}

TEST_F(LotList, WorkbooksOpenWithTheirSheets)
{
    load_map();
    using test::FixtureCell;
    const auto text = [](const char16_t* value) { return FixtureCell{CellKind::Text, QString::fromUtf16(value)}; };
    const auto number = [](const char* value) { return FixtureCell{CellKind::Number, QString::fromLatin1(value)}; };
    // Each data row is a case of its own: a plain match, an empty place below a filled one, a full
    // match, a PNU stored as a number, and a date where a lot belongs. The hidden sheet holds a
    // lot that would match, so offering it would show.
    const std::vector<test::FixtureSheet> sheets = {
        {QStringLiteral("1월"),
         false,
         {{text(u"순번"), text(u"소재지"), text(u"지번"), text(u"PNU")},
          {number("1"), text(u"가평읍 대곡리"), text(u"산7")},
          {number("2"), {}, number("40")},
          {number("3"), text(u"가평읍 읍내리"), text(u"12-3")},
          {number("4"), {}, {}, number("4182025021100010023")},
          {number("5"), {}, {CellKind::Date, QStringLiteral("2024-12-03")}}}},
        {QStringLiteral("숨김"), true, {{text(u"지번")}, {text(u"40")}}},
        {QStringLiteral("2월"), false, {{text(u"지번")}, {text(u"1-23")}}},
    };
    // Runs parallel to names, and index 2 is the .xls that the check of the sheet names singles
    // out.
    const std::function<void(const QString&, const std::vector<test::FixtureSheet>&)> writers[] = {
        test::write_xlsx, test::write_ods, test::write_xls};
    const char* const names[] = {"order.xlsx", "order.ods", "order.xls"};
    for (std::size_t f = 0; f < std::size(writers); ++f) {
        SCOPED_TRACE(names[f]);
        const QString path = dir.filePath(QString::fromLatin1(names[f]));
        writers[f](path, sheets);
        w.dialogs.file_answers.push_back(path);
        const qsizetype before = w.log.size();
        menu_item("지번 목록 파일 열기…");
        ASSERT_EQ(w.log_since(before), QStringList{OPEN_FILE});
        ASSERT_NE(dialog(), nullptr);
        QComboBox* sheet = dialog()->cmb_sheet;
        ASSERT_TRUE(sheet->isVisible());
        QStringList offered;
        for (int i = 0; i < sheet->count(); ++i)
            offered << sheet->itemText(i);
        // An .xls does not say which of its sheets are hidden.
        EXPECT_EQ(offered, f == 2 ? QStringList({"1월", "숨김", "2월"}) : QStringList({"1월", "2월"}));
        EXPECT_EQ(sheet->currentText(), QStringLiteral("1월"));
        QStringList rows = result_rows();
        // Brings either spelling of the date to one, so that a single expectation serves all three
        // formats.
        for (QString& row : rows)
            row.replace(QStringLiteral("2024/12/03"), QStringLiteral("2024-12-03"));
        // Row 2 takes 대곡리 from the row above. The PNU in row 4 would be parcel 2 as text, but a
        // double cannot hold its 19 digits, so it is refused instead of matched to a neighbour.
        // The date in row 5 is not taken for lot 12-3.
        EXPECT_EQ(rows, (QStringList{
                            "순번\t소재지\t지번\tPNU|제목 줄||-",
                            "1\t가평읍 대곡리\t산7|찾음|산7임  (경기도 가평군 가평읍 대곡리 산 7)|x",
                            "2\t\t40|찾음|40대  (경기도 가평군 가평읍 대곡리 40)|x",
                            "3\t가평읍 읍내리\t12-3|찾음|12-3대  (경기도 가평군 가평읍 읍내리 12-3)|x",
                            "4\t\t\t4.18202502110001e+18|PNU가 숫자로 저장되어 끝자리가 바뀌었습니다 (텍스트로 저장하세요)||-",
                            "5\t\t2024-12-03|없음||-",
                        }));
        // The last sheet by keys: read again, its own columns.
        sheet->setFocus();
        // End moves to the last entry without opening the drop-down, and the change of sheet alone
        // reads and matches it.
        test::press_key(sheet, Qt::Key_End);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->currentText(), QStringLiteral("2월"));
        EXPECT_EQ(dialog()->txt_list->toPlainText(), QStringLiteral("지번\n1-23"));
        EXPECT_EQ(result_rows(), (QStringList{"지번|제목 줄||-", "1-23|찾음|1-23전  (경기도 가평군 가평읍 읍내리 1-23)|x"}));
        const qsizetype added = w.log.size();
        test::click(dialog()->btn_add);
        settle();
        // Parcels checked on the first sheet are dropped with it; the add takes the sheet on show.
        EXPECT_EQ(w.app->_right_idx, Positions{2});
        EXPECT_EQ(w.log_since(added), QStringList{test::status_line("지번 목록: 1건 추가, 확인 필요 0줄, 없음 0줄")});
        // Otherwise the next format would find parcel 2 already selected and report 0건 instead of
        // 1건.
        w.app->_right_idx.clear();
    }

    // A workbook of one sheet shows no 시트; a damaged one a box naming it, nothing added.
    const QString single = dir.filePath(QStringLiteral("single.xlsx"));
    test::write_xlsx(single, {sheets[2]});
    w.dialogs.file_answers.push_back(single);
    menu_item("지번 목록 파일 열기…");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(dialog()->cmb_sheet->isVisible());
    test::click(dialog()->btn_cancel);
    settle();
    QFile file(single);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A zip archive keeps its directory at the end, so half an .xlsx has lost the part needed to
    // open it.
    file.resize(file.size() / 2);
    file.close();
    w.dialogs.file_answers.push_back(single);
    const qsizetype before = w.log.size();
    menu_item("지번 목록 파일 열기…");
    EXPECT_EQ(dialog(), nullptr);
    const QStringList log = w.log_since(before);
    ASSERT_EQ(log.size(), 2);
    // Compares the beginning only, since the text after the line break gives the reader's own
    // reason.
    EXPECT_TRUE(log[1].startsWith(test::box_line(BoxKind::Error, "지번 목록 파일 읽기 실패",
                                                 "스프레드시트를 읽을 수 없습니다: single.xlsx\n")))
        << log[1].toStdString();
    EXPECT_TRUE(w.app->_right_idx.empty());
}

// Drags a file from the file manager onto `target` and lets go; whether it was taken.
bool drop_file(QWidget* target, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const bool taken = test::drag_and_drop(target, data);
    // Lets the App finish what the drop set off, so the caller can look for the dialog at once.
    QCoreApplication::processEvents();
    return taken;
}

TEST_F(LotList, AListFileDroppedOnTheSelectedListOrTheDialog)
{
    load_map();
    const QString book = dir.filePath(QStringLiteral("order.ods"));
    test::write_ods(book, {{QStringLiteral("작업"), false,
                            {{{CellKind::Text, QStringLiteral("소재지")}, {CellKind::Text, QStringLiteral("지번")}},
                             {{CellKind::Text, QStringLiteral("대곡리")}, {CellKind::Number, QStringLiteral("40")}}}}});
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("가평읍 읍내리 1-23\n");
    file.close();
    // Another file is no list: not taken.
    EXPECT_FALSE(drop_file(w.app->lst_right->viewport(), dir.filePath(QStringLiteral("photo.jpg"))));
    EXPECT_EQ(dialog(), nullptr);

    // The viewport is the target because a scrolling view receives its drops there.
    ASSERT_TRUE(drop_file(w.app->lst_right->viewport(), book));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(result_rows(), (QStringList{"소재지\t지번|제목 줄||-", "대곡리\t40|찾음|40대  (경기도 가평군 가평읍 대곡리 40)|x"}));
    // On the open dialog, the list it shows gives way to the dropped one.
    ASSERT_TRUE(drop_file(dialog()->txt_list->viewport(), list));
    EXPECT_EQ(dialog()->txt_list->toPlainText(), QStringLiteral("가평읍 읍내리 1-23\n"));
    EXPECT_EQ(result_rows(), QStringList{"가평읍 읍내리 1-23|찾음|1-23전  (경기도 가평군 가평읍 읍내리 1-23)|x"});
    // A damaged workbook dropped there: the box, and the list stays.
    const QString cut = dir.filePath(QStringLiteral("cut.xlsx"));
    QFile broken(cut);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Begins with the signature of a zip archive but has no archive behind it, so the failure
    // comes from reading the contents.
    broken.write("PK\x03\x04 not a workbook");
    broken.close();
    const qsizetype before = w.log.size();
    // The drop is taken although the file is damaged: taking it and reading it are separate steps,
    // and the second one reports. No file dialog is involved, so the box is the sole new line.
    ASSERT_TRUE(drop_file(dialog(), cut));
    const QStringList log = w.log_since(before);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(test::box_line(BoxKind::Error, "지번 목록 파일 읽기 실패",
                                                 "스프레드시트를 읽을 수 없습니다: cut.xlsx\n")))
        << log[0].toStdString();
    EXPECT_EQ(dialog()->txt_list->toPlainText(), QStringLiteral("가평읍 읍내리 1-23\n"));
    test::click(dialog()->btn_add);
    settle();
    // Parcel 2 comes from list.txt. Parcel 4, checked while the workbook was shown, went when its
    // list was replaced.
    EXPECT_EQ(w.app->_right_idx, Positions{2});
}

}  // namespace
}  // namespace navrik
