#pragma once

// The core steps of "open a map, then save the selection", as the window runs them,
// for tests that feed them damaged sets and hostile folders.

#include "cadastral/feature_item.h"
#include "common/notice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace navrik::test {

struct LoadResult {
    enum class End { Stopped, Failed, NoAttributes, Built };
    End end = End::Stopped;
    Outcome stop;          // the precheck's box and status (Stopped)
    QString message;       // navrik::Error's text (Failed)
    QString failed_step;   // "read", "crs" or "build" (Failed)
    std::optional<QString> crs_status;  // what _restore_crs asked to show (EPSG:5179 assumed)
    QString crs_text;      // the settled CRS as the status line gives it
    QStringList columns;   // attribute columns of the layer read
    QString name_column;   // the column chosen (Built)
    std::vector<std::vector<std::optional<QString>>> values;  // every row's values as text, before the build
    FeatureItems items;    // the parcels built (Built)
};

// precheck_shapefile_set, _read_gdf_with_encoding, _restore_crs, choose_name_column and
// _build_items_from_gdf in the order of a load. A navrik::Error ends it as Failed;
// any other exception escapes to the test.
LoadResult run_load_path(const QString& shp_path, const QString& encoding_key = QStringLiteral("auto"),
                         const QString& epsg_key = QStringLiteral("AUTO"));

const char* end_name(LoadResult::End end);

// Every entry of a folder, hidden ones included, sorted.
QStringList folder_entries(const QString& folder);

QByteArray read_file(const QString& path);
void write_file(const QString& path, const QByteArray& bytes);

// 2D little-endian ISO WKB of a one-ring polygon, for parcels no loader would make
// (NaN, infinities, coordinates out of range).
QByteArray polygon_wkb(const std::vector<std::pair<double, double>>& ring);

}  // namespace navrik::test

// Readable texts in test failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
