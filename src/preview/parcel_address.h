#pragma once

// The address of a parcel of the list, from the map's PNU column.

#include "cadastral/feature_item.h"
#include "places/legal_dong_table.h"

#include <QString>
#include <optional>

namespace navrik {

// The address of the parcel at `position` from the map's PNU column, or nothing.
std::optional<QString> parcel_address(const LegalDongTable& table, const FeatureItems& items,
                                      qsizetype position);

}  // namespace navrik
