#pragma once

// What goes where on the parcel sheet, a PDF of A4 pages: one parcel per page, in
// the orientation that draws it larger, north up at a round scale among its
// neighbours, with its corner table, continued on further pages when it is long.
// Lengths in millimetres from the page's top left corner. The window paints it.

#include "preview/view_transform.h"
#include "sheet/export_parcels.h"

#include <QDate>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace navrik {

// One pixel of the map frame on paper: half a point, so the preview's 1-pixel lines
// print fine and its 3-pixel outline bold.
constexpr double kSheetMapPixelMm = 25.4 / 144.0;

// Columns of the corner table.
enum class SheetColumn { Name, Latitude, Longitude, North, East };
constexpr int kSheetColumns = 5;

// The column titles, in column order.
QStringList sheet_column_titles();

struct SheetCornerRow {
    QString cells[kSheetColumns];  // point name, latitude, longitude (7 decimals), X, Y (2 decimals)
};

// A table of corners: a title row and the rows, in `groups` blocks side by side, each
// filled from the top before the next begins.
struct SheetTable {
    QRectF area;
    int groups = 1;
    int rows_per_group = 0;  // title row not counted
    std::vector<SheetCornerRow> rows;

    // The cell of `row` (-1: the title row of `group`) in `column`.
    QRectF cell(int group, int row, SheetColumn column) const;
    // The group and the row within it of the page's `index`th row.
    int group_of(std::size_t index) const { return int(index) / rows_per_group; }
    int row_of(std::size_t index) const { return int(index) % rows_per_group; }
};

struct SheetPage {
    std::size_t parcel = 0;  // into the parcels composed
    bool landscape = false;
    QSizeF size;             // 210 x 297 or 297 x 210

    QRectF title_area;
    QString title;     // the lot number; "(계속)" behind it on a continuation page
    QString subtitle;  // the address, or empty

    QRectF map;         // the parcel among its neighbours; empty on a continuation page
    double scale = 0;   // N of 1:N
    QRectF info_area;
    QString info;       // scale, area and perimeter; empty on a continuation page

    SheetTable table;

    QRectF footer_area;
    QString footer;       // map file, coordinate system, date
    QString page_number;  // "3 / 12"
};

struct SheetInputs {
    QString map_name;  // the map file's name
    QString system;    // the map's coordinate system
    QDate date;
    // The address of each parcel (same order), or none.
    std::vector<std::optional<QString>> addresses;
};

// The pages for the parcels in their order.
std::vector<SheetPage> compose_sheet(const std::vector<ExportParcel>& parcels, const SheetInputs& inputs);

// The smallest round scale denominator (1, 2, 2.5 or 5 times a power of ten, and at
// least 100) not below `required`.
double round_scale(double required);

// The view that draws the map frame of `page` (a first page) in map pixels.
ViewTransform sheet_view(const SheetPage& page, const ExportParcel& parcel);

}  // namespace navrik
