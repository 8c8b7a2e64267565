/*
 * Holds the fixed choices of coordinate system, text encoding and name column in tables built on
 * first use and then shared by reference. Two linear lookups go from key to index and from label
 * to key, and both fall back to the first entry, so that entry is the default.
 */
#include "cadastral/presets.h"

namespace navrik {

// Apart from "AUTO", preset_systems() parses each key with toInt(), so a key must be a bare EPSG
// number.
const PresetTable& EPSG_PRESETS()
{
    static const PresetTable table{
        {QStringLiteral("AUTO"), QStringLiteral("AUTO(파일/PRJ)")},
        {QStringLiteral("5179"), QStringLiteral("5179 (Korea 2000 / Unified CS)")},
        {QStringLiteral("5186"), QStringLiteral("5186 (Korea 2000 / Central Belt 2010)")},
        {QStringLiteral("5185"), QStringLiteral("5185 (Korea 2000 / West Belt 2010)")},
        {QStringLiteral("5187"), QStringLiteral("5187 (Korea 2000 / East Belt 2010)")},
        {QStringLiteral("32652"), QStringLiteral("32652 (WGS84 / UTM 52N)")},
        {QStringLiteral("4326"), QStringLiteral("4326 (WGS84 경위도)")},
    };
    return table;
}

const PresetTable& ENC_PRESETS()
{
    static const PresetTable table{
        {QStringLiteral("auto"), QStringLiteral("자동")},
        {QStringLiteral("cp949"), QStringLiteral("CP949")},
        {QStringLiteral("utf-8"), QStringLiteral("UTF-8")},
    };
    return table;
}

// Order is priority: with no current column to keep, choose_name_column() picks "JIBUN" over "PNU"
// when a map has both.
const std::vector<QString>& NAME_FIELD_PREFERENCES()
{
    static const std::vector<QString> names{
        QStringLiteral("name"),  QStringLiteral("NAME"), QStringLiteral("JIBUN"),
        QStringLiteral("jibun"), QStringLiteral("지번"), QStringLiteral("PNU"),
        QStringLiteral("pnu"),
    };
    return names;
}

int preset_index_of_key(const PresetTable& presets, const QString& key)
{
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].key == key)
            return int(i);
    return 0;
}

QString preset_key_of_label(const PresetTable& presets, const QString& label)
{
    for (const Preset& p : presets)
        if (p.label == label)
            return p.key;
    // front() needs a table with at least one entry.
    return presets.front().key;
}

}  // namespace navrik
