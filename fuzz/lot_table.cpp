// Pasted work orders read as tables, on arbitrary texts: every row is a piece of the
// text as written and holds no more cells than the table has columns, the roles
// found give one to each column and at most one column to every role but the place,
// and every data row is read into one line.

#include "fuzz_check.h"

#include "lotlist/lot_columns.h"
#include "lotlist/lot_index.h"
#include "lotlist/lot_table.h"
#include "places/legal_dong_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte picks how the rest becomes text: UTF-8 (the common case) or raw
    // UTF-16 units (reaches lone surrogates and every BMP code point directly).
    const QString text = (data[0] & 1)
                             ? navrik::fuzz::utf16_from_bytes(data + 1, size - 1)
                             : QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const navrik::LotTable table = navrik::read_lot_table(text);
    FUZZ_CHECK(!table.header || !table.rows.empty(), "a header without rows");
    for (const navrik::LotTable::Row& row : table.rows) {
        FUZZ_CHECK(text.contains(row.text), "a row not in the text: " + navrik::fuzz::units(row.text));
        FUZZ_CHECK(row.cells.size() <= table.columns, "more cells than columns: " + navrik::fuzz::units(row.text));
    }

    // A map without parcels: no place is known, and no lot number found.
    static const navrik::LegalDongTable dongs;
    static const navrik::LotIndex index(navrik::FeatureItems(), dongs);
    const navrik::ColumnRoles roles = navrik::recognise_columns(table, index);
    FUZZ_CHECK(qsizetype(roles.size()) == table.columns, "roles for another number of columns");
    int counts[navrik::COLUMN_ROLE_COUNT] = {};
    for (navrik::ColumnRole role : roles)
        ++counts[int(role)];
    for (int role = int(navrik::ColumnRole::Lot); role < navrik::COLUMN_ROLE_COUNT; ++role)
        FUZZ_CHECK(counts[role] <= 1, navrik::column_role_name(navrik::ColumnRole(role)) + " in two columns");
    FUZZ_CHECK(counts[int(navrik::ColumnRole::Lot)] == 0 ||
                   counts[int(navrik::ColumnRole::Main)] + counts[int(navrik::ColumnRole::Sub)] == 0,
               "a lot-number column beside main and sub number");

    const std::vector<navrik::ListLine> lines = navrik::read_table_rows(table, roles);
    FUZZ_CHECK(lines.size() == table.rows.size() - table.first_data_row(), "not one line per data row");
    return 0;
}
