#pragma once

// The four GPX writers of the save command. Each builds its whole document first and
// writes it with write_gpx_file; every failure is a navrik::Error with the text the
// user reads. A failure raised before writing leaves any earlier file untouched.

#include "cadastral/feature_item.h"

#include <QString>

namespace navrik {

// The parcel at one position of the selection; throws navrik::Error if the position
// is not in the list.
FeatureItem selected_item(const FeatureItems& items, qsizetype position);

// One parcel's outline as one track, one segment per outline line.
void _write_gpx_line_single(const QString& out_path, const FeatureItem& item);

// The outlines of every selected parcel, one track each; parcels without an outline
// are skipped, and the file is written even when no track remains.
void _write_gpx_lines_merged(const QString& out_path, const FeatureItems& items,
                             const Positions& selection);

// One parcel's corner points as waypoints "{name_raw}-{k}", k running on across lines.
void _write_gpx_vertices_single(const QString& out_path, const FeatureItem& item,
                                double corner_angle, bool corners_only);

// The corner points of every selected parcel, each parcel numbered from 1 again.
void _write_gpx_vertices_merged(const QString& out_path, const FeatureItems& items,
                                const Positions& selection, double corner_angle,
                                bool corners_only);

}  // namespace navrik
