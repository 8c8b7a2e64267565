/*
 * Checks the text side of GPX output: how a coordinate becomes decimal digits, which characters a
 * name may keep, and how the whole document is laid out. The number tests compare gpx_decimal with
 * fixed examples and then with many generated values read back by strtod. The document tests fill
 * a GpxDocument, serialize it and look at the bytes or walk them with an XML reader.
 */
#include "gpx/gpx_decimal.h"
#include "gpx/serialize_gpx.h"
#include "gpx/xml_safe_text.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace navrik {
namespace {

TEST(GpxDecimal, Table)
{
    // The last rows show the limit of 24 decimal places. 1e-30 rounds to nothing and the negative
    // one loses its sign too; 1.2345678901234567e-9 would need 25 places, so its final digits 67
    // round to 7.
    const std::vector<std::pair<double, const char*>> cases{
        {127.5, "127.5"},
        {1e-7, "0.0000001"},
        {-1e-7, "-0.0000001"},
        {1.5e-10, "0.00000000015"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {-180.0, "-180"},
        {90.0, "90"},
        {37.566535, "37.566535"},
        {126.97796919, "126.97796919"},
        {127.00000000000001, "127.00000000000001"},
        {1e-30, "0"},
        {-1e-30, "0"},
        {1.2345678901234567e-9, "0.000000001234567890123457"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(gpx_decimal(value), QString::fromLatin1(expected));
    }
}

// Every coordinate comes back bit for bit, in the fewest digits, without exponent and
// with at most 24 decimal places.
TEST(GpxDecimal, ShortestRoundTripWithoutExponent)
{
    // The fixed seed gives the same values on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 random(20240521);
    std::uniform_real_distribution<double> lon(-180.0, 180.0);
    std::uniform_int_distribution<int> scale(0, 7);
    for (int i = 0; i < 20000; ++i) {
        // Dividing by 1 up to 10000000 spreads the sizes. A draw of 0.5 with the largest divisor
        // gives 5e-8, which reaches the near-zero branch below.
        const double value = lon(random) / std::pow(10.0, scale(random));
        const std::string text = gpx_decimal(value).toStdString();
        SCOPED_TRACE(text);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos);
        const auto point = text.find('.');
        ASSERT_LE(point == std::string::npos ? 0 : text.size() - point - 1, 24u);
        // A double needs at most 17 significant digits. From 1e-7 upwards the first sits no later
        // than the 7th decimal place, so the last sits no later than the 23rd and nothing is cut
        // off.
        if (std::fabs(value) < 1e-7) {
            // so near zero the digits past the 24th place are rounded off
            ASSERT_NEAR(std::strtod(text.c_str(), nullptr), value, 0.5e-24);
            continue;
        }
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value);

        char shortest[64];
        // to_chars gives the fewest digits that read back to the same double, but picks the
        // exponent form when that is shorter. Such values cannot be compared as text and are
        // skipped. It writes no terminating zero, hence the string built from two pointers.
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
        const std::string general(shortest, end);
        if (general.find('e') == std::string::npos) {
            ASSERT_EQ(text, general);
        }
    }
}

TEST(XmlSafeText, ReplacesWhatXmlCannotCarry)
{
    // Each is half of a surrogate pair; alone it is no character and cannot be written as UTF-8.
    const QChar lone_high(char16_t(0xD800));
    const QChar lone_low(char16_t(0xDC00));
    const QString fffd(QChar::ReplacementCharacter);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a proper surrogate pair

    // Tab, line feed and carriage return are the only control characters below 0x20 that XML 1.0
    // allows, while 0x7F and 0xFEFF are allowed too. Halves in the wrong order are replaced one by
    // one, giving two replacement characters. The literal after \x01 is split so that the escape
    // does not swallow the b.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("산 12-3 & <가>"), QStringLiteral("산 12-3 & <가>")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        {QString::fromUtf8("a\x01" "b\x1F" "c\x7F"), QString("a") + fffd + "b" + fffd + QString::fromUtf8("c\x7F")},
        {QString(QChar(u'\0')) + "x", fffd + "x"},
        {QString("a") + lone_high + "b", QString("a") + fffd + "b"},
        {QString("a") + lone_low, QString("a") + fffd},
        {QString(lone_low) + lone_high, fffd + fffd},
        {QString("a") + QChar(char16_t(0xFFFE)) + QChar(char16_t(0xFFFF)), QString("a") + fffd + fffd},
        {emoji + "1", emoji + "1"},
        {QString(QChar(char16_t(0xFFFD))) + QChar(char16_t(0xFEFF)), QString(QChar(char16_t(0xFFFD))) + QChar(char16_t(0xFEFF))},
    };
    for (const auto& [in, expected] : cases) {
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(xml_safe_text(in), expected);
    }
}

TEST(SerializeGpx, DeclarationNamespaceCreatorAndOrder)
{
    GpxDocument doc;
    doc.creator = QStringLiteral("NAVRIK 지적도 GPX 추출기");
    // The track is added first, yet the wpt element must come out before trk, since the GPX schema
    // fixes that order.
    doc.tracks.push_back(GpxTrack{QStringLiteral("T"), {GpxSegment{{{37.5, 127.0}, {37.6, 127.1}}}}});
    doc.waypoints.push_back(GpxWaypoint{37.5, 127.0, QStringLiteral("W-1")});

    const QByteArray bytes = serialize_gpx(doc);
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    QXmlStreamReader xml(bytes);
    QStringList elements;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        elements << xml.name().toString();
        // Asked of every element, not just the root, so a child written outside the GPX namespace
        // is caught.
        EXPECT_EQ(xml.namespaceUri(), QStringLiteral("http://www.topografix.com/GPX/1/1"));
        if (xml.name() == QStringLiteral("gpx")) {
            EXPECT_EQ(xml.attributes().value(QStringLiteral("version")), QStringLiteral("1.1"));
            EXPECT_EQ(xml.attributes().value(QStringLiteral("creator")), doc.creator);
        }
    }
    // The loop also ends on a parse error, so this must be checked before the element list is
    // trusted.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, (QStringList{"gpx", "wpt", "name", "trk", "name", "trkseg", "trkpt", "trkpt"}));
}

TEST(SerializeGpx, AntimeridianIsWrittenAsMinus180)
{
    GpxDocument doc;
    // GPX longitudes run from -180 up to but not including 180, so the same meridian has to be
    // written from its other side.
    doc.waypoints.push_back(GpxWaypoint{-16.5, 180.0, QStringLiteral("W")});
    const QByteArray bytes = serialize_gpx(doc);
    EXPECT_TRUE(bytes.contains("lon=\"-180\"")) << bytes.toStdString();
}

}  // namespace
}  // namespace navrik
