/*
 * Turns the drop-down's table into CRS objects in table order; entries without one are dropped, so
 * positions here need not match the table's.
 */
#include "cadastral/preset_systems.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/presets.h"
#include "cadastral/spatial_ref.h"
#include "common/error.h"

namespace navrik {

std::vector<PresetSystem> preset_systems(const CadastralLayer& layer)
{
    const CadastralLayer::Impl& impl = layer.impl();
    std::vector<PresetSystem> systems;
    for (const Preset& preset : EPSG_PRESETS()) {
        if (preset.key == QLatin1String("AUTO")) {
            if (impl.file_crs)
                systems.push_back({preset.label, clone_spatial_ref(*impl.file_crs)});
            // "AUTO" is no number: toInt() would hand the EPSG lookup a 0.
            continue;
        }
        try {
            systems.push_back({preset.label, spatial_ref_from_epsg(preset.key.toInt())});
        } catch (const Error&) {
        }
    }
    return systems;
}

}  // namespace navrik
