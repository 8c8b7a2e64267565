/*
 * Presents a ParcelListView to assistive tools as a table of one column whose cells are its rows.
 * The installed factory makes a ParcelListAccessible for the view; child() makes a RowAccessible
 * when a position is first asked for, and cellAt(), childAt(), focusChild() and selectedCells()
 * get their rows through it. Handed-out rows are remembered by position, which holds only until
 * the model changes, so model() watches the model and forget_rows() empties the record just before
 * a change. Selection is not stored here: it is read from and written to the view's selection
 * model.
 */
#include "app/parcel_list_accessible.h"

#include "app/parcel_list_view.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include <utility>

namespace navrik {
namespace {

// One row of a list: its text, its tool tip as the description, its selection.
class RowAccessible final : public QAccessibleInterface,
                            public QAccessibleTableCellInterface,
                            public QAccessibleActionInterface {
public:
    RowAccessible(QAbstractItemView* view, const QModelIndex& index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            // A spoken text wins where the model gives one; an empty one falls back to the text
            // the list shows.
            const QString spoken = index_.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? index_.data(Qt::DisplayRole).toString() : spoken;
        }
        if (t == QAccessible::Description)
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, while a tool expects screen ones. A null
        // rectangle is passed on unmapped, so a row without a place does not gain a screen
        // position.
        const QRect r = view_->visualRect(index_);
        return r.isNull() ? r : QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        st.selectable = true;
        st.focusable = true;
        st.extSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection;
        st.multiSelectable = view_->selectionMode() == QAbstractItemView::MultiSelection;
        st.selected = isSelected();
        st.focused = view_->currentIndex() == index_;
        // A row scrolled out of the box is not on the screen.
        st.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return st;
    }
    // The result leaves as void*, and each base lies at its own address within the object, so the
    // cast must name the exact interface asked for; a plain this would make the caller use the
    // wrong virtual functions.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Toggling a row adds it to the selection or takes it out, as Ctrl with a click does.
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& action) override
    {
        if (action != toggleAction() || !isValid() || !view_->selectionModel())
            return;
        // Without a Clear flag the rest of the selection stays as it was.
        view_->selectionModel()->select(index_, (isSelected() ? QItemSelectionModel::Deselect
                                                              : QItemSelectionModel::Select) |
                                                    QItemSelectionModel::Rows);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Both turn invalid by themselves: the pointer when the view is destroyed, the index when its
    // row is removed or the model is reset. isValid() rests on this, as a tool's request may come
    // after either.
    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
};

// Qt tries the class name of the object, then those of its base classes, until a factory answers.
// Null for other names leaves those widgets to their usual faces. The face returned here is owned
// by Qt's accessibility cache.
QAccessibleInterface* parcel_list_face(const QString& class_name, QObject* object)
{
    if (class_name != QLatin1String(ParcelListView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<QAbstractItemView*>(object);
    return view ? new ParcelListAccessible(view) : nullptr;
}

}  // namespace

ParcelListAccessible::ParcelListAccessible(QAbstractItemView* view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

ParcelListAccessible::~ParcelListAccessible()
{
    // The watches capture this but are tied to the view, which can outlive the face; left
    // connected, the next model change would call into a destroyed object.
    for (const QMetaObject::Connection& watch : std::as_const(watches_))
        QObject::disconnect(watch);
    // The rows belong to Qt's cache, so they would stay behind if not deleted by id.
    for (const QAccessible::Id id : std::as_const(rows_))
        QAccessible::deleteAccessibleInterface(id);
}

void ParcelListAccessible::install()
{
    // The initialiser runs on the first call alone, so every list view's constructor can call
    // install().
    static const bool installed = [] {
        QAccessible::installFactory(parcel_list_face);
        return true;
    }();
    (void)installed;
}

QAbstractItemView* ParcelListAccessible::view() const
{
    // The constructor accepts only a QAbstractItemView, so the widget can be cast back unchecked.
    return static_cast<QAbstractItemView*>(widget());
}

QAbstractItemModel* ParcelListAccessible::model() const
{
    QAbstractItemModel* model = view()->model();
    // The usual case: this model is watched already. For a different one, the rows handed out
    // still point into the former model, so they and the old watches go before the new model is
    // watched.
    if (model == watched_)
        return model;
    forget_rows();
    for (const QMetaObject::Connection& watch : std::as_const(watches_))
        QObject::disconnect(watch);
    watches_.clear();
    watched_ = model;
    if (!model)
        return nullptr;
    // The model itself tells of every refill, whether or not a tool has switched
    // accessibility on (the view tells only then).
    const auto forget = [this] { forget_rows(); };
    // Insertions and moves count too, because rows_ goes by position: after an insertion at 0, the
    // face kept under 3 would have an index at row 4, and child(3) would return the wrong row. The
    // signals sent before the change are used, while the old indexes are still valid.
    watches_ << QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view(), forget)
             << QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, view(), forget)
             << QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, view(), forget)
             << QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, view(), forget)
             << QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, view(), forget);
    return model;
}

