#pragma once

// The systems of the coordinate-system drop-down as CRSs, for the checks that try a
// map's coordinates in each to tell the user which choice would put it in place.

#include "cadastral/cadastral_layer.h"
#include "cadastral/gdal_owners.h"

#include <QString>
#include <vector>

namespace navrik {

struct PresetSystem {
    QString label;  // as the drop-down shows it
    SpatialRefPtr crs;
};

// Every entry of EPSG_PRESETS in its order: "AUTO" as the layer's .prj reads it,
// only when a code was assigned in its place; a code that cannot be resolved is
// left out.
std::vector<PresetSystem> preset_systems(const CadastralLayer& layer);

}  // namespace navrik
