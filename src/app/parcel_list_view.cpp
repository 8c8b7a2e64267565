#include "app/parcel_list_view.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace navrik {

ParcelListView::ParcelListView(int height_in_rows, QWidget* parent)
    : QListView(parent), height_in_rows_(height_in_rows)
{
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
    if (event->button() == Qt::LeftButton)
        Q_EMIT left_double_clicked();
}

}  // namespace navrik
