/*
 * Turns the lines read from a lot list into parcel positions of a map, then into result rows and
 * at last into additions to the selection. match_list reads text into a table and hands it to
 * match_table, which matches row by row through match_line. match_rows flattens those matches into
 * one row per candidate, and add_checked_to_selection takes both vectors back. MatchRow::line is
 * an index into the matches, so the two vectors have to come from the same run and keep their
 * order.
 */
#include "lotlist/lot_match.h"

#include "lotlist/lot_columns.h"
#include "selection/selection_ops.h"

#include <algorithm>
#include <numeric>

namespace navrik {

Positions match_line(const LotIndex& index, const ListLine& line, const std::vector<LotIndex::DongId>* region)
{
    // Tested before the kind, since a damaged line carries no number that could be looked up.
    if (line.damage != NumberDamage::None)
        return {};
    switch (line.kind) {
    case ListLine::Kind::Pnu:
        return index.find_pnu(line.pnu);
    case ListLine::Kind::Other:
        return index.find_other(line.key);
    case ListLine::Kind::Lot:
        break;
    }
    if (!index.has_pnu())
        return index.find_lot(line.lot.lot);
    // The line's own place outranks the region: a line that names a place outside the chosen
    // region is still found there.
    if (!line.lot.place.isEmpty()) {
        const std::vector<LotIndex::DongId> dongs = index.dongs_of_place(line.lot.place);
        // An empty list is not the same as a null pointer: null narrows nothing, so a place
        // unknown to the map must end here and not fall back to the whole map.
        if (dongs.empty())
            return {};
        return index.find_lot(line.lot.lot, &dongs);
    }
    return index.find_lot(line.lot.lot, region);
}

std::vector<LineMatch> match_table(const LotIndex& index, const LotTable& table, const ColumnRoles& roles,
                                   const QString& region)
{
    std::vector<LotIndex::DongId> region_dongs;
    // Kept apart from region_dongs being empty: a region without any dong still passes a pointer
    // and narrows to nothing.
    const bool narrowed = index.has_pnu() && region != REGION_ALL;
    if (narrowed)
        region_dongs = index.dongs_of_region(region);
    std::vector<LineMatch> matches;
    matches.reserve(table.rows.size());
    if (table.header)
        matches.push_back({table.rows.front().text, {}, true});
    for (const ListLine& line : read_table_rows(table, roles))
        matches.push_back({line.text, match_line(index, line, narrowed ? &region_dongs : nullptr), false, line.damage});
    return matches;
}

std::vector<LineMatch> match_list(const LotIndex& index, const QString& text, const QString& region)
{
    const LotTable table = read_lot_table(text);
    return match_table(index, table, recognise_columns(table, index), region);
}

QString match_result_text(const LineMatch& match)
{
    // The header names the columns; "없음" there would read as a lot not found.
    if (match.header)
        return QStringLiteral("제목 줄");
    if (match.damage == NumberDamage::PnuDigits)
        return QStringLiteral("PNU가 숫자로 저장되어 끝자리가 바뀌었습니다 (텍스트로 저장하세요)");
    if (match.parcels.empty())
        return QStringLiteral("없음");
    if (match.parcels.size() == 1)
        return QStringLiteral("찾음");
    return QStringLiteral("여러 필지 %1").arg(match.parcels.size());
}

std::vector<MatchRow> match_rows(const std::vector<LineMatch>& matches)
{
    // Bare lot numbers on a province's map give hundreds of rows a line: sized once.
    std::size_t count = 0;
    // A line without parcels still takes one row, hence the minimum of 1: lines with 0, 1 and 3
    // parcels reserve 5 rows.
    for (const LineMatch& match : matches)
        count += std::max<std::size_t>(1, match.parcels.size());
    std::vector<MatchRow> rows;
    rows.reserve(count);
    for (std::size_t l = 0; l < matches.size(); ++l) {
        const Positions& parcels = matches[l].parcels;
        if (parcels.empty())
            rows.push_back({qsizetype(l), -1, false});
        for (qsizetype p : parcels)
            rows.push_back({qsizetype(l), p, parcels.size() == 1});
    }
    return rows;
}

ListAddResult add_checked_to_selection(const std::vector<LineMatch>& matches, const std::vector<MatchRow>& rows,
                                       Positions& selection)
{
    ListAddResult result;
    Positions checked;
    std::vector<bool> line_checked(matches.size(), false);
    for (const MatchRow& row : rows) {
        if (!row.checked || row.parcel < 0)
            continue;
        checked.push_back(row.parcel);
        if (row.line >= 0 && std::size_t(row.line) < matches.size())
            line_checked[std::size_t(row.line)] = true;
    }
    // The selection's own rule: a parcel already there is neither added again nor moved.
    std::vector<qsizetype> all(checked.size());
    // Every index of `checked` is offered, 0 to size - 1, as the unchecked rows were left out
    // above.
    std::iota(all.begin(), all.end(), qsizetype(0));
    result.added = add_to_selection(checked, all, selection);
    for (std::size_t l = 0; l < matches.size(); ++l) {
        // Damaged lines count as missing too, because they hold no parcels. The header falls
        // through to the second test and fails it, having none either.
        if (matches[l].parcels.empty() && !matches[l].header)
            ++result.missing;
        else if (matches[l].parcels.size() > 1 && !line_checked[l])
            ++result.unresolved;
    }
    return result;
}

QString list_add_status(const ListAddResult& result)
{
    return QStringLiteral("지번 목록: %1건 추가, 확인 필요 %2줄, 없음 %3줄")
        .arg(result.added)
        .arg(result.unresolved)
        .arg(result.missing);
}

}  // namespace navrik
