#pragma once

// Whether a map's way to WGS84 knows its datum. Where PROJ knows no transformation
// of a datum it falls back to a "ballpark" one: the ellipsoid is changed and the
// datum taken to coincide with WGS84. For WGS84's own realisations (Korea 2000,
// ITRF, ...) that is right to a metre; for an older datum every parcel lands
// hundreds of metres from its place, so the loader says so.

#include "cadastral/cadastral_layer.h"
#include "cadastral/gdal_owners.h"

#include <QString>
#include <optional>

namespace navrik {

// PROJ knows a transformation of `crs` to WGS84 other than a ballpark one.
bool knows_datum_shift(const OGRSpatialReference& crs);

// The only way from `crs` to WGS84 is a ballpark one and its ellipsoid is neither
// WGS84's nor GRS80's (on those a ballpark transformation is right to a metre; they
// are not asked of PROJ at all, which keeps the common load free of the search).
bool datum_shift_unknown(const OGRSpatialReference& crs);

// The text of the "좌표계 확인" warning for a layer whose settled CRS has a datum
// without a known shift to WGS84: which datum, what that does, what to do.
// Nothing for any other layer.
std::optional<QString> datum_shift_warning(const CadastralLayer& layer);

}  // namespace navrik
