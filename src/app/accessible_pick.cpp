#include "app/accessible_pick.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>

namespace navrik {
namespace {

// Mouse, keys and Qt's own code move the popup list's current row first and select
// that row; an assistive tool selects a row and leaves the current row alone. So a
// row that becomes selected while it is not the current row is a tool's pick.
//
// While the popup is closed its list keeps no current row and no selection (Qt
// leaves the last highlight there): a tool's toggle of the entry already shown then
// selects it, and so picks it again, instead of clearing a stale selection.
class AccessiblePicks final : public QObject {
public:
    explicit AccessiblePicks(QComboBox* combo) : QObject(combo), combo_(combo)
    {
        QAbstractItemView* view = combo->view();
        // The drop-downs keep the model they were built with, so this selection model stays.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected) { on_selected(selected); });
        view->parentWidget()->installEventFilter(this);  // the popup window
        connect(combo, &QComboBox::activated, this, &AccessiblePicks::forget_highlight_later);
        connect(combo, &QComboBox::currentIndexChanged, this, &AccessiblePicks::forget_highlight_later);
        forget_highlight();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt reads the list's current row right after hiding the popup for a mouse or
        // key pick, so the highlight is dropped only once that is done.
        if (event->type() == QEvent::Hide)
            forget_highlight_later();
        return QObject::eventFilter(watched, event);
    }

private:
    void on_selected(const QItemSelection& selected)
    {
        const QModelIndex current = combo_->view()->selectionModel()->currentIndex();
        for (const QModelIndex& index : selected.indexes()) {
            if (index != current && index.parent() == combo_->rootModelIndex() &&
                index.column() == combo_->modelColumn()) {
                // Later: commands may show modal boxes, and the tool waits for its call.
                QMetaObject::invokeMethod(
                    this, [this, row = QPersistentModelIndex(index)] { pick(row); }, Qt::QueuedConnection);
                return;
            }
        }
    }

    void pick(const QPersistentModelIndex& row)
    {
        if (!row.isValid())
            return;
        if (combo_->view()->isVisible())
            combo_->hidePopup();
        const int index = row.row();
        combo_->setCurrentIndex(index);
        Q_EMIT combo_->activated(index);
        Q_EMIT combo_->textActivated(combo_->itemText(index));
        forget_highlight_later();
    }

    void forget_highlight_later()
    {
        QMetaObject::invokeMethod(this, &AccessiblePicks::forget_highlight, Qt::QueuedConnection);
    }

    void forget_highlight()
    {
        QAbstractItemView* view = combo_->view();
        if (view->isVisible())
            return;  // showing: the highlight is the user's
        view->selectionModel()->clearSelection();
        view->selectionModel()->clearCurrentIndex();
    }

    QComboBox* combo_;
};

}  // namespace

void accept_accessible_picks(QComboBox* combo)
{
    new AccessiblePicks(combo);
}

}  // namespace navrik
