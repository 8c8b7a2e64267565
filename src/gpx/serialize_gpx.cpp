/*
 * Streams a GPX document into UTF-8 XML: the root element with its attributes, then the waypoints,
 * then each track with its segments and points. Waypoints and track points share one position
 * helper, so their coordinates are formatted alike. Values are written without a range check,
 * which is left to the caller.
 */
#include "gpx/serialize_gpx.h"

#include "gpx/gpx_decimal.h"
#include "gpx/xml_safe_text.h"

#include <QXmlStreamWriter>

namespace navrik {

namespace {

const QString GPX_NAMESPACE = QStringLiteral("http://www.topografix.com/GPX/1/1");

// Call it straight after starting the element, before any child or text, because attributes can
// only join a start tag that is still open.
void write_position(QXmlStreamWriter& xml, double lat, double lon)
{
    xml.writeAttribute(QStringLiteral("lat"), gpx_decimal(lat));
    // GPX longitudes lie in [-180, 180): the antimeridian is written as -180, the same place.
    xml.writeAttribute(QStringLiteral("lon"), gpx_decimal(lon == 180.0 ? -180.0 : lon));
}

void write_name(QXmlStreamWriter& xml, const QString& name)
{
    xml.writeStartElement(QStringLiteral("name"));
    write_xml_text(xml, name);
    xml.writeEndElement();
}

}  // namespace

QByteArray serialize_gpx(const GpxDocument& document)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));

    xml.writeStartElement(QStringLiteral("gpx"));
    // Must follow the start of the root element so that the declaration lands on it; the
    // unprefixed elements below then belong to this namespace.
    xml.writeDefaultNamespace(GPX_NAMESPACE);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), xml_safe_text(document.creator));

    for (const GpxWaypoint& wpt : document.waypoints) {
        xml.writeStartElement(QStringLiteral("wpt"));
        write_position(xml, wpt.lat, wpt.lon);
        write_name(xml, wpt.name);
        xml.writeEndElement();
    }

    for (const GpxTrack& trk : document.tracks) {
        xml.writeStartElement(QStringLiteral("trk"));
        write_name(xml, trk.name);
        for (const GpxSegment& seg : trk.segments) {
            xml.writeStartElement(QStringLiteral("trkseg"));
            for (const GpxTrackPoint& pt : seg.points) {
                // An empty element still takes attributes and needs no writeEndElement(); adding
                // one would close the trkseg instead.
                xml.writeEmptyElement(QStringLiteral("trkpt"));
                write_position(xml, pt.lat, pt.lon);
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }

    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace navrik
