/*
 * Places widgets in grid cells with a separate outer gap for each cell, and sizes entries,
 * drop-downs and buttons by a number of characters. The gap lives in a layout item that reports
 * the widget's sizes enlarged by it and takes it off again when the grid assigns a rectangle, so
 * the grid needs no spacing of its own. The width functions turn the count into pixels with the
 * widget's font and let its style add the frame. They measure once, when called, so font and style
 * must be set before.
 */
#include "app/grid_cell.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWidgetItem>
#include <QtMath>

#include <algorithm>

namespace navrik {
namespace {

// The sum is capped at Qt's layout limit, so a maximum size that already stands there does not
// grow past it.
int grown(int size, int by)
{
    return std::min(size + by, QLAYOUTSIZE_MAX);
}

// A widget's layout item with an outer gap that belongs to its cell.
class GapItem final : public QWidgetItem {
public:
    GapItem(QWidget* widget, QMargins gap) : QWidgetItem(widget), gap_(gap) {}

    QSize sizeHint() const override { return grow(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return grow(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return grow(QWidgetItem::maximumSize()); }
    void setGeometry(const QRect& rect) override { QWidgetItem::setGeometry(rect.marginsRemoved(gap_)); }
    // Adds back what setGeometry took off, so the grid sees the item together with its gap.
    QRect geometry() const override { return QWidgetItem::geometry().marginsAdded(gap_); }
    int heightForWidth(int width) const override
    {
        // The widget gets only the width inside the gap: with 6 left and 4 right, a width of 100
        // asks for the height at 90, then the top and bottom gaps are added.
        return QWidgetItem::heightForWidth(width - gap_.left() - gap_.right()) + gap_.top() +
               gap_.bottom();
    }

private:
    QSize grow(QSize s) const
    {
        // A hidden widget makes the item empty, and its gap must then vanish with it.
        if (isEmpty())
            return s;
        return {grown(s.width(), gap_.left() + gap_.right()),
                grown(s.height(), gap_.top() + gap_.bottom())};
    }
    QMargins gap_;
};

}  // namespace

void place(QGridLayout* grid, QWidget* widget, int row, int column, QMargins gap,
           Qt::Alignment alignment)
{
    if (gap.isNull()) {
        grid->addWidget(widget, row, column, alignment);
        return;
    }
    // Unlike addWidget, addItem does not reparent the widget, so that is done here. The grid must
    // already belong to a widget, which becomes the parent.
    if (widget->parentWidget() != grid->parentWidget())
        widget->setParent(grid->parentWidget());
    // The grid takes ownership of the item.
    grid->addItem(new GapItem(widget, gap), row, column, 1, 1, alignment);
}

QGridLayout* bare_grid(QWidget* frame)
{
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

int width_of_chars(const QWidget* widget, int count)
{
    // Fractional advances add up over 22 characters; rounding once keeps the sum.
    const QFontMetricsF metrics(widget->font(), widget);
    // With an advance of 7.4 px, 22 characters give 162.8 and so 163 px; rounding each advance up
    // first would give 176.
    return qCeil(metrics.horizontalAdvance(QLatin1Char('0')) * count);
}

void set_width_chars(QLineEdit* entry, int count)
{
    QStyleOptionFrame option;
    option.initFrom(entry);
    // A frameless entry must report a line width of 0, or the style would add room for a frame
    // that is not drawn.
    option.lineWidth =
        entry->hasFrame() ? entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, entry) : 0;
    const QMargins text = entry->textMargins();
    const QMargins contents = entry->contentsMargins();
    // QLineEdit keeps 2 px on each side of its text.
    const int width = width_of_chars(entry, count) + 4 + text.left() + text.right() +
                      contents.left() + contents.right();
    const QSize size = entry->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, QSize(width, entry->fontMetrics().height()), entry);
    entry->setFixedWidth(size.width());
}

void set_width_chars(QComboBox* combo, int count)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QSize size = combo->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option,
        QSize(width_of_chars(combo, count), combo->fontMetrics().height()), combo);
    combo->setFixedWidth(size.width());
    // The closed box shows what fits; the open list shows every label whole.
    QAbstractItemView* view = combo->view();
    // The widest label, both frame edges and a vertical scroll bar must fit. The labels are
    // measured now, so the items have to be in the box before this call.
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                          view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view));
}

void set_width_chars(QPushButton* button, int count)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QSize size = button->style()->sizeFromContents(
        QStyle::CT_PushButton, &option,
        QSize(width_of_chars(button, count), button->fontMetrics().height()), button);
    // Only a lower bound, so the layout can still give a longer caption its full width.
    button->setMinimumWidth(size.width());
}

}  // namespace navrik
