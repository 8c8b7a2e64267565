#include "app/accessible_pick.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QScopedValueRollback>

namespace navrik {
namespace {

// A row of the popup list that becomes selected is a tool's pick unless an input
// event to the drop-down or its popup is being handled (Qt deals with mouse and keys
// itself and picks on the release or the Enter key) or the list's current row is
// moving with it (Qt's own highlight when it opens the popup or searches by typing).
//
// While the popup is closed its list keeps no current row and no selection. Qt leaves
// the last highlight there, and its toggle action does not unselect the only selected
// row of a single-choice list, so a tool could not pick the entry already shown.
class AccessiblePicks final : public QObject {
public:
    explicit AccessiblePicks(QComboBox* combo) : QObject(combo), combo_(combo)
    {
        QAbstractItemView* view = combo->view();
        // The drop-downs keep the model they were built with, so this selection model stays.
        QItemSelectionModel* selection = view->selectionModel();
        connect(selection, &QItemSelectionModel::selectionChanged, this, &AccessiblePicks::on_selection_changed);
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { last_current_ = current; });
        for (QObject* part : {static_cast<QObject*>(combo), static_cast<QObject*>(view->parentWidget()),
                              static_cast<QObject*>(view), static_cast<QObject*>(view->viewport())})
            part->installEventFilter(this);
        connect(combo, &QComboBox::activated, this, &AccessiblePicks::forget_highlight_later);
        connect(combo, &QComboBox::currentIndexChanged, this, &AccessiblePicks::forget_highlight_later);
        forget_highlight();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (is_user_input(event->type()) && !input_) {
            input_ = true;
            // Whatever the event changes, it changes before this runs.
            QMetaObject::invokeMethod(this, [this] { input_ = false; }, Qt::QueuedConnection);
        }
        // Qt reads the list's current row right after hiding the popup for a mouse or
        // key pick, so the highlight is dropped only once that is done.
        if (event->type() == QEvent::Hide && watched == combo_->view()->parentWidget())
            forget_highlight_later();
        return QObject::eventFilter(watched, event);
    }

private:
    void on_selection_changed(const QItemSelection& selected)
    {
        if (input_ || forgetting_)
            return;
        if (combo_->view()->selectionModel()->currentIndex() != last_current_)
            return;  // the current row is moving: Qt's own highlight
        for (const QModelIndex& index : selected.indexes()) {
            if (index.parent() == combo_->rootModelIndex() && index.column() == combo_->modelColumn()) {
                // Later: the tool's call returns first, and commands may show modal boxes.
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
            return;  // open: the highlight is the user's
        const QScopedValueRollback<bool> forgetting(forgetting_, true);
        view->selectionModel()->clearSelection();
        view->selectionModel()->clearCurrentIndex();
    }

    QComboBox* combo_;
    QPersistentModelIndex last_current_;
    bool input_ = false;       // an input event to the drop-down or its popup is being handled
    bool forgetting_ = false;  // this object clears the closed list's highlight
};

}  // namespace

bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

void accept_accessible_picks(QComboBox* combo)
{
    new AccessiblePicks(combo);
}

}  // namespace navrik
