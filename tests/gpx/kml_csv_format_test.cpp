// The Google Earth document and the corner table as texts: what an XML reader and a
// spreadsheet read back, the coordinate digits shared with the GPX files, the KMZ
// archive, and points off the globe refused before anything is written.

#include "common/app_info.h"
#include "common/error.h"
#include "gpx/corner_table.h"
#include "gpx/kmz_archive.h"
#include "gpx/serialize_gpx.h"
#include "gpx/serialize_kml.h"
#include "gpx/write_kml_file.h"
#include "gpx_test_items.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <functional>

namespace navrik {
namespace {

// The refusal is compared as a whole text for KML, KMZ and CSV alike, so a change of wording has
// to be made here too.
const QString RANGE_MESSAGE = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");

// A parcel of two parts, the first with a hole, and two corners.
KmlDocument document(const QString& lot, double hole_lat = 37.50005)
{
    // The hole's latitude is used for its first and its last point, so the ring stays closed
    // whatever is passed. With 95.0 the hole alone leaves the globe, as latitude ends at 90.
    KmlDocument doc;
    doc.name = QStringLiteral("지적도.shp");
    doc.look_at = KmlLookAt{127.0001, 37.5001, 250.0};
    // The reference points into the folder list and would dangle if another folder were added
    // while it is in use.
    KmlFolder& folder = doc.folders.emplace_back();
    folder.name = lot;
    folder.shape.name = lot;
    folder.shape.description = {QStringLiteral("경기도 가평군 가평읍 읍내리 1"), QStringLiteral("면적 1.0 m²")};
    // The second value looks like markup on purpose; the tests follow it into the data fields and
    // into the description.
    folder.shape.data = {{QStringLiteral("JIBUN"), lot}, {QStringLiteral("NOTE"), QStringLiteral("<script>alert(1)</script>")}};
    folder.shape.polygons.push_back(
        KmlPolygon{{{127.0, 37.5}, {127.0002, 37.5}, {127.0002, 37.5002}, {127.0, 37.5}},
                   {{{127.00005, hole_lat}, {127.0001, 37.50005}, {127.0001, 37.0001}, {127.00005, hole_lat}}}});
    folder.shape.polygons.push_back(
        KmlPolygon{{{127.001, 37.5}, {127.0012, 37.5}, {127.0012, 37.5002}, {127.001, 37.5}}, {}});
    // The second corner has many decimals, so a writer that rounded coordinates would be caught.
    folder.corners = {GpxWaypoint{37.5, 127.0, lot + QStringLiteral("-1")},
                      GpxWaypoint{37.500123456789012, 127.00023456789012, lot + QStringLiteral("-2")}};
    return doc;
}

// Flat lists in document order, without the nesting, so tests find an element by its position. An
// empty error means the text was well formed.
struct XmlRead {
    QStringList names;          // every <name>, in order
    QStringList descriptions;   // every <description>
    QStringList values;         // every ExtendedData <value>
    QStringList coordinates;    // every <coordinates>
    QString error;
};

// Reading an element's text undoes the XML escaping once. A description therefore comes out as the
// HTML that a viewer would be given, with the HTML escaping still in place.
XmlRead read_xml(const QByteArray& kml)
{
    XmlRead out;
    QXmlStreamReader xml(kml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name"))
            out.names << xml.readElementText();
        else if (name == QLatin1String("description"))
            out.descriptions << xml.readElementText();
        else if (name == QLatin1String("value"))
            out.values << xml.readElementText();
        else if (name == QLatin1String("coordinates"))
            out.coordinates << xml.readElementText();
    }
    // A parse error ends the loop just as the end of the document does, so it has to be asked for
    // separately.
    if (xml.hasError())
        out.error = xml.errorString();
    return out;
}

TEST(KmlText, NamesComeBackAsTheyWereAndMapTextsNeverBecomeMarkup)
{
    // XML readers turn a raw carriage return into a line feed, so this one survives only if it is
    // written as a character reference.
    const QString lot = QStringLiteral("산 12 & <3>\r\"4\"");
    const XmlRead back = read_xml(serialize_kml(document(lot)));
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    // Document, folder, shape, two corners.
    EXPECT_EQ(back.names, (QStringList{"지적도.shp", lot, lot, lot + "-1", lot + "-2"}));
    // Data values are plain text and must come back exactly, without the second layer of escaping
    // that descriptions get.
    EXPECT_EQ(back.values, (QStringList{lot, "<script>alert(1)</script>"}));
    // Google Earth shows descriptions as HTML: the texts of the map arrive escaped.
    ASSERT_EQ(back.descriptions.size(), 3);
    for (const QString& html : back.descriptions) {
        EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << html.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("<3>"))) << html.toStdString();
    }
    EXPECT_TRUE(back.descriptions[0].contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(back.descriptions[0].contains(QStringLiteral("경기도 가평군 가평읍 읍내리 1")));
    // A character XML cannot carry becomes U+FFFD, as in the GPX files.
    const XmlRead control = read_xml(serialize_kml(document(QStringLiteral("7\x01"))));
    ASSERT_TRUE(control.error.isEmpty());
    // Position 0 is the document's name, so position 1 is the folder, which carries the lot.
    EXPECT_EQ(control.names[1], QStringLiteral("7\uFFFD"));
}

// Each coordinate is written with the very digits the GPX files give it.
TEST(KmlText, CoordinatesCarryTheDigitsOfTheGpxFiles)
{
    const KmlDocument kml = document(QStringLiteral("1"));
    GpxDocument gpx;
    gpx.creator = APP_TITLE;
    gpx.waypoints = kml.folders[0].corners;
    QXmlStreamReader reader(serialize_gpx(gpx));
    // Joined as longitude, comma, latitude, the order KML uses, so the strings can be compared as
    // they are. This also means that the corners carry no height.
    QStringList gpx_points;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("wpt"))
            gpx_points << reader.attributes().value("lon").toString() + u',' + reader.attributes().value("lat").toString();
    const XmlRead back = read_xml(serialize_kml(kml));
    ASSERT_EQ(gpx_points.size(), 2);
    // Shape rings first (outer, hole, second part), then one per corner.
    ASSERT_EQ(back.coordinates.size(), 5);
    EXPECT_EQ(back.coordinates[3], gpx_points[0]);
    EXPECT_EQ(back.coordinates[4], gpx_points[1]);
    // The rings' points read back to the very doubles they were made of.
    const QStringList outer = back.coordinates[0].split(u' ');
    // Points must be parted by a single space: line breaks or doubled spaces would change the
    // number of pieces.
    ASSERT_EQ(outer.size(), 4);
    const QStringList second = outer[1].split(u',');
    EXPECT_EQ(second[0].toDouble(), 127.0002);
    EXPECT_EQ(second[1].toDouble(), 37.5);
}

