#pragma once

#include "cadastral/feature_item.h"

#include <vector>

namespace navrik {

// Appends the parcels behind the chosen found-list rows (ascending) that are not yet
// selected, in row order; returns how many were appended. Rows outside `found` are ignored.
qsizetype add_to_selection(const Positions& found, const std::vector<qsizetype>& rows,
                           Positions& selection);

// Deletes the selection entries at the given rows, highest first; rows that do not
// exist are passed over.
void remove_from_selection(Positions& selection, std::vector<qsizetype> rows);

}  // namespace navrik
