#pragma once

#include <QListView>
#include <vector>

namespace navrik {

// A list box with extended multi-selection (click, Shift range, Ctrl toggle, drag).
// It keeps Qt's scroll bar as needed: a found list can hold every parcel of a map,
// and without one the rows past the box's height could not be reached.
class ParcelListView final : public QListView {
    Q_OBJECT
public:
    explicit ParcelListView(int height_in_rows, QWidget* parent = nullptr);

    // The selected rows, ascending.
    std::vector<qsizetype> selected_rows() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A double click of the first mouse button, after it has set the selection.
    void left_double_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int height_in_rows_;
};

}  // namespace navrik
