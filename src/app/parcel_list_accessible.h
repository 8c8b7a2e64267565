#pragma once

// The accessible face of the found and selected lists, as screen readers, voice
// control and desktop automation see them: a list whose children are its rows.
//
// Qt's own list face keeps the rows it has handed out by position and learns of a
// refill only from the view, and only while an assistive tool has switched
// accessibility on; Qt 6.4's AT-SPI bridge passes no change of a list on to the tool
// and asks the list for whatever position the tool names. A tool that counted the rows
// before a load or a search went on asking for rows the refill had removed, and Qt
// printed "QAccessibleTable::child: Invalid index" for each. This face forgets its rows
// at every change of the list's model itself, tells the tool which rows it knew are
// gone, and answers a position past the end with no row, quietly.

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;

namespace navrik {

class ParcelListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ParcelListAccessible(QAbstractItemView* view);
    ~ParcelListAccessible() override;

    // Makes this the face of every ParcelListView; once per run is enough.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    QAbstractItemView* view() const;
    // The view's model, watched for its changes from the first time it is asked for
    // (a view is given its model after its face may already have been made).
    QAbstractItemModel* model() const;
    // Drops the rows handed out so far, telling an active tool that each is gone.
    void forget_rows() const;
    bool change_selection(int row, QItemSelectionModel::SelectionFlag change);

    mutable QHash<int, QAccessible::Id> rows_;         // handed out, by position
    mutable QPointer<QAbstractItemModel> watched_;     // the model whose changes are watched
    mutable QList<QMetaObject::Connection> watches_;  // on that model's changes
};

}  // namespace navrik
