#pragma once

// Texts on the preview: each one only where it overlaps no text placed before it,
// and no more lot numbers than a frame can carry. Corner names also keep off the
// parcel's outline where they can.

#include <QLineF>
#include <QRectF>
#include <cstddef>
#include <vector>

namespace navrik {

class LabelPlacer {
public:
    // `bounds`: the screen; labels reaching outside it are refused.
    explicit LabelPlacer(const QRectF& bounds, std::size_t max_labels);

    // Takes `rect` as taken without asking (a waypoint's name must show whatever the
    // lot numbers around it do), so later labels keep off it.
    void block(const QRectF& rect);
    // Places `rect` if it is on the screen, meets no rect placed or blocked before, and
    // the limit is not reached. Returns whether it did.
    bool place(const QRectF& rect);

    std::size_t placed() const { return placed_; }

    // Whether `rect` is on the screen and meets no rect placed or blocked before; it
    // takes nothing (block() takes it, outside the limit).
    bool fits(const QRectF& rect) const;
    // A line that texts asking with meets_line() keep off where they can.
    void add_line(const QLineF& line);
    bool meets_line(const QRectF& rect) const;

private:
    void insert(const QRectF& rect);
    bool overlaps(const QRectF& rect) const;
    int cell_x(double x) const;
    int cell_y(double y) const;

    QRectF bounds_;
    std::size_t max_labels_;
    std::size_t placed_ = 0;
    int columns_ = 1, rows_ = 1;
    // Rects by the grid cells they touch, so a test looks at its neighbourhood only.
    std::vector<std::vector<QRectF>> cells_;
    std::vector<std::vector<QLineF>> line_cells_;
};

}  // namespace navrik
