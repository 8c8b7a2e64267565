/*
 * Flattens the parcels' corners into one table, a row per corner; a parcel without corners adds
 * none.
 */
#include "sheet/export_corner_table.h"

namespace navrik {

CornerTable corner_table(const std::vector<ExportParcel>& parcels, const QString& system)
{
    CornerTable table;
    table.system = system;
    for (const ExportParcel& parcel : parcels)
        for (std::size_t k = 0; k < parcel.corners.size(); ++k) {
            const GpxWaypoint& w = parcel.corners[k];
            // `plane` runs parallel to `corners`, so it needs an entry for every k.
            table.rows.push_back(CornerTableRow{parcel.lot, w.name, w.lat, w.lon, parcel.plane[k]});
        }
    return table;
}

}  // namespace navrik
