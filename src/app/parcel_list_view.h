#pragma once

#include <QListView>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace navrik {

// A list box with extended multi-selection (click, Shift range, Ctrl toggle, drag).
// It keeps Qt's scroll bar as needed: a found list can hold every parcel of a map,
// and without one the rows past the box's height could not be reached.
class ParcelListView final : public QListView {
    Q_OBJECT
public:
    explicit ParcelListView(int height_in_rows, QWidget* parent = nullptr);

    // The selected rows, ascending.
    std::vector<qsizetype> selected_rows() const;

    QSize sizeHint() const override;

    // Commands of the list as a whole, offered in its context menu after the row's own
    // item; Enter on a row still takes "미리보기".
    void set_list_actions(const QList<QAction*>& actions) { list_actions_ = actions; }
    // One more after them (an action of a submenu opens it).
    void add_list_action(QAction* action) { list_actions_.append(action); }
    // Whether "지도에서 선택" can open the map now (a map is loaded); asked as the menu opens.
    void set_map_available(std::function<bool()> available) { map_available_ = std::move(available); }

Q_SIGNALS:
    // A double click of the first mouse button, after it has set the selection.
    void left_double_clicked();
    // The same, when it was on a row.
    void row_double_clicked(int row);
    // "미리보기" was chosen in the row's context menu.
    void preview_requested(int row);
    // "지도에서 선택" was chosen; `row` is the current row, -1 when there is none.
    void map_requested(int row);
    // The paste key (Ctrl+V, Shift+Insert) while the list has the focus.
    void paste_requested();
    // The open key (Ctrl+O) while the list has the focus.
    void open_requested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The context menu of a row (-1: none, the item is then disabled) at a global point.
    void show_row_menu(int row, const QPoint& global);

    int height_in_rows_;
    QPointer<QMenu> menu_;  // the row menu while it is open
    QList<QAction*> list_actions_;
    std::function<bool()> map_available_;
};

}  // namespace navrik
