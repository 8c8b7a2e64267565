// A new main window: its state, widgets, wiring and the two preset mappings.

#include "window_harness.h"

#include "app/link_label.h"
#include "app/parcel_list_view.h"
#include "common/app_info.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>

namespace navrik {
namespace {

using test::Window;

// Finds a descendant of the window by object name and type, at whatever depth the layout put it. A
// widget of another type counts as missing. The failure is recorded under the name but does not
// stop the test, and null is returned, so a caller that wants to stop there needs its own ASSERT.
template <typename W>
W* member(const App& app, const char* name)
{
    W* widget = app.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(NewWindow, StartsWithTheInitialState)
{
    Window w;
    App& app = *w.app;
    // The first check ties the title to the constants, the second pins the resulting text, so a
    // change to either constant shows up here.
    EXPECT_EQ(app.windowTitle(), APP_TITLE + " " + APP_VERSION);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("NAVRIK 지적도 GPX 추출기 v14.1 (EXE 안정화: GDAL/PROJ 경로보정)"));
    EXPECT_EQ(app.size(), QSize(960, 600));
    EXPECT_EQ(app.minimumSize(), QSize(900, 560));

    EXPECT_EQ(member<QLabel>(app, "lbl_status")->text(), QStringLiteral("SHP를 선택하세요."));
    EXPECT_EQ(member<QComboBox>(app, "cmb_enc")->currentText(), QStringLiteral("자동"));
    EXPECT_EQ(member<QComboBox>(app, "cmb_epsg")->currentText(), QStringLiteral("AUTO(파일/PRJ)"));
    // Goes back from the visible label to the key: "자동" must give "auto" and "AUTO(파일/PRJ)" must
    // give "AUTO", the same keys the two variables hold below.
    EXPECT_EQ(App::_get_key_from_combobox(app.cmb_enc, ENC_PRESETS()), "auto");
    EXPECT_EQ(App::_get_key_from_combobox(app.cmb_epsg, EPSG_PRESETS()), "AUTO");
    auto* name = member<QComboBox>(app, "cmb_name");
    EXPECT_EQ(name->count(), 0);
    // An empty QString equals a null one, so these comparisons ask only for empty text.
    EXPECT_EQ(name->currentText(), QString());
    EXPECT_FALSE(member<QCheckBox>(app, "chk_merge")->isChecked());
    EXPECT_TRUE(member<QCheckBox>(app, "chk_corners")->isChecked());
    EXPECT_EQ(member<QLineEdit>(app, "ent_angle")->text(), "12");
    EXPECT_EQ(member<QLineEdit>(app, "ent_shp")->text(), QString());
    EXPECT_EQ(member<QLineEdit>(app, "ent_search")->text(), QString());
    EXPECT_EQ(w.rows(member<QAbstractItemView>(app, "lst_left")), QStringList());
    EXPECT_EQ(w.rows(member<QAbstractItemView>(app, "lst_right")), QStringList());

    EXPECT_FALSE(app._gdf.has_value());
    EXPECT_TRUE(app._items.empty() && app._left_idx.empty() && app._right_idx.empty());
    EXPECT_EQ(app.encoding_var.get(), "auto");
    EXPECT_EQ(app.epsg_var.get(), "AUTO");
    // Building the window ran no command.
    EXPECT_EQ(w.log, QStringList());
}

TEST(NewWindow, WidgetsCarryNamesCaptionsAndKeyboardOrder)
{
    Window w;
    const App& app = *w.app;
    // The order of the rows matters: it is also the Tab order expected further down. A widget
    // added to the window's Tab chain needs its row at the matching place.
    const std::vector<std::pair<const char*, QString>> accessible{
        {"ent_shp", "지적도(SHP)"},        {"btn_browse", "찾기"},        {"cmb_enc", "한글코드"},
        {"cmb_epsg", "입력좌표계"},         {"cmb_name", "Name 컬럼"},     {"chk_merge", "한 파일로 저장(외*.gpx)"},
        {"chk_corners", "직선 중간점 제거(꺾이는 점만)"}, {"ent_angle", "꺾임 판정각(°)"},
        {"ent_search", "검색"},            {"btn_search", "검색"},        {"lst_left", "검색된 지번"},
        {"btn_add", "추가 ▶▶"},           {"btn_remove", "◀◀ 제거"},     {"btn_clear", "비우기"},
        {"lst_right", "선택된 지번"},       {"btn_save", "GPX 저장"},      {"lbl_home", "제작: " + homepage_host()},
        {"btn_help", "도움말"},
    };
    std::vector<QWidget*> expected_order;
    for (const auto& [name, caption] : accessible) {
        SCOPED_TRACE(name);
        QWidget* widget = member<QWidget>(app, name);
        // member() only records a missing widget; this stops the test before the pointer is used.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName(), caption);
        // Tests the Tab bit alone, because policies such as StrongFocus contain it together with
        // others.
        EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0);
        expected_order.push_back(widget);
    }
    // Tab walks the widgets in the order of the layout, top to bottom, left to right.
    for (std::size_t i = 0; i + 1 < expected_order.size(); ++i) {
        QWidget* next = expected_order[i]->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, such as plain labels and
        // containers. It is circular, and the starting widget accepts Tab itself, so the loop
        // ends. With 18 rows there are 17 steps to check; the way back from the last widget to the
        // first is not compared.
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected_order[i + 1]) << accessible[i].first;
    }
    // Captions are the buddies of their inputs.
    const std::vector<std::pair<QString, const char*>> buddies{
        {"지적도(SHP)", "ent_shp"}, {"한글코드", "cmb_enc"},   {"입력좌표계", "cmb_epsg"},
        {"Name 컬럼", "cmb_name"},  {"꺾임 판정각(°)", "ent_angle"}, {"검색", "ent_search"},
        {"검색된 지번", "lst_left"}, {"선택된 지번", "lst_right"},
    };
    for (const auto& [text, input] : buddies) {
        SCOPED_TRACE(text.toStdString());
        const QList<QLabel*> labels = app.findChildren<QLabel*>();
        // Only labels are searched, so "검색" finds the caption of the entry and not the button with
        // the same text. The whole text must match, so "검색된 지번" is not mistaken for it.
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [&](QLabel* l) { return l->text() == text; });
        ASSERT_NE(it, labels.end());
        EXPECT_EQ((*it)->buddy(), member<QWidget>(app, input));
    }
    // A label's default format guesses from the content whether the text is markup; a fixed plain
    // format rules that out for captions and data alike.
    for (QLabel* label : app.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST(NewWindow, LayoutFollowsTheBands)
{
    Window w;
    const App& app = *w.app;
    // Positions are mapped to the window because widgets sit in different containers, and pos()
    // would be relative to each one's own parent. The Window constructor has already shown the
    // window, so the layout has been applied.
    auto y = [&](const char* name) { return member<QWidget>(app, name)->mapTo(&app, QPoint(0, 0)).y(); };
    auto x = [&](const char* name) { return member<QWidget>(app, name)->mapTo(&app, QPoint(0, 0)).x(); };
    // Bands top to bottom.
    EXPECT_LT(y("ent_shp"), y("cmb_enc"));
    EXPECT_LT(y("cmb_enc"), y("chk_corners"));
    EXPECT_LT(y("chk_corners"), y("ent_search"));
    EXPECT_LT(y("ent_search"), y("lst_left"));
    EXPECT_LT(y("lst_left"), y("btn_save"));
    // Left to right inside the bands; the option bands keep their widgets together at the left.
    EXPECT_LT(x("cmb_enc"), x("cmb_epsg"));
    EXPECT_LT(x("cmb_epsg"), x("cmb_name"));
    EXPECT_LT(x("cmb_name"), x("chk_merge"));
    EXPECT_LT(x("chk_corners"), x("ent_angle"));
    EXPECT_LT(x("lst_left"), x("btn_add"));
    EXPECT_LT(x("btn_add"), x("lst_right"));
    EXPECT_LT(x("btn_save"), x("lbl_home"));
    EXPECT_LT(x("lbl_home"), x("btn_help"));
    // 8 px margin of the content frame.
    EXPECT_EQ(x("ent_shp") > 8, true);
    EXPECT_EQ(member<QWidget>(app, "lbl_status")->mapTo(&app, QPoint(0, 0)).x(), 8);
    // The path entry and the two lists share the width; the lists take the height.
    EXPECT_GT(member<QWidget>(app, "ent_shp")->width(), app.width() / 2);
    // Equal weights share the spare width; an odd pixel goes to one of them.
    EXPECT_LE(std::abs(member<QWidget>(app, "lst_left")->width() - member<QWidget>(app, "lst_right")->width()), 1);
    EXPECT_GT(member<QWidget>(app, "lst_left")->height(), app.height() / 2);
    // Widths in characters, a character being the advance of "0".
    const int zero = app.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Mostly lower bounds, since frames, padding and the drop-down arrow add to the character
    // width by an amount that depends on the style. The upper bound of 12 characters on the angle
    // entry, which asks for 6, catches an entry that stretches with its band.
    EXPECT_GE(member<QWidget>(app, "cmb_epsg")->width(), 22 * zero);
    EXPECT_GE(member<QWidget>(app, "cmb_enc")->width(), 9 * zero);
    EXPECT_LT(member<QWidget>(app, "cmb_enc")->width(), member<QWidget>(app, "cmb_epsg")->width());
    EXPECT_GE(member<QWidget>(app, "ent_angle")->width(), 6 * zero);
    EXPECT_LT(member<QWidget>(app, "ent_angle")->width(), 12 * zero);
    EXPECT_GE(member<QWidget>(app, "btn_save")->width(), 18 * zero);
    EXPECT_GE(member<QWidget>(app, "btn_add")->width(), 10 * zero);
    // The three list buttons stack at the top, one below the other.
    EXPECT_EQ(y("btn_add"), y("lst_left"));
    EXPECT_LT(y("btn_add"), y("btn_remove"));
    EXPECT_LT(y("btn_remove"), y("btn_clear"));
}

TEST(NewWindow, HomepageLinkLooksAndActsLikeALink)
{
    Window w;
    auto* home = member<LinkLabel>(*w.app, "lbl_home");
    EXPECT_EQ(home->text(), QStringLiteral("제작: ") + homepage_host());
    EXPECT_FALSE(homepage_host().isEmpty());
    EXPECT_EQ(home->palette().color(QPalette::WindowText), QColor(QStringLiteral("#1a73e8")));
    EXPECT_EQ(home->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(home->font().underline());

    test::click(home);
    // The address goes through QUrl here as well, because the recorder logs QUrl::toString(),
    // which may write it differently from the source string. A list of exactly one line also shows
    // that one click opens the page once and raises no box.
    EXPECT_EQ(w.log, QStringList{"open_url|" + QUrl(homepage_url()).toString()});

    // A failure of the desktop call is shown; a browser that takes nothing is not.
    w.log.clear();
    // Makes the recorder throw after it has logged the request, so the expected log is the
    // open_url line followed by the error box.
    w.dialogs.url_failure = QStringLiteral("브라우저 없음");
    // Uses the keyboard this time, so the Return key is covered along with the mouse.
    test::press_key(home, Qt::Key_Return);
    EXPECT_EQ(w.log, (QStringList{"open_url|" + QUrl(homepage_url()).toString(),
                                  test::box_line(BoxKind::Error, "홈페이지 열기 실패", "브라우저 없음")}));
    // open_url leaves last_parent alone, so this value can only come from the error box.
    EXPECT_EQ(w.dialogs.last_parent, w.app.get());
}

TEST(PresetMapping, UnknownKeysAndLabelsFallBackToTheFirstEntry)
{
    Window w;
    QComboBox* enc = w.app->cmb_enc;
    QComboBox* epsg = w.app->cmb_epsg;

    App::_set_combobox_by_key(epsg, EPSG_PRESETS(), "5185");
    EXPECT_EQ(epsg->currentText(), QStringLiteral("5185 (Korea 2000 / West Belt 2010)"));
    EXPECT_EQ(App::_get_key_from_combobox(epsg, EPSG_PRESETS()), "5185");
    // "5185" was selected just before, so index 0 proves that an unknown key resets the choice and
    // does not merely leave it as it was.
    App::_set_combobox_by_key(epsg, EPSG_PRESETS(), "9999");
    EXPECT_EQ(epsg->currentIndex(), 0);

    App::_set_combobox_by_key(enc, ENC_PRESETS(), "utf-8");
    EXPECT_EQ(enc->currentText(), "UTF-8");
    // The selection stands at UTF-8 here, so the return to index 0 is visible again.
    App::_set_combobox_by_key(enc, ENC_PRESETS(), "CP949");  // keys are compared with case
    EXPECT_EQ(enc->currentIndex(), 0);

    // A drop-down whose text is no label of the table gives the first key.
    QComboBox stray;
    // Near misses: "UTF8" lacks the hyphen of the label "UTF-8", and the other ends in a space.
    // Neither may be matched loosely. Filling an empty drop-down selects its first entry, so
    // "UTF8" is current for the first check.
    stray.addItems({"UTF8", "cp949 "});
    EXPECT_EQ(App::_get_key_from_combobox(&stray, ENC_PRESETS()), "auto");
    stray.setCurrentIndex(1);
    EXPECT_EQ(App::_get_key_from_combobox(&stray, ENC_PRESETS()), "auto");
    // With no entries the current text is empty, which must also end in the fallback and not in an
    // error.
    QComboBox empty;
    EXPECT_EQ(App::_get_key_from_combobox(&empty, EPSG_PRESETS()), "AUTO");

    // Program changes raise no pick event: nothing ran.
    EXPECT_EQ(w.log, QStringList());
}

TEST(EnterKey, RunsTheSearchOnlyFromTheSearchEntry)
{
    Window w;
    // With nothing loaded a search writes a status line, as the checks below show. An empty log
    // after these two keys therefore means that no search ran.
    test::press_key(w.app->ent_angle, Qt::Key_Return);
    test::press_key(w.app->ent_shp, Qt::Key_Return);
    EXPECT_EQ(w.log, QStringList());

    test::press_key(w.app->ent_search, Qt::Key_Return);
    EXPECT_EQ(w.log, QStringList{test::status_line("지적도를 먼저 로드하세요.")});
    test::click(member<QPushButton>(*w.app, "btn_search"));
    // Key_Enter is the keypad's key, distinct from Key_Return. The log now holds three equal
    // lines: one from Return, one from the button and one from this key.
    test::press_key(w.app->ent_search, Qt::Key_Enter);
    EXPECT_EQ(w.log, QStringList(3, test::status_line("지적도를 먼저 로드하세요.")));
}

TEST(Bindings, UserEditsReachTheValuesAndValuesReachTheWidgets)
{
    Window w;
    App& app = *w.app;
    // The entry starts with "12" and typing goes to its end, so "5" makes "125". The event is sent
    // to the widget directly, so it need not have the focus.
    test::type_text(app.ent_angle, "5");
    EXPECT_EQ(app.corner_angle_var.get(), "125");
    test::type_text(app.ent_search, "12-3");
    EXPECT_EQ(app.search_var.get(), "12-3");
    // The two boxes start in opposite states, merge off and corners on, so one click each covers
    // both directions of the change.
    test::click(app.chk_merge);
    EXPECT_TRUE(app.merge_one_var.get());
    test::click(app.chk_corners);
    EXPECT_FALSE(app.corners_only_var.get());

    // Now the other way round: writing the value must update the widget. The merge box is on from
    // the click above, so setting false is a real change.
    app.search_var.set("산 7");
    EXPECT_EQ(app.ent_search->text(), "산 7");
    app.merge_one_var.set(false);
    EXPECT_FALSE(app.chk_merge->isChecked());

    // Text set on the widget itself is a write of the value too: the accessibility
    // interface writes an entry that way.
    app.ent_search->setText("other");
    EXPECT_EQ(app.search_var.get(), "other");
}

TEST(PlainText, MarkupInDataIsShownLiterally)
{
    Window w;
    // Rendered as rich text this would show a bold 7 without the tags.
    w.app->status_var.set("<b>7</b>");
    EXPECT_EQ(w.app->lbl_status->text(), "<b>7</b>");
    EXPECT_EQ(w.app->lbl_status->textFormat(), Qt::PlainText);
    // The status text never widens the window.
    w.app->status_var.set(QString(400, QChar('x')));
    EXPECT_LE(w.app->minimumSizeHint().width(), 900);
}

}  // namespace
}  // namespace navrik
