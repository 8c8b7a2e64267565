#pragma once

// The Google Earth document of the selection.

#include "gpx/kml_document.h"
#include "places/legal_dong_table.h"
#include "sheet/export_parcels.h"

namespace navrik {

// One folder per parcel, named by its lot number, holding its shape (described by its
// address, area and perimeter, with its attribute values as extended data) and its
// corners; the camera frames the whole selection, and each folder its own parcel.
// `map_name` names the document.
KmlDocument kml_document(const std::vector<ExportParcel>& parcels, const FeatureItems& items,
                         const QString& map_name, const LegalDongTable& legal_dongs);

// Straight down on the middle of `box`, from high enough to see all of it.
KmlLookAt look_at_box(const GeoBox& box);

}  // namespace navrik
