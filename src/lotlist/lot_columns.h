#pragma once

// Which column of a pasted work order holds what.

#include "lotlist/lot_index.h"
#include "lotlist/lot_table.h"

namespace navrik {

// The roles of the columns of `table`:
// - by the header's names, when it has a header naming a column of lot numbers,
//   main numbers or PNUs whose cells read so;
// - else by what the cells hold: 19-digit numbers are the PNU, one-letter categories
//   (or their full names) the category, cells of only "산" the 산 column, names of the
//   map's legal dongs (whole trailing words, as places match) the place, and cells
//   that read as lot numbers the lot number. A running number (1, 2, 3, … in order)
//   is a lot number only where it is the one column. Where several columns read as
//   lot numbers, the one whose rows find parcels of the map most often wins, then
//   the one with more 산, sub numbers and category letters, then the leftmost.
// A role is taken where more than half of a column's filled cells show it.
ColumnRoles recognise_columns(const LotTable& table, const LotIndex& index);

}  // namespace navrik
