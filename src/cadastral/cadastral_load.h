#pragma once

// The steps of loading a cadastral map, as the window calls them.

#include "cadastral/cadastral_layer.h"
#include "cadastral/feature_item.h"
#include "common/notice.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace navrik {

// Progress of a long read or build, in percent (0..100). Called from the calling
// thread only; may be empty.
using ProgressFn = std::function<void(int percent)>;

// Checks before reading (path, suffix, sidecars, .prj with "AUTO"). A path ending
// in ".zip" names an archive that holds the set; the checks then apply to the set
// of the .shp entry chosen inside it.
struct LoadPrecheck {
    enum class Next { Nothing, Stop, Read };
    Next next = Next::Nothing;  // Nothing: empty path or no entry chosen, leave everything as it is
    QString shp_path;           // what the reader opens, when next == Read: the trimmed
                                // path, or the GDAL path of the entry inside the archive
    Outcome stop;               // box and status, when next == Stop
};

// Picks one of the .shp entries of an archive that holds several (paths inside it,
// as listed): the chosen entry, or nothing when the user declines.
using ArchiveEntryChooser =
    std::function<std::optional<QString>(const QString& archive_path, const QStringList& entries)>;

// Without a chooser, an archive with several .shp entries ends the check as a
// declined choice does.
LoadPrecheck precheck_shapefile_set(const QString& path_text, const QString& epsg_key,
                                    const ArchiveEntryChooser& choose_entry = {});

// Reads the whole set with the encoding key ("auto", "cp949", "utf-8").
// Throws Error with the reader's message.
CadastralLayer _read_gdf_with_encoding(const QString& shp_path, const QString& encoding_key,
                                       const ProgressFn& progress = {});

// Settles the CRS for the EPSG key ("AUTO" or a code). Returns the status text to
// show at once when EPSG:5179 had to be assumed. Throws Error when a code cannot be
// assigned.
std::optional<QString> _restore_crs(CadastralLayer& layer, const QString& epsg_key);

// The name column to use: the current one if the layer has it, else the first of
// the preference list that it has, else its first attribute column.
QString choose_name_column(const QStringList& attribute_columns, const QString& current);

// One FeatureItem per usable row, geometry transformed to EPSG:4326. Throws Error
// with "Name 컬럼이 유효하지 않습니다." or "WGS84 변환 실패: {error}".
FeatureItems _build_items_from_gdf(const CadastralLayer& layer, const QString& name_field,
                                   const ProgressFn& progress = {});

}  // namespace navrik
