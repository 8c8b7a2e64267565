/*
 * Decides which label rects may be shown, keeping the taken ones in a grid of square cells over
 * the screen. block() and place() both store through insert(), but only place() asks fits() first
 * and counts towards the limit. Lines go into a second grid of the same shape that meets_line()
 * alone consults, so they never make place() refuse. As the answers depend on what is already
 * stored, rects that must win have to be added first.
 */
#include "preview/label_placement.h"

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

constexpr double kCell = 64.0;

QRectF bounds_of(const QLineF& line)
{
    // A line running leftwards or upwards would give a negative width or height; normalized() puts
    // the edges in the order the comparisons on them need.
    return QRectF(line.p1(), line.p2()).normalized();
}

bool line_meets_rect(const QLineF& line, const QRectF& rect)
{
    const QRectF box = bounds_of(line);
    // A level or upright line has an empty box, which intersects() never meets.
    if (box.right() < rect.left() || box.left() > rect.right() || box.bottom() < rect.top() ||
        box.top() > rect.bottom())
        return false;
    if (rect.contains(line.p1()) || rect.contains(line.p2()))
        return true;
    // With both ends outside, a line may still pass right through the rect, and then it crosses
    // one of its edges.
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    for (int i = 0; i < 4; ++i)
        if (line.intersects(QLineF(corners[i], corners[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

}  // namespace

LabelPlacer::LabelPlacer(const QRectF& bounds, std::size_t max_labels)
    : bounds_(bounds), max_labels_(max_labels)
{
    // Rounded up so that a part cell counts: a width of 100 gives two columns. An empty screen
    // still gets one cell, so the clamped indexes stay valid.
    columns_ = std::max(1, int(std::ceil(bounds.width() / kCell)));
    rows_ = std::max(1, int(std::ceil(bounds.height() / kCell)));
    cells_.resize(std::size_t(columns_) * std::size_t(rows_));
    line_cells_.resize(cells_.size());
}

// Clamped before the conversion: a rect may reach far past the screen.
int LabelPlacer::cell_x(double x) const
{
    // With two columns and a left bound of 0, x = 70 falls in column 1, -50 in column 0 and 500 in
    // column 1.
    return int(std::clamp(std::floor((x - bounds_.left()) / kCell), 0.0, double(columns_ - 1)));
}

int LabelPlacer::cell_y(double y) const
{
    return int(std::clamp(std::floor((y - bounds_.top()) / kCell), 0.0, double(rows_ - 1)));
}

void LabelPlacer::insert(const QRectF& rect)
{
    for (int y = cell_y(rect.top()); y <= cell_y(rect.bottom()); ++y)
        for (int x = cell_x(rect.left()); x <= cell_x(rect.right()); ++x)
            cells_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)].push_back(rect);
}

// Overlapping rects share a point, and the cell of that point is in the range of both, so
// searching the cells of `rect` is enough. Rects that merely share an edge pass, since
// QRectF::intersects() needs a common area.
bool LabelPlacer::overlaps(const QRectF& rect) const
{
    for (int y = cell_y(rect.top()); y <= cell_y(rect.bottom()); ++y)
        for (int x = cell_x(rect.left()); x <= cell_x(rect.right()); ++x)
            for (const QRectF& other : cells_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)])
                if (other.intersects(rect))
                    return true;
    return false;
}

void LabelPlacer::block(const QRectF& rect)
{
    // A rect wholly outside would be clamped into the border cells and slow their tests, though no
    // rect that fits the screen can overlap it.
    if (rect.intersects(bounds_))
        insert(rect);
}

bool LabelPlacer::fits(const QRectF& rect) const
{
    return bounds_.contains(rect) && !overlaps(rect);
}

bool LabelPlacer::place(const QRectF& rect)
{
    if (placed_ >= max_labels_ || !fits(rect))
        return false;
    insert(rect);
    ++placed_;
    return true;
}

// Kept by the cells its box touches; a line wholly off the screen can meet no text on it.
void LabelPlacer::add_line(const QLineF& line)
{
    const QRectF box = bounds_of(line);
    if (box.right() < bounds_.left() || box.left() > bounds_.right() || box.bottom() < bounds_.top() ||
        box.top() > bounds_.bottom())
        return;
    for (int y = cell_y(box.top()); y <= cell_y(box.bottom()); ++y)
        for (int x = cell_x(box.left()); x <= cell_x(box.right()); ++x)
            line_cells_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)].push_back(line);
}

bool LabelPlacer::meets_line(const QRectF& rect) const
{
    for (int y = cell_y(rect.top()); y <= cell_y(rect.bottom()); ++y)
        for (int x = cell_x(rect.left()); x <= cell_x(rect.right()); ++x)
            for (const QLineF& line : line_cells_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)])
                if (line_meets_rect(line, rect))
                    return true;
    return false;
}

}  // namespace navrik
