#pragma once

// Work orders as the office saves them: Excel (.xlsx, .xls), 한셀 and LibreOffice
// (.ods, or .xlsx exported) workbooks, read with GDAL's own spreadsheet drivers into
// the cells the sheet shows. Which row names the columns is left to the table
// reading, as for pasted sheets, so the drivers' own header guess is switched off.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace navrik {

// What a cell held in the workbook. A number is shown as the sheet shows it (`123`,
// `12.3`), a date as its date's text; neither is what was typed when a lot number
// or a PNU went into a cell formatted as a number or a date.
enum class CellKind : std::uint8_t { Text, Number, Date };

// Whether `text` is a date as a spreadsheet shows one, or as the drivers write a date
// cell: 2024-03-01, 2024/03/01, 2024.3.1 (a time may follow), 03월 01일, 2024년 3월 1일.
bool spreadsheet_date_text(const QString& text);

struct WorkbookCell {
    QString text;  // trimmed
    CellKind kind = CellKind::Text;
};

struct WorkbookSheet {
    QString name;
    // The rows holding a cell, in order; trailing empty cells left off.
    std::vector<std::vector<WorkbookCell>> rows;
};

// The sheets with a cell, in the workbook's order, hidden ones left out (an .xls
// does not tell its hidden sheets to the reader: there they are offered too).
struct Workbook {
    std::vector<WorkbookSheet> sheets;
};

// Whether the file at `path` is read as a workbook: .xlsx, .xls or .ods.
bool is_workbook_path(const QString& path);

// The file name patterns of the workbooks read: "*.xlsx", "*.xls", "*.ods".
QStringList workbook_patterns();

// Reads the workbook, read-only. Throws Error naming the file with the reader's
// message when it is not what its name says, is damaged or locked with a password,
// or holds no cell.
Workbook read_workbook(const QString& path);

}  // namespace navrik
