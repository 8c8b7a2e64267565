// GPX serialisation of arbitrary names and coordinates. Every document of finite
// coordinates serialises to well-formed XML (two parsers agree), every name comes
// back as written with only the characters XML 1.0 cannot carry replaced by U+FFFD,
// every coordinate reads back as the same number in xsd:decimal form, and a
// document within latitude/longitude range validates against the GPX 1.1 schema.
// A document with a coordinate that is not finite or out of range is refused by the
// file writer before any file is touched.

#include "fuzz_check.h"

#include "gpx/serialize_gpx.h"
#include "gpx/write_gpx_file.h"
#include "common/error.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace navrik;

// What an XML 1.0 document can carry of `text`: every code point outside the Char
// production (and every unpaired surrogate) becomes U+FFFD.
QString xml_representable(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(text.at(i));
            out.append(text.at(++i));
            continue;
        }
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        out.append(allowed ? QChar(u) : QChar(QChar::ReplacementCharacter));
    }
    return out;
}

QString name(FuzzedDataProvider& in)
{
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 40));
    return fuzz::utf16_from_bytes(bytes.data(), bytes.size());
}

double coordinate(FuzzedDataProvider& in, double limit)
{
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return in.ConsumeFloatingPoint<double>();  // anything, NaN and infinities included
    case 1: return in.PickValueInArray({limit, -limit, 0.0, -0.0, 5e-324, -1e-9, 1e-300,
                                        std::nextafter(limit, 0.0), std::nextafter(limit, 1e300)});
    default: return in.ConsumeFloatingPointInRange<double>(-limit, limit);
    }
}

struct Parsed {
    QStringList waypoint_names, track_names;
    std::vector<std::pair<QString, QString>> positions;  // lat, lon texts in document order
    QString creator;
};

Parsed parse_back(const QByteArray& xml)
{
    Parsed p;
    QXmlStreamReader reader(xml);
    QString parent;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView element = reader.name();
        if (element == u"gpx") {
            p.creator = reader.attributes().value(QLatin1String("creator")).toString();
        } else if (element == u"wpt" || element == u"trkpt") {
            p.positions.emplace_back(reader.attributes().value(QLatin1String("lat")).toString(),
                                     reader.attributes().value(QLatin1String("lon")).toString());
            if (element == u"wpt")
                parent = QStringLiteral("wpt");
        } else if (element == u"trk") {
            parent = QStringLiteral("trk");
        } else if (element == u"name") {
            (parent == u"wpt" ? p.waypoint_names : p.track_names).append(reader.readElementText());
        }
    }
    FUZZ_CHECK(!reader.hasError(), "not well-formed: " + reader.errorString() + "\n" + QString::fromUtf8(xml));
    return p;
}

void check_number(const QString& text, double expected)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    FUZZ_CHECK(decimal.match(text).hasMatch(), "not an xsd:decimal: " + text);
    bool ok = false;
    const double back = text.toDouble(&ok);
    FUZZ_CHECK(ok, "unreadable number " + text);
    // Digits past the 24th decimal are rounded off on purpose; all else is exact.
    const bool same = back == expected || (std::fabs(expected) < 1e-8 && std::fabs(back - expected) <= 1e-24);
    FUZZ_CHECK(same, QString::asprintf("%.17g written as ", expected) + text);
}

xmlSchemaPtr gpx_schema()
{
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(NAVRIK_GPX_XSD);
    xmlSchemaPtr schema = ctx ? xmlSchemaParse(ctx) : nullptr;
    xmlSchemaFreeParserCtxt(ctx);
    if (!schema) {
        std::fprintf(stderr, "cannot load %s\n", NAVRIK_GPX_XSD);
        std::abort();
    }
    return schema;
}

void check_schema(const QByteArray& xml)
{
    static xmlSchemaPtr schema = gpx_schema();
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "fuzz.gpx", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    FUZZ_CHECK(doc != nullptr, "libxml2 finds it not well-formed:\n" + QString::fromUtf8(xml));
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    const int rc = xmlSchemaValidateDoc(valid, doc);
    xmlSchemaFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    FUZZ_CHECK(rc == 0, "not valid GPX 1.1:\n" + QString::fromUtf8(xml));
}

