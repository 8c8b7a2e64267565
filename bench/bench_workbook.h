#pragma once

// A work order saved as an .xlsx: written once with GDAL's XLSX driver from a sheet's
// text, then opened as "지번 목록 파일 열기…" opens it (the workbook read, the index
// built at the dialog's first opening, the table read, its columns recognised and
// every row matched).

#include <QString>
#include <vector>

namespace navrik {
class FeatureItems;
class LegalDongTable;
}

namespace navrik::bench {

struct WorkbookTiming {
    std::vector<double> totals;  // per run: from the file to the matched rows
    std::vector<double> reads;   // per run: the workbook read alone
    long long rows = 0;          // data rows matched
    long long found = 0, several = 0, none = 0;
    QString columns;  // "열: …"
    bool ok = false;
};

// Writes `sheet` (tab-separated, its first line the header) as one sheet of an .xlsx
// in a temporary folder, whole numbers as numbers, and opens it `repeat` times.
WorkbookTiming time_xlsx_order(const FeatureItems& items, const LegalDongTable& dongs, const QString& sheet,
                               int repeat);

}  // namespace navrik::bench
