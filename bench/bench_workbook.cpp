/*
 * Measures how long an .xlsx work order takes from file to matched rows. write_xlsx first makes
 * the workbook from a text sheet, outside the timing. Each repeat then reads it back, builds a new
 * LotIndex, recognises the columns and matches the rows, so no run profits from an index left by
 * the one before. The rows are counted from the last run's matches and compared with the source
 * sheet to set ok.
 */
#include "bench_workbook.h"

#include "cadastral/feature_item.h"
#include "cadastral/gdal_owners.h"
#include "lotlist/lot_columns.h"
#include "lotlist/lot_index.h"
#include "lotlist/lot_match.h"
#include "lotlist/lot_table.h"
#include "lotlist/lot_workbook.h"
#include "places/legal_dong_table.h"

#include <QTemporaryDir>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <chrono>

namespace navrik::bench {

namespace {

// An empty text is not a number here, so write_xlsx tests for empty cells before calling this.
bool whole_number(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// The sheet as Excel would save it: the header's names as text, whole numbers
// (running number, area) as numbers, the rest as text.
bool write_xlsx(const QString& path, const LotTable& table)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("XLSX");
    if (!driver || table.rows.empty())
        return false;
    GdalDatasetPtr ds(driver->Create(path.toStdString().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds)
        return false;
    OGRLayer* layer = ds->CreateLayer("작업지시", nullptr, wkbNone, nullptr);
    const QStringList& names = table.rows.front().cells;
    // Each column starts as numeric and loses that at its first non-empty cell that is not a whole
    // number: "12", "", "340" stays numeric, while one "12-3" makes the whole column text. Row 0
    // is left out because its names would turn every column into text. No row may have more cells
    // than table.columns, which sizes this vector.
    std::vector<bool> numeric(std::size_t(table.columns), true);
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        for (qsizetype c = 0; c < table.rows[r].cells.size(); ++c)
            if (!table.rows[r].cells[c].isEmpty() && !whole_number(table.rows[r].cells[c]))
                numeric[std::size_t(c)] = false;
    for (qsizetype c = 0; c < table.columns; ++c) {
        OGRFieldDefn field(c < names.size() ? names[c].toUtf8().constData() : "열",
                           numeric[std::size_t(c)] ? OFTInteger : OFTString);
        if (layer->CreateField(&field) != OGRERR_NONE)
            return false;
    }
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        OGRFeature feature(layer->GetLayerDefn());
        for (qsizetype c = 0; c < table.rows[r].cells.size(); ++c)
            if (!table.rows[r].cells[c].isEmpty())
                feature.SetField(int(c), table.rows[r].cells[c].toUtf8().constData());
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return false;
    }
    return true;
}

}  // namespace

WorkbookTiming time_xlsx_order(const FeatureItems& items, const LegalDongTable& dongs, const QString& sheet,
                               int repeat)
{
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    WorkbookTiming timing;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("작업지시.xlsx"));
    const LotTable source = read_lot_table(sheet);
    if (!write_xlsx(path, source))
        return timing;
    std::vector<LineMatch> matches;
    for (int r = 0; r < repeat; ++r) {
        const auto start = Clock::now();
        const Workbook book = read_workbook(path);
        // Both figures count from the same start, so each entry in reads is also part of the
        // matching entry in totals.
        timing.reads.push_back(since(start));
        const LotIndex index(items, dongs);
        const LotTable table = read_lot_table(book.sheets.at(0));
        const ColumnRoles roles = recognise_columns(table, index);
        matches = match_table(index, table, roles, REGION_ALL);
        timing.totals.push_back(since(start));
        // Placed after the total is taken, so that building this text is not timed.
        timing.columns = columns_text(roles);
    }
    for (const LineMatch& m : matches)
        if (!m.header)
            (m.parcels.empty() ? timing.none : m.parcels.size() == 1 ? timing.found : timing.several) += 1;
    timing.rows = timing.found + timing.several + timing.none;
    // The source's first row is its header, so a sheet of 5 rows must yield 4 counted rows.
    timing.ok = timing.rows == qsizetype(source.rows.size()) - 1;
    return timing;
}

}  // namespace navrik::bench