void ParcelListAccessible::forget_rows() const
{
    // Emptied before the first event goes out: a tool that responds by asking for a row then
    // alters rows_, not the hash being walked.
    const QHash<int, QAccessible::Id> gone = std::exchange(rows_, {});
    for (const QAccessible::Id id : gone) {
        // While it still stands, so the tool can be told which row went.
        QAccessibleInterface* row = QAccessible::accessibleInterface(id);
        if (row && QAccessible::isActive()) {
            QAccessibleEvent event(row, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&event);
        }
        // Deletes the face along with its id; dropping the id alone would leave the object in Qt's
        // cache.
        QAccessible::deleteAccessibleInterface(id);
    }
}

int ParcelListAccessible::rowCount() const
{
    // Counting goes through model(), and child() counts first, so the watches are in place before
    // a row is handed out.
    const QAbstractItemModel* rows = model();
    return rows ? rows->rowCount(view()->rootIndex()) : 0;
}

int ParcelListAccessible::childCount() const
{
    return rowCount();
}

QAccessibleInterface* ParcelListAccessible::child(int index) const
{
    // A tool that counted the rows before a refill may ask for one that is gone.
    if (index < 0 || index >= rowCount())
        return nullptr;
    // The same position gives the same face until the model changes, so a tool asking twice does
    // not pile up objects.
    if (const auto known = rows_.constFind(index); known != rows_.constEnd())
        return QAccessible::accessibleInterface(*known);
    auto* row = new RowAccessible(view(), model()->index(index, 0, view()->rootIndex()));
    // Registering hands the face over to Qt's cache; only the id is kept here, and the face is
    // later deleted through it.
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int ParcelListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Faces of another kind, rows whose index has died and rows of another list all give -1. The
    // position comes from the persistent index, not from a search of rows_.
    const auto* row = dynamic_cast<const RowAccessible*>(child);
    if (!row || !row->isValid() || row->parent() != this)
        return -1;
    return row->rowIndex();
}

QAccessibleInterface* ParcelListAccessible::childAt(int x, int y) const
{
    // The tool gives screen coordinates and indexAt() wants viewport ones. A point below the last
    // row hits no index and gives null.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* ParcelListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    // A list keeps its current row after losing the keyboard, so the focus is checked as well.
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

void* ParcelListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The base class knows nothing of the table interface added here; other requests are left to
    // it.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ParcelListAccessible::cellAt(int row, int column) const
{
    return column == 0 ? child(row) : nullptr;
}

QList<QAccessibleInterface*> ParcelListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows())
        cells << child(row);
    return cells;
}

int ParcelListAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> ParcelListAccessible::selectedRows() const
{
    QList<int> rows;
    // selected_rows() flattens the selection ranges into ascending rows without repeats, so ranges
    // 2 to 4 and 4 to 5 give 2, 3, 4, 5 and selectedRowCount() is 4. A view of another class gives
    // an empty list.
    if (const auto* list = qobject_cast<const ParcelListView*>(view())) {
        for (const qsizetype row : list->selected_rows())
            rows << int(row);
    }
    return rows;
}

bool ParcelListAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = view()->selectionModel();
    return selection && selection->isRowSelected(row, view()->rootIndex());
}

bool ParcelListAccessible::selectRow(int row)
{
    return change_selection(row, QItemSelectionModel::Select);
}

bool ParcelListAccessible::unselectRow(int row)
{
    return change_selection(row, QItemSelectionModel::Deselect);
}

bool ParcelListAccessible::change_selection(int row, QItemSelectionModel::SelectionFlag change)
{
    // A row number counted before a refill may lie past the end; the false tells the tool that
    // nothing changed.
    if (row < 0 || row >= rowCount() || !view()->selectionModel())
        return false;
    // Only the named row changes: with row 2 selected, selecting 5 leaves both selected. The
    // current row does not move.
    view()->selectionModel()->select(model()->index(row, 0, view()->rootIndex()), change | QItemSelectionModel::Rows);
    return true;
}

void ParcelListAccessible::modelChange(QAccessibleTableModelChangeEvent*)
{
    // The model's own signals have done it already; the view's event comes after.
}

}  // namespace navrik
