#pragma once

// Korea's coordinate systems on the Bessel 1841 ellipsoid belong to the Korean 1985
// datum. Many older maps carry a .prj that names no datum (GCS_Bessel_1841 /
// D_Bessel_1841, or one PROJ does not know) with the projection of one of them;
// PROJ then finds no datum shift and changes only the ellipsoid, which puts every
// parcel about 360 m from its place. Read as Korean 1985, EPSG's own transformation
// to WGS84 applies, good to a metre.

#include "cadastral/gdal_owners.h"

namespace navrik {

// The Korean 1985 system that `crs` stands for: the EPSG system of its projection
// (5173-5178, 2096-2098), or Korean 1985 with the same projection where EPSG has
// none (TM128/KATEC, the belts at 131° and of Jeju without the 10.405" correction).
// Null unless `crs` is projected on the Bessel ellipsoid, its datum has no shift PROJ
// knows (so a Tokyo datum or a TOWGS84 clause keeps PROJ's own reading), and its
// projection is exactly one of Korea's Bessel systems.
SpatialRefPtr korean_1985_reading(const OGRSpatialReference& crs);

}  // namespace navrik
