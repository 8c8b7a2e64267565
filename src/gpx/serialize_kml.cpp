/*
 * Streams a KML document into UTF-8 XML: name, opening view and two shared styles first, then one
 * folder per parcel with its shape and its corner points. Each placemark refers to a style by id
 * and carries an HTML description, which is the only thing its balloon shows. Map texts in that
 * HTML are escaped while it is built, and the XML writer then escapes the HTML as a whole, so the
 * two layers must both stay. The element order follows the KML schema, so moving a call can make
 * the output invalid.
 */
#include "gpx/serialize_kml.h"

#include "gpx/gpx_decimal.h"
#include "gpx/xml_safe_text.h"

#include <QXmlStreamWriter>

namespace navrik {

namespace {

const QString KML_NAMESPACE = QStringLiteral("http://www.opengis.net/kml/2.2");
// Used both as the id of the style and, after a "#", as the styleUrl of the placemarks, so the two
// cannot drift apart.
const QString PARCEL_STYLE = QStringLiteral("parcel");
const QString CORNER_STYLE = QStringLiteral("corner");
const QString CORNER_ICON = QStringLiteral("https://maps.google.com/mapfiles/kml/shapes/placemark_circle.png");

// Colours are aabbggrr. A bright yellow outline reads over any satellite picture; the
// fill barely tints it, so the ground stays visible; corners in red.
const QString OUTLINE_COLOUR = QStringLiteral("ff00ffff");
// The alpha byte 26 hex is 38 of 255, about 15 percent opaque; the other three bytes match the
// outline.
const QString FILL_COLOUR = QStringLiteral("2600ffff");
const QString CORNER_COLOUR = QStringLiteral("ff0000ff");

void text_element(QXmlStreamWriter& xml, const QString& name, const QString& text)
{
    xml.writeStartElement(name);
    write_xml_text(xml, text);
    xml.writeEndElement();
}

// Google Earth shows a description as HTML, script included: every text of the map
// goes in escaped, so an attribute value can never become markup.
QString html_lines(const QStringList& lines)
{
    QStringList escaped;
    escaped.reserve(lines.size());
    // Escaping comes before the line break replacement; the other way round the inserted tags
    // would be escaped too. "A<B", a newline and "C" become "A&lt;B<br/>C".
    for (const QString& line : lines)
        escaped << line.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>"));
    return escaped.join(QStringLiteral("<br/>"));
}

// Builds the balloon's HTML: name as heading, description lines, then a table of the attributes if
// there are any. Any new text added here needs toHtmlEscaped() as well.
QString shape_description(const KmlShape& shape)
{
    QString html = QStringLiteral("<h3>") + shape.name.toHtmlEscaped() + QStringLiteral("</h3>");
    html += html_lines(shape.description);
    if (!shape.data.empty()) {
        html += QStringLiteral("<table>");
        // Both values go into one arg() call, so a "%2" inside a column name is not taken for the
        // marker of the value.
        for (const auto& [column, value] : shape.data)
            html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(column.toHtmlEscaped(), value.toHtmlEscaped());
        html += QStringLiteral("</table>");
    }
    return html;
}

QString corner_description(const GpxWaypoint& corner)
{
    // Latitude comes first here for the reader, unlike in the coordinates element. Seven decimals
    // resolve about a centimetre of latitude.
    return QStringLiteral("<h3>%1</h3>위도 %2<br/>경도 %3")
        .arg(corner.name.toHtmlEscaped(), QString::number(corner.lat, 'f', 7), QString::number(corner.lon, 'f', 7));
}

// Gives "lon,lat" tuples separated by single spaces, with x as longitude. KML splits tuples at
// whitespace, so none may appear inside a pair. An empty list gives an empty text.
QString coordinates(const std::vector<XY>& points)
{
    QString text;
    // An estimate that saves reallocations; longer text still fits because the string grows.
    text.reserve(qsizetype(points.size()) * 40);
    for (const XY& p : points) {
        if (!text.isEmpty())
            text += u' ';
        text += gpx_decimal(p.x);
        text += u',';
        text += gpx_decimal(p.y);
    }
    return text;
}

void write_look_at(QXmlStreamWriter& xml, const std::optional<KmlLookAt>& look_at)
{
    // Without a view no element is written, and the viewer picks its own.
    if (!look_at)
        return;
    xml.writeStartElement(QStringLiteral("LookAt"));
    xml.writeTextElement(QStringLiteral("longitude"), gpx_decimal(look_at->lon));
    xml.writeTextElement(QStringLiteral("latitude"), gpx_decimal(look_at->lat));
    xml.writeTextElement(QStringLiteral("altitude"), QStringLiteral("0"));
    // Heading 0 puts north at the top and tilt 0 looks straight down; the range is in metres.
    xml.writeTextElement(QStringLiteral("heading"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("tilt"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("range"), QString::number(look_at->range_m, 'f', 1));
    xml.writeTextElement(QStringLiteral("altitudeMode"), QStringLiteral("relativeToGround"));
    xml.writeEndElement();
}

void write_styles(QXmlStreamWriter& xml)
{
    // Only the description is shown in a balloon: Google Earth's own balloon would put
    // the name and the extended data in as they are.
    const auto balloon = [&xml] {
        xml.writeStartElement(QStringLiteral("BalloonStyle"));
        // The viewer replaces this with the placemark's description, the HTML built by
        // shape_description or corner_description.
        xml.writeTextElement(QStringLiteral("text"), QStringLiteral("$[description]"));
        xml.writeEndElement();
    };

    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), PARCEL_STYLE);
    xml.writeStartElement(QStringLiteral("LineStyle"));
    xml.writeTextElement(QStringLiteral("color"), OUTLINE_COLOUR);
    xml.writeTextElement(QStringLiteral("width"), QStringLiteral("3"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("PolyStyle"));
    xml.writeTextElement(QStringLiteral("color"), FILL_COLOUR);
    xml.writeEndElement();
    balloon();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), CORNER_STYLE);
    xml.writeStartElement(QStringLiteral("IconStyle"));
    xml.writeTextElement(QStringLiteral("color"), CORNER_COLOUR);
    xml.writeTextElement(QStringLiteral("scale"), QStringLiteral("0.6"));
    xml.writeStartElement(QStringLiteral("Icon"));
    xml.writeTextElement(QStringLiteral("href"), CORNER_ICON);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("LabelStyle"));
    xml.writeTextElement(QStringLiteral("scale"), QStringLiteral("0.8"));
    xml.writeEndElement();
    balloon();
    xml.writeEndElement();
}

