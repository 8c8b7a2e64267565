#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace navrik {

// Ordered key/label tables behind the two drop-downs; the first row is the fallback.
struct Preset {
    QString key;
    QString label;
};
using PresetTable = std::vector<Preset>;

const PresetTable& EPSG_PRESETS();
const PresetTable& ENC_PRESETS();

// The name-column preference list, compared exactly (letter case counts).
const std::vector<QString>& NAME_FIELD_PREFERENCES();

// Key -> index of the first row with that exact key, or 0.
int preset_index_of_key(const PresetTable& presets, const QString& key);
// Label shown -> key of the first row with that exact label, or the first key.
QString preset_key_of_label(const PresetTable& presets, const QString& label);

}  // namespace navrik
