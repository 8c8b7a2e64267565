#pragma once

// Cadastral maps of Korea lie in Korea. A map that lands elsewhere after its
// coordinates were transformed was nearly always read in the wrong input system
// (a wrong pick, or a .prj that lies); the loader says so, and names the systems of
// the drop-down that would put it in place.

#include "cadastral/cadastral_layer.h"

#include <QString>
#include <optional>

namespace navrik {

// South Korea with every island, Baengnyeongdo and Marado to Dokdo, in degrees.
struct KoreaArea {
    static constexpr double kMinLon = 124.0, kMaxLon = 132.0, kMinLat = 33.0, kMaxLat = 39.0;
};

// The text of the warning when the WGS84 extent of the layer's parcels, as its first
// parcel-list build gathered it, is not wholly inside the area; nothing when it is
// (or when nothing was converted yet). Each system of the coordinate-system
// drop-down is tried on the layer's own source extent ("AUTO" with the CRS of its
// .prj file, when a code was assigned in its place).
std::optional<QString> korea_extent_warning(const CadastralLayer& layer);

}  // namespace navrik
