#include "lotlist/lot_columns.h"

#include "lotlist/lot_match.h"

#include <algorithm>

namespace navrik {

namespace {

// What the filled cells of one column hold, over the data rows.
struct ColumnStats {
    qsizetype filled = 0;
    qsizetype pnus = 0;        // a 19-digit number
    qsizetype lots = 0;        // a lot number, perhaps with a place in front
    qsizetype shaped = 0;      // of those, with 산, a sub number, a category or a place
    qsizetype places = 0;      // the name of legal dongs of the map, no lot number
    qsizetype categories = 0;  // a category letter or name
    qsizetype mountains = 0;   // "산"
    qsizetype damaged = 0;     // numbers and dates a spreadsheet made of what was typed
    qsizetype dates = 0;       // of those, dates
    bool running = true;       // whole numbers, each one more than the one before

    bool shows(qsizetype count) const { return count > 0 && 2 * count > filled; }
    // Lot numbers, counting those a spreadsheet turned into dates (3-1 into
    // 2024-03-01) where the column holds lot numbers too: a column of survey dates
    // alone is no lot column, and fractions are an area's sooner than a lot number's.
    qsizetype lot_cells() const { return lots + (lots > 0 ? dates : 0); }
};

std::vector<ColumnStats> column_stats(const LotTable& table, const LotIndex& index)
{
    std::vector<ColumnStats> stats(std::size_t(table.columns));
    std::vector<qint64> previous(stats.size(), -1);
    for (std::size_t r = table.first_data_row(); r < table.rows.size(); ++r) {
        const LotTable::Row& row = table.rows[r];
        const QStringList& cells = row.cells;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QString& cell = cells[c];
            if (cell.isEmpty())
                continue;
            ColumnStats& s = stats[std::size_t(c)];
            ++s.filled;
            // A PNU the spreadsheet kept as a number still marks the PNU column, so that
            // its rows say why they find nothing; dates and fractions show no role.
            if (const NumberDamage damage = cell_damage(row, c); damage != NumberDamage::None) {
                s.pnus += damage == NumberDamage::PnuDigits ? 1 : 0;
                s.damaged += damage == NumberDamage::NotLot ? 1 : 0;
                s.dates += cell_is_date(row, c) ? 1 : 0;
                s.running = false;
                continue;
            }
            const ListLine line = parse_list_line(cell);
            if (line.kind == ListLine::Kind::Pnu) {
                ++s.pnus;
            } else if (line.kind == ListLine::Kind::Lot) {
                ++s.lots;
                const LotNumber& lot = line.lot.lot;
                if (lot.mountain || lot.sub != 0 || lot.category != 0 || !line.lot.place.isEmpty())
                    ++s.shaped;
            } else if (index.has_pnu() && !index.dongs_of_place(words_of(cell)).empty()) {
                ++s.places;
            }
            if (land_category_of(cell) != 0)
                ++s.categories;
            if (cell == u"산")
                ++s.mountains;
            bool whole = true;
            const qint64 value = cell.toLongLong(&whole);
            whole = whole && cell.front().isDigit();  // no sign
            qint64& before = previous[std::size_t(c)];
            s.running = s.running && whole && (before < 0 || value == before + 1);
            before = value;
        }
    }
    for (ColumnStats& s : stats)
        s.running = s.running && s.filled >= 2;
    return stats;
}

// The header's roles, where they name a key column whose cells read as lot numbers
// or PNUs (a header shifted against its data reads them elsewhere). Cells a
// spreadsheet changed still count: the column the header names 지번 stays the lot
// column, and its dates find nothing, where another column's areas or running
// numbers would be taken for lot numbers.
bool header_fits(const ColumnRoles& roles, const std::vector<ColumnStats>& stats)
{
    if (!has_key_column(roles))
        return false;
    for (std::size_t c = 0; c < roles.size(); ++c) {
        const ColumnRole role = roles[c];
        if (role != ColumnRole::Lot && role != ColumnRole::Main && role != ColumnRole::Pnu)
            continue;
        const ColumnStats& s = stats[c];
        if (s.filled == 0 || s.shows(s.lots + s.pnus + s.damaged))
            return true;
    }
    return false;
}

// Rows of `table` read with `roles` that find at least one parcel.
qsizetype rows_found(const LotTable& table, const ColumnRoles& roles, const LotIndex& index)
{
    qsizetype found = 0;
    for (const ListLine& line : read_table_rows(table, roles))
        found += match_line(index, line, nullptr).empty() ? 0 : 1;
    return found;
}

// Whether the row holds nothing past its first cell (a spreadsheet pads a copied or
// saved row with empty cells to the width of the range).
bool one_cell(const LotTable::Row& row)
{
    return std::all_of(row.cells.begin() + std::min<qsizetype>(1, row.cells.size()), row.cells.end(),
                       [](const QString& cell) { return cell.isEmpty(); });
}

}  // namespace