// The ring is written as given: its last point must already repeat the first, since nothing is
// appended to close it.
void write_ring(QXmlStreamWriter& xml, const QString& boundary, const std::vector<XY>& ring)
{
    xml.writeStartElement(boundary);
    xml.writeStartElement(QStringLiteral("LinearRing"));
    xml.writeTextElement(QStringLiteral("coordinates"), coordinates(ring));
    xml.writeEndElement();
    xml.writeEndElement();
}

void write_polygon(QXmlStreamWriter& xml, const KmlPolygon& polygon)
{
    xml.writeStartElement(QStringLiteral("Polygon"));
    write_ring(xml, QStringLiteral("outerBoundaryIs"), polygon.outer);
    for (const std::vector<XY>& hole : polygon.holes)
        write_ring(xml, QStringLiteral("innerBoundaryIs"), hole);
    xml.writeEndElement();
}

void write_line(QXmlStreamWriter& xml, const std::vector<XY>& line)
{
    xml.writeStartElement(QStringLiteral("LineString"));
    xml.writeTextElement(QStringLiteral("coordinates"), coordinates(line));
    xml.writeEndElement();
}

void write_shape(QXmlStreamWriter& xml, const KmlShape& shape)
{
    xml.writeStartElement(QStringLiteral("Placemark"));
    text_element(xml, QStringLiteral("name"), shape.name);
    text_element(xml, QStringLiteral("description"), shape_description(shape));
    xml.writeTextElement(QStringLiteral("styleUrl"), u'#' + PARCEL_STYLE);
    // The same attributes as in the balloon's table, here as structured data for programs. They
    // are plain values, so they get XML escaping but no HTML escaping.
    if (!shape.data.empty()) {
        xml.writeStartElement(QStringLiteral("ExtendedData"));
        for (const auto& [column, value] : shape.data) {
            xml.writeStartElement(QStringLiteral("Data"));
            xml.writeAttribute(QStringLiteral("name"), xml_safe_text(column));
            text_element(xml, QStringLiteral("value"), value);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // One part stays a plain Polygon, which every reader takes; more go together.
    const std::size_t parts = shape.polygons.size() + shape.lines.size();
    if (parts > 1)
        xml.writeStartElement(QStringLiteral("MultiGeometry"));
    for (const KmlPolygon& polygon : shape.polygons)
        write_polygon(xml, polygon);
    for (const std::vector<XY>& line : shape.lines)
        write_line(xml, line);
    // Must use the same condition as the opening above, or the end tag would close the Placemark
    // early.
    if (parts > 1)
        xml.writeEndElement();
    xml.writeEndElement();
}

void write_corner(QXmlStreamWriter& xml, const GpxWaypoint& corner)
{
    xml.writeStartElement(QStringLiteral("Placemark"));
    text_element(xml, QStringLiteral("name"), corner.name);
    text_element(xml, QStringLiteral("description"), corner_description(corner));
    xml.writeTextElement(QStringLiteral("styleUrl"), u'#' + CORNER_STYLE);
    xml.writeStartElement(QStringLiteral("Point"));
    // Longitude first, as KML requires.
    xml.writeTextElement(QStringLiteral("coordinates"), gpx_decimal(corner.lon) + u',' + gpx_decimal(corner.lat));
    xml.writeEndElement();
    xml.writeEndElement();
}

}  // namespace

QByteArray serialize_kml(const KmlDocument& document)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument(QStringLiteral("1.0"));

    xml.writeStartElement(QStringLiteral("kml"));
    // Has to come right after the kml element is started, so that the namespace is declared on the
    // root.
    xml.writeDefaultNamespace(KML_NAMESPACE);
    xml.writeStartElement(QStringLiteral("Document"));
    text_element(xml, QStringLiteral("name"), document.name);
    // Shows the document expanded in the viewer's list of places.
    xml.writeTextElement(QStringLiteral("open"), QStringLiteral("1"));
    write_look_at(xml, document.look_at);
    write_styles(xml);

    for (const KmlFolder& folder : document.folders) {
        xml.writeStartElement(QStringLiteral("Folder"));
        text_element(xml, QStringLiteral("name"), folder.name);
        write_look_at(xml, folder.look_at);
        // The shape precedes its corners, so it is listed first in the folder.
        write_shape(xml, folder.shape);
        for (const GpxWaypoint& corner : folder.corners)
            write_corner(xml, corner);
        xml.writeEndElement();
    }

    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace navrik
