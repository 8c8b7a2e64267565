#pragma once

// Coordinate reference systems as the loader uses them: always with x = easting or
// longitude and y = northing or latitude (the traditional GIS order), whatever axis
// order the EPSG definition states.

#include "cadastral/gdal_owners.h"

#include <QString>

namespace navrik {

// EPSG:code. Throws Error with the library's message when the code is unknown or
// PROJ's database cannot be found.
SpatialRefPtr spatial_ref_from_epsg(int code);

// An owned copy of `srs`, in the traditional order.
SpatialRefPtr clone_spatial_ref(const OGRSpatialReference& srs);

// A transformation from `source` to EPSG:4326 (x = longitude), or null when none can
// be made; GDAL's complaint is kept quiet. With `ballpark_allowed` false, only one
// that knows the datum shift: a ballpark one only changes the ellipsoid.
CoordTransformPtr transformation_to_wgs84(const OGRSpatialReference& source, bool ballpark_allowed = true);

// One line for the status line: "EPSG:5186" when the CRS is identified (it names
// its authority code, or PROJ finds exactly one registered CRS that it matches with
// at least 70% confidence, i.e. an equivalent definition under another name),
// otherwise the CRS's own name.
QString spatial_ref_text(const OGRSpatialReference& srs);

}  // namespace navrik