// Reads through GDAL's file layer because the path may lie inside an archive, which QFile cannot
// open. A file that cannot be opened gives an empty array, as an empty one does.
QByteArray vsi_bytes(const QString& path)
{
    VSILFILE* file = VSIFOpenL(path.toUtf8().constData(), "rb");
    if (!file)
        return {};
    QByteArray bytes;
    char buffer[4096];
    // The last block is usually shorter than the buffer, so only the bytes just read are appended;
    // a read of zero ends the loop.
    for (std::size_t n; (n = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    VSIFCloseL(file);
    return bytes;
}

TEST(KmlFiles, KmzHoldsTheDocumentAsDocKmlAtItsRootAndKmlIsItsText)
{
    QTemporaryDir dir;
    const KmlDocument doc = document(QStringLiteral("1-1"));
    write_kml_file(dir.filePath("a.kml"), doc);
    write_kmz_file(dir.filePath("a.kmz"), doc);
    const QByteArray text = test::file_bytes(dir.filePath("a.kml"));
    EXPECT_EQ(text, serialize_kml(doc));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // With this prefix GDAL shows the archive as a folder, so its root can be listed.
    const QString archive = QStringLiteral("/vsizip/") + dir.filePath("a.kmz");
    // The list ends with a null entry and is itself null when nothing can be listed. It belongs to
    // the caller, so the names are copied into Qt strings before it is freed.
    char** entries = VSIReadDir(archive.toUtf8().constData());
    const QStringList names = [&] {
        QStringList out;
        for (char** e = entries; e && *e; ++e)
            out << QString::fromUtf8(*e);
        return out;
    }();
    CSLDestroy(entries);
    EXPECT_EQ(names, QStringList{"doc.kml"});
    // The archived document must equal the KML file byte for byte, which ties both writers to one
    // serializer's output.
    EXPECT_EQ(vsi_bytes(archive + QStringLiteral("/doc.kml")), text);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
}

TEST(KmlFiles, APointOffTheGlobeLeavesTheEarlierFileAsItWas)
{
    QTemporaryDir dir;
    // The file ending picks the writer in the loop, so both formats go through the same checks.
    for (const char* name : {"a.kml", "a.kmz"}) {
        const QString target = dir.filePath(name);
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        // Only a hole is off: the writer looks at every ring, not only the outline.
        const KmlDocument doc = document(QStringLiteral("1"), 95.0);
        // Stays empty if nothing is thrown, and the comparison below then fails.
        QString message;
        try {
            if (QString::fromLatin1(name).endsWith(".kml"))
                write_kml_file(target, doc);
            else
                write_kmz_file(target, doc);
        } catch (const Error& e) {
            message = e.message();
        }
        EXPECT_EQ(message, RANGE_MESSAGE) << name;
        EXPECT_EQ(test::file_bytes(target), QByteArray("earlier")) << name;
    }
    // These are the two files the test itself made; hidden ones are counted so that a leftover
    // temporary would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A text field of the table as a spreadsheet reads it: quoted where RFC 4180 asks, and
// never as a formula.
TEST(CornerTableCsv, TextFieldsAreQuotedAsRfc4180AndNeverRunAsFormulas)
{
    // Inner quotes are doubled: say "7" becomes "say ""7""". A leading =, +, - or @ gets an
    // apostrophe in front, so a spreadsheet takes the field as text. The last case needs both
    // treatments, and the apostrophe then goes inside the quotes.
    const struct {
        const char16_t* lot;
        const char16_t* field;
    } cases[] = {
        {u"12-3대", u"12-3대"},
        {u"4,5", u"\"4,5\""},
        {u"say \"7\"", u"\"say \"\"7\"\"\""},
        {u"a\nb", u"\"a\nb\""},
        {u"=1+2", u"'=1+2"},
        {u"+7", u"'+7"},
        {u"-7", u"'-7"},
        {u"@A1", u"'@A1"},
        {u"=A1,B1", u"\"'=A1,B1\""},
    };
    for (const auto& c : cases) {
        const QString lot = QString::fromUtf16(c.lot);
        CornerTable table;
        table.system = QStringLiteral("EPSG:5186");
        // Plane coordinates come out with exactly three decimals, 550000.1234 as 550000.123 and
        // 200000.5 as 200000.500, while latitude and longitude keep their short form.
        table.rows.push_back(CornerTableRow{lot, QStringLiteral("n"), 37.5, 127.25, PlanePoint{550000.1234, 200000.5}});
        const QString csv = QString::fromUtf8(corner_table_csv(table));
        // Section 0 is the header and section 1 the first row. Splitting at CRLF leaves the bare
        // line feed inside the quoted field alone.
        const QString row = csv.section(QStringLiteral("\r\n"), 1, 1);
        EXPECT_EQ(row, QString::fromUtf16(c.field) + QStringLiteral(",n,37.5,127.25,550000.123,200000.500,EPSG:5186"))
            << lot.toStdString();
    }
}

TEST(CornerTableCsv, BomCrlfHeaderAndNoPlaneCoordinatesWithoutAPlane)
{
    CornerTable table;
    table.system = QStringLiteral("EPSG:4326");
    // Without a plane point X and Y stay empty, but their commas remain, so the system's name
    // keeps its column.
    table.rows.push_back(CornerTableRow{QStringLiteral("1"), QStringLiteral("1-1"), 37.5, 127.0, std::nullopt});
    table.rows.push_back(CornerTableRow{QStringLiteral("1"), QStringLiteral("1-2"), -33.25, -70.5, std::nullopt});
    const QByteArray csv = corner_table_csv(table);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // The byte order mark takes three bytes in UTF-8 and is cut off before the text is split.
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    // The empty last entry shows that the final row ends with a line break too.
    EXPECT_EQ(lines, (QStringList{"지번,점이름,위도,경도,X,Y,좌표계", "1,1-1,37.5,127,,,EPSG:4326",
                                  "1,1-2,-33.25,-70.5,,,EPSG:4326", ""}));
}

TEST(CornerTableCsv, APointOffTheGlobeIsRefusedBeforeWriting)
{
    QTemporaryDir dir;
    CornerTable table;
    // Plane metres stand where degrees belong, so both values are out of range.
    table.rows.push_back(CornerTableRow{QStringLiteral("1"), QStringLiteral("1-1"), 550000.0, 200000.0, std::nullopt});
    QString message;
    try {
        write_corner_table_csv(dir.filePath("t.csv"), table);
    } catch (const Error& e) {
        message = e.message();
    }
    EXPECT_EQ(message, RANGE_MESSAGE);
    // Neither the table nor a temporary file, hidden or not, may have been created.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace navrik
