#include "preview/label_placement.h"

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

constexpr double kCell = 64.0;

}  // namespace

LabelPlacer::LabelPlacer(const QRectF& bounds, std::size_t max_labels)
    : bounds_(bounds), max_labels_(max_labels)
{
    columns_ = std::max(1, int(std::ceil(bounds.width() / kCell)));
    rows_ = std::max(1, int(std::ceil(bounds.height() / kCell)));
    cells_.resize(std::size_t(columns_) * std::size_t(rows_));
}

// Clamped before the conversion: a rect may reach far past the screen.
int LabelPlacer::cell_x(double x) const
{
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
    if (rect.intersects(bounds_))
        insert(rect);
}

bool LabelPlacer::place(const QRectF& rect)
{
    if (placed_ >= max_labels_ || !bounds_.contains(rect) || overlaps(rect))
        return false;
    insert(rect);
    ++placed_;
    return true;
}

}  // namespace navrik