bool in_range(double lat, double lon)
{
    return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

}  // namespace

void ignore_generic_error(void*, const char*, ...) {}
void ignore_structured_error(void*, xmlErrorPtr) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlInitParser();
    // Schema errors go to the FUZZ_CHECK message, not to a flood on stderr.
    xmlSetGenericErrorFunc(nullptr, ignore_generic_error);
    xmlSetStructuredErrorFunc(nullptr, ignore_structured_error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    GpxDocument doc;
    doc.creator = name(in);
    std::vector<std::pair<double, double>> positions;  // lat, lon as given
    const int waypoints = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < waypoints; ++i) {
        const double lat = coordinate(in, 90.0), lon = coordinate(in, 180.0);
        doc.waypoints.push_back(GpxWaypoint{lat, lon, name(in)});
        positions.emplace_back(lat, lon);
    }
    const int tracks = in.ConsumeIntegralInRange<int>(0, 3);
    for (int t = 0; t < tracks && in.remaining_bytes() > 0; ++t) {
        GpxTrack& track = doc.tracks.emplace_back();
        track.name = name(in);
        const int segments = in.ConsumeIntegralInRange<int>(0, 3);
        for (int s = 0; s < segments; ++s) {
            GpxSegment& segment = track.segments.emplace_back();
            const int points = in.ConsumeIntegralInRange<int>(0, 5);
            for (int k = 0; k < points; ++k) {
                const double lat = coordinate(in, 90.0), lon = coordinate(in, 180.0);
                segment.points.push_back(GpxTrackPoint{lat, lon});
                positions.emplace_back(lat, lon);
            }
        }
    }

    bool finite = true, within = true;
    for (const auto& [lat, lon] : positions) {
        finite = finite && std::isfinite(lat) && std::isfinite(lon);
        within = within && in_range(lat, lon);
    }

    if (!within) {
        // Refused before the (impossible) path is even tried: the message is ours, not the OS's.
        try {
            write_gpx_file(QStringLiteral("/nonexistent-navrik-fuzz/out.gpx"), doc);
            FUZZ_CHECK(false, "a document with a coordinate out of range was written");
        } catch (const Error& e) {
            FUZZ_CHECK(e.message().contains(QStringLiteral("입력좌표계")), "unexpected refusal: " + e.message());
        }
    }
    if (!finite)
        return 0;  // the serialiser's precondition

    const QByteArray xml = serialize_gpx(doc);
    const Parsed back = parse_back(xml);
    FUZZ_CHECK(back.creator == xml_representable(doc.creator), "creator changed: " + fuzz::units(back.creator));
    FUZZ_CHECK(back.waypoint_names.size() == qsizetype(doc.waypoints.size()), "waypoint count changed");
    for (size_t i = 0; i < doc.waypoints.size(); ++i)
        FUZZ_CHECK(back.waypoint_names[qsizetype(i)] == xml_representable(doc.waypoints[i].name),
                   "waypoint name " + fuzz::units(doc.waypoints[i].name) + " came back as " +
                       fuzz::units(back.waypoint_names[qsizetype(i)]));
    FUZZ_CHECK(back.track_names.size() == qsizetype(doc.tracks.size()), "track count changed");
    for (size_t i = 0; i < doc.tracks.size(); ++i)
        FUZZ_CHECK(back.track_names[qsizetype(i)] == xml_representable(doc.tracks[i].name),
                   "track name " + fuzz::units(doc.tracks[i].name) + " came back as " +
                       fuzz::units(back.track_names[qsizetype(i)]));
    FUZZ_CHECK(back.positions.size() == positions.size(), "point count changed");
    for (size_t i = 0; i < positions.size(); ++i) {
        const auto [lat, lon] = positions[i];
        check_number(back.positions[i].first, lat);
        // The antimeridian may be written as -180 (the schema's range is [-180, 180)).
        check_number(back.positions[i].second, lon == 180.0 ? -180.0 : lon);
    }
    if (within)
        check_schema(xml);
    return 0;
}
