#pragma once

// The corner table: every corner of the selection in WGS84 and in the map's own
// system, for a receiver that stakes corners out. Written as CSV for spreadsheets.

#include "cadastral/map_plane.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace navrik {

struct CornerTableRow {
    QString lot;   // the parcel's name_raw
    QString name;  // the waypoint's name, "{lot}-{k}"
    double lat = 0.0;
    double lon = 0.0;
    std::optional<PlanePoint> plane;  // none in a geographic system
};

struct CornerTable {
    QString system;  // the map's system, "EPSG:5186" or its name
    std::vector<CornerTableRow> rows;
};

// UTF-8 with a byte-order mark (Excel then reads Hangul right), CRLF line ends, the
// header "지번,점이름,위도,경도,X,Y,좌표계", fields quoted as RFC 4180 has it.
// Latitude and longitude carry the digits of the GPX files, X and Y millimetres.
QByteArray corner_table_csv(const CornerTable& table);

// Writes it atomically like the GPX files; throws navrik::Error: the coordinate
// message when a point is not a finite longitude/latitude, or the file system's own.
void write_corner_table_csv(const QString& out_path, const CornerTable& table);

}  // namespace navrik
