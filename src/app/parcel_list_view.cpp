#include "app/parcel_list_view.h"

#include "app/parcel_list_accessible.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace navrik {

ParcelListView::ParcelListView(int height_in_rows, QWidget* parent)
    : QListView(parent), height_in_rows_(height_in_rows)
{
    ParcelListAccessible::install();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

std::vector<qsizetype> ParcelListView::selected_rows() const
{
    std::vector<qsizetype> rows;
    if (!selectionModel())
        return rows;
    // Ranges, not indexes: a Ctrl+A over a million rows stays cheap.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QSize ParcelListView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this) + 1);
    const int row = fontMetrics().height() + margin;
    return {QListView::sizeHint().width(), height_in_rows_ * row + frame};
}

void ParcelListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    Q_EMIT left_double_clicked();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        Q_EMIT row_double_clicked(index.row());
}

void ParcelListView::show_row_menu(int row, const QPoint& global)
{
    // One menu at a time: the menu key may come both as a key and as a menu event.
    if (menu_ && menu_->isVisible())
        return;
    // popup, not exec: the window's event loop goes on while the menu is open.
    auto* menu = new QMenu(this);
    menu_ = menu;
    menu->setObjectName(QStringLiteral("row_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* preview = menu->addAction(QStringLiteral("미리보기"));
    preview->setEnabled(row >= 0);
    connect(preview, &QAction::triggered, this, [this, row] { Q_EMIT preview_requested(row); });
    // The map opens on the row's parcel, or whole when the menu came from no row:
    // the current row then, as the keyboard's menu does.
    QAction* map = menu->addAction(QStringLiteral("지도에서 선택"));
    map->setEnabled(map_available_ && map_available_());
    const int map_row = row >= 0 ? row : (currentIndex().isValid() ? currentIndex().row() : -1);
    connect(map, &QAction::triggered, this, [this, map_row] { Q_EMIT map_requested(map_row); });
    if (!list_actions_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(list_actions_);
    }
    menu->popup(global);
    // Enter right away takes the one item, as a keyboard user expects.
    if (preview->isEnabled())
        menu->setActiveAction(preview);
    else if (row < 0 && !list_actions_.isEmpty())
        menu->setActiveAction(list_actions_.front());
    else if (map->isEnabled())
        menu->setActiveAction(map);
}

void ParcelListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(event->pos());
        show_row_menu(index.isValid() ? index.row() : -1, event->globalPos());
    } else {
        const QModelIndex index = currentIndex();
        const QPoint at = index.isValid() ? visualRect(index).center() : viewport()->rect().center();
        show_row_menu(index.isValid() ? index.row() : -1, viewport()->mapToGlobal(at));
    }
    event->accept();
}

void ParcelListView::keyPressEvent(QKeyEvent* event)
{
    // The menu key, and Shift+F10 as desktops have it, open the current row's menu.
    const bool menu_key = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shift_f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Open)) {
        if (event->matches(QKeySequence::Paste))
            Q_EMIT paste_requested();
        else
            Q_EMIT open_requested();
        event->accept();
        return;
    }
    if (!menu_key && !shift_f10) {
        QListView::keyPressEvent(event);
        return;
    }
    QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
    contextMenuEvent(&menu_event);
    event->accept();
}

}  // namespace navrik
