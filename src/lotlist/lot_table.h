#pragma once

// A work order pasted or opened as the table it is: its rows and cells, whether its
// first row names the columns, and the role of each column. Registers and work
// orders keep the place, the lot number (or 산, main and sub number apart), the
// category and the PNU in columns of their own, among running numbers, areas and
// remarks; each data row read by the roles of its columns gives the line that is
// matched against the map.

#include "lotlist/list_line.h"
#include "lotlist/lot_workbook.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace navrik {

struct LotTable {
    struct Row {
        QString text;       // the line as written
        QStringList cells;  // trimmed, quotes taken off, full-width digits and dashes as ASCII
        std::vector<CellKind> kinds;  // per cell, read from a workbook; empty for text (all Text)

        CellKind kind(qsizetype c) const
        {
            return c >= 0 && c < qsizetype(kinds.size()) ? kinds[std::size_t(c)] : CellKind::Text;
        }
    };
    std::vector<Row> rows;  // the lines with a non-blank cell, in order
    bool header = false;    // rows[0] names the columns
    qsizetype columns = 0;  // the most cells of a row

    std::size_t first_data_row() const { return header && !rows.empty() ? 1 : 0; }
};

// The table of `text` (lines and cells as list_lines and list_cells read them). Its
// first row is a header when no cell of it holds a digit and it has two cells or
// more, or one that names a column role.
LotTable read_lot_table(const QString& text);

// The table of a workbook's sheet: its cells as the sheet shows them, with what each
// held; the header found as for text. Each row's text is its line in sheet_text().
LotTable read_lot_table(const WorkbookSheet& sheet);

// The sheet as tab-separated lines, cells quoted where they hold a tab, a line break
// or a leading quote, so that read_lot_table of the text gives the same cells.
QString sheet_text(const WorkbookSheet& sheet);

// How a spreadsheet changed the cell: a number of 19 digits is a PNU whose last
// digits went; any other number that is no whole number, and any date, no lot number.
// Copied out of a spreadsheet as text, a date (2024-03-01, 03월 01일) and a PNU
// shown as a number (4.18203E+18) are the same damage.
NumberDamage cell_damage(const LotTable::Row& row, qsizetype column);

// Whether the cell is a date, in a workbook or as a spreadsheet shows one in text: a
// lot number such as 3-1 becomes one when typed into a spreadsheet.
bool cell_is_date(const LotTable::Row& row, qsizetype column);

enum class ColumnRole : std::uint8_t { None, Place, Lot, Mountain, Main, Sub, Category, Pnu };
constexpr int COLUMN_ROLE_COUNT = 8;
// One role per column of a table.
using ColumnRoles = std::vector<ColumnRole>;

// "무시", "소재지", "지번", "산", "본번", "부번", "지목", "PNU".
QString column_role_name(ColumnRole role);

// The role a header cell names: 소재지, 주소, 법정동, 리, 동, … (place), 지번, 번지,
// 산, 구분, 임야, 본번, 부번, 지목, PNU, 고유번호, 필지고유번호; None for others.
ColumnRole header_role(QStringView cell);

// Whether the roles name a column to read the lot number or the PNU from. Without
// one, every row is read whole, as a line of a plain list.
bool has_key_column(const ColumnRoles& roles);

// `roles` with `column` set to `role`. Only places may stand in several columns
// (읍면 and 리 apart); a lot number is one column or main and sub number apart. A
// column whose role thereby passes to another goes back to None.
ColumnRoles with_role(ColumnRoles roles, qsizetype column, ColumnRole role);

// "열: 소재지 = 2열, 지번 = 3열, 지목 = 4열": the columns taken, in their order.
QString columns_text(const ColumnRoles& roles);

// The data rows (the header left out), each read by the roles of its columns:
// - a PNU in the PNU column is the parcel;
// - else the lot-number column is read as a plain list's line is (places in front,
//   a category letter, a PNU), or main and sub number are taken from their columns;
// - the place columns' words go in front of the lot number; an empty place cell
//   repeats the one above (merged cells), unless the lot number brings its own
//   place; 산 in its column and a category in its column add to the lot number.
// Roles without a key column read every row whole (parse_list_line).
// A key cell a spreadsheet changed (cell_damage) makes its row match nothing; read
// whole, a row's changed cells are passed over, and a row of only such cells
// matches nothing.
std::vector<ListLine> read_table_rows(const LotTable& table, const ColumnRoles& roles);

}  // namespace navrik
