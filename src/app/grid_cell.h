#pragma once

// Grid placement with per-cell outer gaps, as the window's layout tables give them,
// and widths measured in characters of the widget's font.

#include <QMargins>
#include <Qt>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace navrik {

// Cell alignments of the layout tables (compass letters). Fill = nsew.
namespace cell {
constexpr Qt::Alignment W = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment E = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment EW = Qt::AlignVCenter;   // stretched across
constexpr Qt::Alignment NS = Qt::AlignHCenter;   // stretched top to bottom
constexpr Qt::Alignment Centred = Qt::AlignCenter;
constexpr Qt::Alignment Fill = {};
}  // namespace cell

// Outer gaps: x(left, right) and y(top, bottom).
inline QMargins gap_x(int left, int right) { return {left, 0, right, 0}; }
inline QMargins gap_y(int top, int bottom) { return {0, top, 0, bottom}; }

// Puts `widget` (a child of the layout's widget) into a cell, keeping `gap` free
// around it and aligning it inside what is left.
void place(QGridLayout* grid, QWidget* widget, int row, int column, QMargins gap = {},
           Qt::Alignment alignment = cell::Fill);

// A grid without spacing or margins, the base of every band.
QGridLayout* bare_grid(QWidget* frame);

// `count` characters of the widget's font, a character being the advance of "0": the
// measure the layout's widths were made in. Qt's averageCharWidth() is the font's
// OS/2 average over all its glyphs, close to a full-width character in a face with
// thousands of Hangul and Hanja, and would make the widgets nearly twice as wide.
int width_of_chars(const QWidget* widget, int count);
// Entries and drop-downs keep exactly that width; buttons get at least that much
// room for their text, so a caption wider than its budget is never cut.
void set_width_chars(QLineEdit* entry, int count);
void set_width_chars(QComboBox* combo, int count);
void set_width_chars(QPushButton* button, int count);

}  // namespace navrik
