#pragma once

// A small map for the tests of the other formats, written as a shapefile set in
// EPSG:5186 (metres) and loaded through the program's own load: its layer (for the
// map's system) and its parcels in WGS84.

#include "cadastral/cadastral_layer.h"
#include "cadastral/feature_item.h"
#include "places/legal_dong_table.h"

#include <QString>
#include <vector>

namespace navrik::test {

struct SheetParcelSpec {
    QString jibun;
    QString pnu;
    QString wkt;  // in EPSG:5186
};

struct LoadedMap {
    QString shp_path;
    CadastralLayer layer;
    FeatureItems items;
};

// The set at `shp_path` loaded as the window loads it (encoding "자동", system AUTO),
// the lot numbers from JIBUN.
LoadedMap load_map(const QString& shp_path);

// Writes the parcels (columns JIBUN, PNU, AREA; names in CP949 without a .cpg, as the
// land registry hands them out) into `folder` and loads them.
LoadedMap load_sheet_map(const QString& folder, const std::vector<SheetParcelSpec>& parcels,
                         const QString& base_name = QStringLiteral("parcels"));

// A closed ring through the points (x, y) given, as WKT coordinates.
QString ring_wkt(const std::vector<std::pair<double, double>>& points);

// The legal-dong table the fixtures' PNUs name.
LegalDongTable sheet_legal_dongs();

// The parcels the read-back tests use, lower-left corner at (x, y): a parcel with a
// hole and a straight-on vertex, a two-part parcel, names that need escaping in XML and
// quoting in CSV, CP949-only syllables, and a neighbour.
std::vector<SheetParcelSpec> mixed_parcels(double x, double y);

}  // namespace navrik::test
