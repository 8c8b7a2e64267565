#pragma once

// Matching a list of lot numbers against a map, and what the user does with the
// result: one row per (line, parcel), the unambiguous ones checked.

#include "cadastral/feature_item.h"
#include "lotlist/list_line.h"
#include "lotlist/lot_index.h"
#include "lotlist/lot_table.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace navrik {

// The region that narrows nothing.
inline const QString REGION_ALL = QStringLiteral("전체");

struct LineMatch {
    QString text;         // the line as written
    Positions parcels;    // ascending
    bool header = false;  // the table's header: never any parcel
    NumberDamage damage = NumberDamage::None;  // a cell the spreadsheet changed: no parcel
};

// The parcels of one line read from a list: a PNU by the PNU column, a lot number
// by (산, main, sub) and category, narrowed by its place or else by `region` (legal
// dongs, none to narrow nothing); a place that names nothing in the map gives no
// parcel. Without a PNU column, places and the region are passed over.
Positions match_line(const LotIndex& index, const ListLine& line, const std::vector<LotIndex::DongId>* region);

// Every row of `table` read by `roles` (read_table_rows) and matched, the region a
// name of LotIndex::region_names() or REGION_ALL.
std::vector<LineMatch> match_table(const LotIndex& index, const LotTable& table, const ColumnRoles& roles,
                                   const QString& region);

// `text` read as a table, its columns recognised, and matched.
std::vector<LineMatch> match_list(const LotIndex& index, const QString& text, const QString& region);

// "찾음", "여러 필지 {n}" or "없음"; "제목 줄" for the table's header; for a PNU
// that a spreadsheet kept as a number, why it is not found.
QString match_result_text(const LineMatch& match);

struct MatchRow {
    qsizetype line = 0;     // into the matches
    qsizetype parcel = -1;  // a position, -1 for a line without parcel
    bool checked = false;
};

// One row per (line, parcel) in line order, one row with no parcel for a line
// without any; a line's single parcel checked, several candidates unchecked.
std::vector<MatchRow> match_rows(const std::vector<LineMatch>& matches);

// What "추가" does with the rows: appends the checked parcels in row order to
// `selection` by the selection's add rule and counts the outcome.
struct ListAddResult {
    qsizetype added = 0;      // appended (not already selected)
    qsizetype unresolved = 0;  // lines of several parcels none of which was checked
    qsizetype missing = 0;     // lines without parcel, the header not counted
};
ListAddResult add_checked_to_selection(const std::vector<LineMatch>& matches, const std::vector<MatchRow>& rows,
                                       Positions& selection);

// "지번 목록: {a}건 추가, 확인 필요 {k}줄, 없음 {m}줄"
QString list_add_status(const ListAddResult& result);

}  // namespace navrik
