#pragma once

#include "gpx/corner_table.h"
#include "sheet/export_parcels.h"

namespace navrik {

// Every corner of the parcels, parcel by parcel in their order and in waypoint order
// within each; `system` names the map's system.
CornerTable corner_table(const std::vector<ExportParcel>& parcels, const QString& system);

}  // namespace navrik
