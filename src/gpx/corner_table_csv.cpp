/*
 * Builds the corner table as one CSV in memory and passes it to the atomic file writer. The
 * writing function checks the latitude and longitude of every row first, so a bad point throws
 * before any file is touched; corner_table_csv on its own does no such check.
 */
#include "gpx/corner_table.h"

#include "gpx/atomic_file.h"
#include "gpx/gpx_decimal.h"
#include "gpx/lon_lat_range.h"

namespace navrik {

namespace {

const QByteArray BOM = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray CRLF = QByteArrayLiteral("\r\n");

// A text of the map: quoted where RFC 4180 asks for it. A cell that begins like a
// formula would be run by a spreadsheet; a leading apostrophe keeps it text.
QByteArray text_field(const QString& text)
{
    QString value = text;
    if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()))
        value.prepend(u'\'');
    // Tested after the apostrophe is added, so =A,B ends up as "'=A,B" with the quotes outside.
    const bool quote = value.contains(u',') || value.contains(u'"') || value.contains(u'\r') || value.contains(u'\n');
    if (!quote)
        return value.toUtf8();
    return '"' + value.replace(QStringLiteral("\""), QStringLiteral("\"\"")).toUtf8() + '"';
}

QByteArray millimetres(double metres)
{
    return QByteArray::number(metres, 'f', 3);
}

}  // namespace

QByteArray corner_table_csv(const CornerTable& table)
{
    QByteArray csv = BOM;
    csv.reserve(qsizetype(table.rows.size()) * 96 + 64);
    csv += QStringLiteral("지번,점이름,위도,경도,X,Y,좌표계").toUtf8() + CRLF;
    const QByteArray system = text_field(table.system);
    for (const CornerTableRow& row : table.rows) {
        csv += text_field(row.lot) + ',' + text_field(row.name) + ',';
        csv += gpx_decimal(row.lat).toLatin1() + ',' + gpx_decimal(row.lon).toLatin1() + ',';
        // With no plane point X and Y stay empty, but this comma and the one before the system
        // still keep the row at seven fields.
        if (row.plane)
            csv += millimetres(row.plane->x_north) + ',' + millimetres(row.plane->y_east);
        else
            csv += ',';
        csv += ',' + system + CRLF;
    }
    return csv;
}

void write_corner_table_csv(const QString& out_path, const CornerTable& table)
{
    for (const CornerTableRow& row : table.rows)
        if (!is_lon_lat(row.lat, row.lon))
            throw_out_of_lon_lat_range();
    write_file_atomically(out_path, corner_table_csv(table));
}

}  // namespace navrik