ColumnRoles recognise_columns(const LotTable& table, const LotIndex& index)
{
    ColumnRoles roles(std::size_t(table.columns), ColumnRole::None);
    // A header of several names over rows of one cell each ("동리, 지번, 지목" above
    // "읍내리 12-1"): the rows are a plain list's lines, each read whole.
    if (table.header && table.rows.front().cells.size() >= 2 && table.rows.size() > 1 &&
        std::all_of(table.rows.begin() + 1, table.rows.end(), one_cell))
        return roles;
    const std::vector<ColumnStats> stats = column_stats(table, index);
    if (table.header) {
        // From the right: where a header names a role twice, the leftmost column keeps it.
        const QStringList& names = table.rows.front().cells;
        for (qsizetype c = names.size() - 1; c >= 0; --c)
            if (const ColumnRole role = header_role(names[c]); role != ColumnRole::None)
                roles = with_role(std::move(roles), c, role);
        if (header_fits(roles, stats))
            return roles;
        roles.assign(roles.size(), ColumnRole::None);
    }

    // The free column with the highest count that more than half its cells show.
    const auto take = [&](ColumnRole role, qsizetype ColumnStats::*count) {
        qsizetype best = -1;
        for (std::size_t c = 0; c < stats.size(); ++c) {
            const ColumnStats& s = stats[c];
            const bool more = best < 0 || s.*count > stats[std::size_t(best)].*count;
            if (roles[c] == ColumnRole::None && s.shows(s.*count) && more)
                best = qsizetype(c);
        }
        if (best >= 0)
            roles[std::size_t(best)] = role;
    };
    take(ColumnRole::Pnu, &ColumnStats::pnus);
    take(ColumnRole::Category, &ColumnStats::categories);
    take(ColumnRole::Place, &ColumnStats::places);
    for (std::size_t c = 0; c < stats.size(); ++c) {
        if (roles[c] == ColumnRole::None && stats[c].filled > 0 && stats[c].mountains == stats[c].filled) {
            roles[c] = ColumnRole::Mountain;
            break;
        }
    }

    std::vector<std::size_t> candidates;
    for (std::size_t c = 0; c < stats.size(); ++c)
        if (roles[c] == ColumnRole::None && stats[c].shows(stats[c].lot_cells()) &&
            (table.columns == 1 || !stats[c].running))
            candidates.push_back(c);
    if (candidates.empty())
        return roles;
    std::size_t lot = candidates.front();
    if (candidates.size() > 1) {
        qsizetype best_found = -1;
        for (std::size_t c : candidates) {
            ColumnRoles trial = roles;
            trial[c] = ColumnRole::Lot;
            // Rows whose lot number became a date were lot numbers too: another
            // column's numbers are not to find parcels in their place.
            const qsizetype found = rows_found(table, trial, index) + stats[c].dates;
            if (found > best_found || (found == best_found && stats[c].shaped > stats[lot].shaped)) {
                best_found = found;
                lot = c;
            }
        }
    }
    roles[lot] = ColumnRole::Lot;
    return roles;
}

}  // namespace navrik
