#pragma once

// Work orders as workbooks, made by the tests in the three forms the office saves:
// .xlsx and .ods written as the XML their applications write (a number as the
// number, a date as the date, a sheet marked hidden), .xls written by Python's xlwt
// (GDAL writes no .xls). Each cell is given with what it holds, so one sheet can mix
// lot numbers typed as text with numbers and dates, as a real work order does.

#include "lotlist/lot_workbook.h"
#include "support/zip_fixture.h"

#include <QString>
#include <vector>

namespace navrik::test {

struct FixtureCell {
    CellKind kind = CellKind::Text;
    // Text as typed; a number as the file stores it (Excel: 17 digits or an exponent,
    // 4.1820250221004502E+18; other writers: plain digits, 4182031021100030000); a
    // date as YYYY-MM-DD.
    QString value;
};
using FixtureRow = std::vector<FixtureCell>;

struct FixtureSheet {
    QString name;
    bool hidden = false;
    std::vector<FixtureRow> rows;  // an empty row is a row without cells
};

// The work order the workbook tests read, on the district map of the lot-list tests
// (가평읍 읍내리, 대곡리, 설악면 신천리, 청평면 읍내리):
//   "작업지시": 순번 | 동리 | 지번 | PNU | 비고 — a running number, places merged
//     (left empty below the first of a group), lot numbers typed as text and one kept
//     as a number, a lot number turned into a date and one into a fraction (12.1 as
//     Excel stores it), a PNU kept as a number (in plain digits, which a driver gives
//     like the text of a PNU) and one typed as text;
//   "추가": 동리 | 지번, one row; "숨김" hidden, one row; "빈 시트" without cells.
std::vector<FixtureSheet> work_order_sheets();

// The members of an .xlsx of the sheets, in the archive's order (a test may damage
// one before it writes them with write_zip).
std::vector<ZipEntry> xlsx_entries(const std::vector<FixtureSheet>& sheets);

// Write the sheets to `path`. Throw std::runtime_error when they cannot.
void write_xlsx(const QString& path, const std::vector<FixtureSheet>& sheets);
void write_ods(const QString& path, const std::vector<FixtureSheet>& sheets);
// Through a Python 3 with xlwt (Debian's python3-xlwt). Where NAVRIK_TEST_XLS_FIXTURES
// names a folder, each workbook is kept there under a name made from what it holds,
// and taken from there when it is: the host makes them for the tests under Wine,
// which has no Python.
void write_xls(const QString& path, const std::vector<FixtureSheet>& sheets);

}  // namespace navrik::test
