// Valid small shapefile sets, damaged the ways files get damaged in the wild (cut
// short, headers that lie, indexes pointing nowhere, junk sidecars, shapes of no use,
// coordinates that are not numbers), fed through the load path. Each must end in a
// load of what GDAL can read or in a navrik::Error with a message, never a crash;
// whatever is built must save to valid GPX or fail cleanly. Sets whose members
// disagree must fail with the message that names the file and the first record at
// fault; what real writers leave (a missing or doubled end mark, a FoxPro header, a
// pad after the last shape, records GDAL rewrote at the end) must load unchanged.

#include "corpus/load_path.h"

#include "cadastral/gdal_owners.h"
#include "gpx/save_gpx.h"
#include "support/gpx_check.h"
#include "support/shapefile_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

namespace navrik::test {
namespace {

// NaN compares false with every number, so a range check written as x < low or x > high lets it
// pass, while it catches the infinities.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---- byte patching -------------------------------------------------------------

void put_be32(QByteArray& b, qsizetype at, quint32 v)
{
    // A field that does not lie wholly within the bytes is left alone: in a 10-byte array a write
    // at 6 goes in, one at 7 does nothing. The other put_ helpers keep the same rule for their
    // widths.
    if (at + 4 <= b.size())
        qToBigEndian(v, b.data() + at);
}
// .shp and .shx mix byte orders: file code, lengths, offsets and record numbers are big-endian,
// while shape types, counts and coordinates are little-endian. The .dbf numbers patched here are
// little-endian.
void put_le32(QByteArray& b, qsizetype at, quint32 v)
{
    if (at + 4 <= b.size())
        qToLittleEndian(v, b.data() + at);
}
void put_le16(QByteArray& b, qsizetype at, quint16 v)
{
    if (at + 2 <= b.size())
        qToLittleEndian(v, b.data() + at);
}
void put_f64(QByteArray& b, qsizetype at, double v)
{
    if (at + 8 <= b.size())
        qToLittleEndian(v, b.data() + at);
}
// Unlike the put_ helpers, the readers check no bounds: the field must lie inside the bytes. Cases
// that cut a member therefore read the lengths they need before the cut.
quint32 be32(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}
quint32 le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Byte offset of record `i` (its 8-byte header) in a .shp, found by walking the headers.
qsizetype shp_record(const QByteArray& shp, int i)
{
    // The file header takes 100 bytes. The second four bytes of a record header give the content
    // length in 16-bit units. A five-point square has 44 + 4 + 80 = 128 bytes of content, stored
    // as 64, so the record after it starts at 100 + 8 + 128 = 236. The headers before record i
    // must still be intact.
    qsizetype at = 100;
    for (int k = 0; k < i; ++k)
        at += 8 + qsizetype(be32(shp, at + 4)) * 2;
    return at;
}

// Polygon record content: type(4) bbox(32) numParts(4) numPoints(4) parts(4n) points(16m).
qsizetype first_point(const QByteArray& shp, int record)
{
    // With one ring the points start 48 bytes into the content, with the three rings of record 2
    // at 44 + 12 = 56. The part count is read from the bytes, so this offset must be taken before
    // that count is damaged.
    const qsizetype content = shp_record(shp, record) + 8;
    return content + 44 + qsizetype(le32(shp, content + 36)) * 4;
}

// .dbf: header length and record length from the header.
qsizetype dbf_header(const QByteArray& dbf) { return le16(dbf, 8); }
// The record length counts the one-byte deletion flag as well as the field widths. The header
// length is 32 bytes, 32 more for each field and 1 for the terminator: 129 for three fields with
// nothing added.
qsizetype dbf_record(const QByteArray& dbf) { return le16(dbf, 10); }

using Damage = std::function<void(QByteArray&)>;

// The length is worked out when the damage is applied, since it can depend on the bytes written
// for the case. The bound turns a negative result into an empty member and one past the end into
// no change.
Damage truncate_at(std::function<qsizetype(const QByteArray&)> where)
{
    return [where](QByteArray& b) { b.truncate(qBound<qsizetype>(0, where(b), b.size())); };
}
Damage truncate_at(qsizetype at)
{
    return truncate_at([at](const QByteArray&) { return at; });
}
// Every byte of a literal, NULs included.
template <std::size_t N>
QByteArray bytes_of(const char (&literal)[N])
{
    // N counts the literal's closing NUL, which is left out. Handing the literal straight to
    // QByteArray would stop at its first NUL and lose the bytes behind it.
    return QByteArray(literal, qsizetype(N - 1));
}

Damage replace_with(QByteArray bytes)
{
    // The old content plays no part, so the same damage serves for a member that does not exist
    // yet.
    return [bytes](QByteArray& b) { b = bytes; };
}

// .shx entries i and j (0-based) swapped: each record gets the other's shape.
Damage swap_entries(int i, int j)
{
    return [i, j](QByteArray& b) {
        // Entry i is saved first because the next two writes overwrite it. Offset and length move
        // together, so both entries still describe real records and only their places are wrong.
        const quint32 at_i = be32(b, 100 + 8 * i), length_i = be32(b, 100 + 8 * i + 4);
        put_be32(b, 100 + 8 * i, be32(b, 100 + 8 * j));
        put_be32(b, 100 + 8 * i + 4, be32(b, 100 + 8 * j + 4));
        put_be32(b, 100 + 8 * j, at_i);
        put_be32(b, 100 + 8 * j + 4, length_i);
    };
}

// Extra bytes right after the .dbf's field terminator, counted in its header length.
Damage grow_dbf_header(QByteArray extra, char version)
{
    return [extra, version](QByteArray& b) {
        // The old length is read before the insert because it is also the place where the records
        // begin. Three extra bytes turn a header of 129 into 132 and move the records back by 3;
        // under the old length they would be read 3 bytes too early.
        const qsizetype header = dbf_header(b);
        b.insert(header, extra);
        b[0] = version;
        put_le16(b, 8, quint16(header + extra.size()));
    };
}

// The byte that ends the field descriptors, where the header length puts it, replaced.
Damage end_descriptors_with(char mark)
{
    return [mark](QByteArray& b) {
        // A header length of 129 puts the mark at byte 128. A length of zero or one past the end
        // gives no such byte, and nothing is changed.
        if (dbf_header(b) >= 1 && dbf_header(b) <= b.size())
            b[dbf_header(b) - 1] = mark;
    };
}

// What GDAL leaves when a record grows: the record written anew at the end of the
// .shp and its .shx entry pointing there. Written back at its first size, the
// record stays at the end, so the set holds the base set's parcels.
void gdal_rewrites_at_the_end(const QString& shp, int fid)
{
    // With automatic repacking GDAL could compact the .shp on closing and so undo the move to the
    // end.
    const char* const options[] = {"AUTO_REPACK=NO", nullptr};
    GdalDatasetPtr ds(GDALDataset::Open(shp.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr,
                                        options, nullptr));
    // A failed ASSERT_ leaves only this helper; the calling test goes on with the set as it stands
    // then.
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    OGRFeatureUniquePtr feature(layer->GetFeature(fid));
    ASSERT_TRUE(feature);
    // Both geometries are copies of their own, because the feature's geometry is replaced below
    // and a pointer to it would not outlive that.
    std::unique_ptr<OGRGeometry> first(feature->GetGeometryRef()->clone());
    std::unique_ptr<OGRGeometry> grown(first->clone());
    // No segment may stay longer than 0.5, so a side of 10 metres becomes 20 pieces and a square
    // goes from 5 points to 81. Its record then no longer fits in its old place.
    grown->segmentize(0.5);
    feature->SetGeometry(grown.get());
    ASSERT_EQ(layer->SetFeature(feature.get()), OGRERR_NONE);
    feature->SetGeometry(first.get());
    ASSERT_EQ(layer->SetFeature(feature.get()), OGRERR_NONE);
    // Closing writes out what GDAL still holds, so the .shx must not be read before this.
    ds.reset();
    const QByteArray shx = read_file(shp.chopped(4) + QStringLiteral(".shx"));
    // The next record has not moved, so an offset beyond its own proves that this one went to the
    // end. The check reads entry fid + 1, so fid must not be the last record.
    EXPECT_GT(be32(shx, 100 + 8 * fid), be32(shx, 100 + 8 * (fid + 1))) << "GDAL rewrote the record in place";
}

// ---- the base set ---------------------------------------------------------------

constexpr int kBaseParcels = 4;

// Each case starts from this set, and the patches count on its layout and row order. Lot numbers,
// values and places differ from row to row, so a record joined to another's shape shows up. The
// second lot number is not plain ASCII, which makes the encoding matter. The third row has an
// outer ring with a hole and a second polygon: 5 + 5 + 4 = 14 points in three parts.
ShapefileSpec base_set()
{
    ShapefileSpec setup;
    // Order and widths fix the offsets in the .dbf cases. The descriptor of JIBUN starts at 32,
    // with its type at 32 + 11 and its width at 32 + 16; that of AREA follows at 64. In a record
    // JIBUN begins after the deletion flag, and AREA 16 bytes later.
    setup.fields = {{QStringLiteral("JIBUN"), FieldKind::String, 16},
                   {QStringLiteral("AREA"), FieldKind::Real},
                   {QStringLiteral("CODE"), FieldKind::Integer}};
    // EPSG:5186 metres around 37.5N 127E.
    setup.rows = {
        {{QStringLiteral("1-1"), 100.5, qint64(11)}, square_wkt(200000, 550000, 10)},
        {{QStringLiteral("산 3-4"), 20.0, qint64(12)}, square_wkt(200020, 550000, 10)},
        {{QStringLiteral("7"), 3.25, qint64(13)},
         QStringLiteral("MULTIPOLYGON (((200040 550000,200060 550000,200060 550020,200040 550020,"
                        "200040 550000),(200045 550005,200045 550010,200050 550010,200050 550005,"
                        "200045 550005)),((200070 550000,200080 550000,200080 550010,200070 550000)))")},
        {{QStringLiteral("9-12"), 0.0, qint64(14)}, square_wkt(200100, 550100, 5)},
    };
    return setup;
}

// From Whole on, the values share one branch of the test, which asks for a finished build with
// four parcels; the later ones add their own comparisons to that. Either leaves the outcome open
// but not the general checks on messages, parcels and saved files.
enum class Expect {
    Either,    // a load of what GDAL can read, or a navrik::Error
    Fails,     // must end in a navrik::Error
    Whole,     // must build every parcel of the base set
    Assumed,   // Whole, with EPSG:5179 assumed for a .prj that gives no CRS
    Same,      // Whole, each lot number with the outline it has in the undamaged set
    SameValues,  // Same, every value as in the undamaged set, and GDAL reads both alike
};

// One row of the parameterised test. A set can be changed in three ways, applied in this order:
// setup alters the specification before anything is written, damage patches the bytes of one
// member, and rewrite works on the finished files. A function left empty is skipped.
struct DamageCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* file;  // the member damaged: ".shp", ".shx", ".dbf", ".prj" or ".cpg" (made if absent)
    Damage damage;
    Expect expect = Expect::Either;
    std::function<void(ShapefileSpec&)> setup = {};  // a set made differently to begin with
    const char16_t* message = nullptr;  // with Fails: the message, whatever the encoding key
    std::function<void(const QString& shp)> rewrite = {};  // the written set changed as a whole
};

// Cases that the consistency checks refuse, with the message they must give.
DamageCase refused(const char* name, const char* file, Damage damage, const char16_t* message)
{
    // The message is compared whole, with its record number. Numbers in messages count from 1 and
    // the patches from 0, so damage to record 1 is reported as 2번째.
    return {name, file, std::move(damage), Expect::Fails, {}, message};
}

// GoogleTest prints the parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DamageCase& c)
{
    return os << c.name;
}

// Shape records: 0..3 polygons; record 2 is a multipolygon of 3 rings.
std::vector<DamageCase> damage_cases()
{
    // In the .shp header the file length is at 24, the shape type at 32, and eight doubles of
    // bounds fill 36 to 99. In a polygon's content the part count is at 36, the point count at 40
    // and the part indexes start at 44, so + 8 + 48 from a record's start is its second index.
    // Lengths are signed counts of 16-bit units: 0x80000010 is negative.
    std::vector<DamageCase> cases = {
        // .shp cut short
        {"shp_empty", ".shp", truncate_at(0), Expect::Fails},
        {"shp_cut_in_header", ".shp", truncate_at(50), Expect::Fails},
        {"shp_header_only", ".shp", truncate_at(100)},
        {"shp_cut_in_record_header", ".shp", truncate_at(104)},
        {"shp_cut_in_first_record", ".shp", truncate_at(130)},
        {"shp_cut_in_points", ".shp", truncate_at([](const QByteArray& b) { return first_point(b, 0) + 20; })},
        refused("shp_cut_in_last_record", ".shp", truncate_at([](const QByteArray& b) { return b.size() - 9; }),
                u".shx 4번째 항목이 .shp 파일 끝을 넘어갑니다."),
        refused("shp_last_byte_missing", ".shp", truncate_at([](const QByteArray& b) { return b.size() - 1; }),
                u".shx 4번째 항목이 .shp 파일 끝을 넘어갑니다."),
        {"shp_pad_outside_its_file_length", ".shp", [](QByteArray& b) { b.append(QByteArray(8, '\0')); }, Expect::Same},
        // .shp headers that lie
        {"shp_bad_file_code", ".shp", [](QByteArray& b) { put_be32(b, 0, 1234); }, Expect::Fails},
        {"shp_file_length_zero", ".shp", [](QByteArray& b) { put_be32(b, 24, 0); }},
        {"shp_file_length_huge", ".shp", [](QByteArray& b) { put_be32(b, 24, 0x7FFFFFFF); }},
        {"shp_file_length_negative", ".shp", [](QByteArray& b) { put_be32(b, 24, 0x80000010); }},
        {"shp_header_type_point", ".shp", [](QByteArray& b) { put_le32(b, 32, 1); }},
        {"shp_header_type_unknown", ".shp", [](QByteArray& b) { put_le32(b, 32, 77); }},
        {"shp_bbox_nan", ".shp", [](QByteArray& b) { for (int i = 0; i < 8; ++i) put_f64(b, 36 + 8 * i, NaN); }},
        {"shp_record_length_zero", ".shp", [](QByteArray& b) { put_be32(b, shp_record(b, 0) + 4, 0); }},
        {"shp_record_length_huge", ".shp", [](QByteArray& b) { put_be32(b, shp_record(b, 0) + 4, 0x7FFFFFF0); }},
        {"shp_record_length_negative", ".shp", [](QByteArray& b) { put_be32(b, shp_record(b, 1) + 4, 0xFFFFFFF0); }},
        refused("shp_record_number_nonsense", ".shp", [](QByteArray& b) { put_be32(b, shp_record(b, 1), 0xDEADBEEF); },
                u".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."),
        refused("shp_record_type_unknown", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 1) + 8, 99); },
                u".shp 2번째 레코드의 도형 종류(99)를 알 수 없습니다."),
        {"shp_num_parts_huge", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 0) + 8 + 36, 0x7FFFFFFF); }},
        {"shp_num_parts_negative", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 0) + 8 + 36, 0xFFFFFFFF); }},
        {"shp_num_points_huge", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 0) + 8 + 40, 0x7FFFFFFF); }, Expect::Fails},
        {"shp_num_points_zero_with_parts", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 2) + 8 + 40, 0); }},
        {"shp_part_index_past_points", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 2) + 8 + 48, 5000); }},
        {"shp_part_index_negative", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 2) + 8 + 48, 0xFFFFFFFE); }},
        {"shp_part_indexes_descending", ".shp", [](QByteArray& b) {
             // The second and third rings are made to start at points 1 and 0, so the third begins
             // before the second. That takes a record with three parts, which only record 2 has.
             const qsizetype parts = shp_record(b, 2) + 8 + 44;
             put_le32(b, parts + 4, 1);
             put_le32(b, parts + 8, 0);
         }},
        // shape types of no use to an outline
        {"shp_records_as_multipatch", ".shp", [](QByteArray& b) {
             // File header and records change together, so the types agree with one another and
             // only the content, still laid out as a polygon, does not fit them.
             put_le32(b, 32, 31);
             for (int i = 0; i < kBaseParcels; ++i) put_le32(b, shp_record(b, i) + 8, 31);
         }},
        {"shp_records_as_multipoint", ".shp", [](QByteArray& b) {
             // A multipoint keeps its point count at 36, where a polygon has its part count, so
             // the record of a one-ring square now reads as holding a single point.
             put_le32(b, 32, 8);
             for (int i = 0; i < kBaseParcels; ++i) put_le32(b, shp_record(b, i) + 8, 8);
         }},
        {"shp_one_record_as_point", ".shp", [](QByteArray& b) { put_le32(b, shp_record(b, 3) + 8, 1); }},
        {"point_layer", "", {}, Expect::Either, [](ShapefileSpec& s) {
             // Layer type and WKT have to change together, so that the written set is sound in
             // itself and differs only in its kind of geometry.
             s.shape_type = ShapeType::Point;
             for (ShapeRow& r : s.rows) r.wkt = QStringLiteral("POINT (200000 550000)");
         }},
        {"line_layer", "", {}, Expect::Either, [](ShapefileSpec& s) {
             s.shape_type = ShapeType::LineString;
             for (ShapeRow& r : s.rows) r.wkt = QStringLiteral("LINESTRING (200000 550000,200010 550010,200020 550000)");
         }},
        // coordinates that are not numbers
        {"shp_first_x_nan", ".shp", [](QByteArray& b) { put_f64(b, first_point(b, 0), NaN); }},
        {"shp_first_y_inf", ".shp", [](QByteArray& b) { put_f64(b, first_point(b, 0) + 8, Inf); }},
        {"shp_inner_point_minus_inf", ".shp", [](QByteArray& b) { put_f64(b, first_point(b, 1) + 16, -Inf); }},
        {"shp_closing_point_nan", ".shp", [](QByteArray& b) {
             // A square has five points of 16 bytes, so 4 * 16 = 64 reaches the one that closes
             // the ring. With NaN there the ring no longer ends where it began, since NaN does not
             // even equal itself.
             put_f64(b, first_point(b, 3) + 4 * 16, NaN);
             put_f64(b, first_point(b, 3) + 4 * 16 + 8, NaN);
         }},
        {"shp_every_point_nan", ".shp", [](QByteArray& b) {
             for (int r = 0; r < kBaseParcels; ++r) {
                 const qsizetype content = shp_record(b, r) + 8;
                 const qsizetype points = first_point(b, r);
                 // A point is two doubles, hence the count times 2: 10 values for a square, 28 for
                 // record 2. Counts and record lengths stay whole, so the later records can still
                 // be found while the loop runs.
                 for (quint32 i = 0; i < le32(b, content + 40) * 2; ++i) put_f64(b, points + 8 * i, NaN);
             }
         }},
        {"shp_coordinate_huge", ".shp", [](QByteArray& b) { put_f64(b, first_point(b, 1), 1e300); }},
        {"shp_coordinate_denormal", ".shp", [](QByteArray& b) { put_f64(b, first_point(b, 1) + 8, 5e-324); }},

        // .shx cut short, lying, pointing nowhere
        {"shx_empty", ".shx", truncate_at(0), Expect::Fails},
        {"shx_cut_in_header", ".shx", truncate_at(60)},
        {"shx_header_only", ".shx", truncate_at(100)},
        {"shx_cut_in_entry", ".shx", truncate_at(100 + 8 + 3)},
        refused("shx_last_entry_missing", ".shx", truncate_at([](const QByteArray& b) { return b.size() - 8; }),
                u".shx 파일이 4번째 항목에서 잘려 있습니다."),
        {"shx_bytes_after_its_last_entry", ".shx", [](QByteArray& b) { b.append(QByteArray(5, '\x1A')); },
         Expect::SameValues},
        refused("shx_header_counts_an_entry_less", ".shx", [](QByteArray& b) { put_be32(b, 24, be32(b, 24) - 4); },
                u".shx 헤더의 파일 길이가 실제 크기와 다릅니다."),
        {"shx_file_length_huge", ".shx", [](QByteArray& b) { put_be32(b, 24, 0x7FFFFFFF); }, Expect::Fails},
        {"shx_file_length_zero", ".shx", [](QByteArray& b) { put_be32(b, 24, 0); }},
        {"shx_file_length_more_records", ".shx", [](QByteArray& b) { put_be32(b, 24, be32(b, 24) + 400); }},
        {"shx_offset_past_end", ".shx", [](QByteArray& b) { put_be32(b, 100 + 8, 0x00FFFFFF); }, Expect::Fails},
        {"shx_offset_huge", ".shx", [](QByteArray& b) { put_be32(b, 100 + 16, 0x7FFFFFFF); }},
        {"shx_offset_negative", ".shx", [](QByteArray& b) { put_be32(b, 100 + 16, 0xFFFFFFF0); }},
        {"shx_offset_into_header", ".shx", [](QByteArray& b) { put_be32(b, 100, 10); }},
        refused("shx_offset_mid_record", ".shx", [](QByteArray& b) { put_be32(b, 100 + 8, be32(b, 100 + 8) + 7); },
                u".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."),
        refused("shx_entries_swapped", ".shx", swap_entries(1, 2), u".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."),
        refused("shx_first_and_last_swapped", ".shx", swap_entries(0, 3),
                u".shx 1번째 항목이 .shp의 레코드와 맞지 않습니다."),
        refused("shx_length_one_word_more", ".shx", [](QByteArray& b) { put_be32(b, 100 + 8 * 2 + 4, be32(b, 100 + 8 * 2 + 4) + 1); },
                u".shx 3번째 항목이 .shp의 레코드와 맞지 않습니다."),
        {"shx_out_of_order_as_gdal_rewrites", "", {}, Expect::Same, {}, nullptr,
         [](const QString& shp) { gdal_rewrites_at_the_end(shp, 1); }},
        {"shx_length_past_end", ".shx", [](QByteArray& b) { put_be32(b, 100 + 8 * 3 + 4, 0x00FFFFFF); }},
        {"shx_length_zero", ".shx", [](QByteArray& b) { put_be32(b, 100 + 8 + 4, 0); }},
        refused("shx_all_offsets_same", ".shx", [](QByteArray& b) {
             // Entry 0 is already right, so the second is the first at fault and the one to be
             // named. Offsets count 16-bit units, so the first record at byte 100 is stored as 50.
             // An entry of 8 bytes is 4 units, which is why the header that counts an entry less
             // has 4 taken off.
             for (int i = 1; i < kBaseParcels; ++i) put_be32(b, 100 + 8 * i, be32(b, 100));
         }, u".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."),

        // .dbf cut short
        refused("dbf_empty", ".dbf", truncate_at(0), u".dbf 헤더가 잘려 있습니다."),
        refused("dbf_cut_in_header", ".dbf", truncate_at(10), u".dbf 헤더가 잘려 있습니다."),
        refused("dbf_cut_before_fields", ".dbf", truncate_at(32), u".dbf 헤더가 잘려 있습니다."),
        refused("dbf_cut_in_field_descriptor", ".dbf", truncate_at(32 + 20), u".dbf 헤더가 잘려 있습니다."),
        refused("dbf_terminator_missing", ".dbf", truncate_at([](const QByteArray& b) { return dbf_header(b) - 1; }),
                u".dbf 헤더가 잘려 있습니다."),
        refused("dbf_no_records", ".dbf", truncate_at([](const QByteArray& b) { return dbf_header(b); }),
                u".dbf 파일이 1번째 레코드에서 잘려 있습니다."),
        refused("dbf_cut_in_record", ".dbf",
                truncate_at([](const QByteArray& b) { return dbf_header(b) + dbf_record(b) + 5; }),
                u".dbf 파일이 2번째 레코드에서 잘려 있습니다."),
        {"dbf_end_mark_missing", ".dbf", truncate_at([](const QByteArray& b) { return b.size() - 1; }), Expect::Same},
        {"dbf_end_mark_doubled", ".dbf", [](QByteArray& b) { b.append('\x1A'); }, Expect::Same},
        {"dbf_visual_foxpro_header", ".dbf", grow_dbf_header(QByteArray(263, '\0'), 0x30), Expect::Same},
        {"dbf_zero_padding_in_header", ".dbf", grow_dbf_header(QByteArray(3, '\0'), 0x03), Expect::Same},
        // the descriptors ended by another byte than 0x0D, the header length right
        {"dbf_end_mark_line_feed", ".dbf", end_descriptors_with('\x0A'), Expect::SameValues},
        {"dbf_end_mark_nul", ".dbf", end_descriptors_with('\0'), Expect::SameValues},
        refused("dbf_end_mark_space", ".dbf", end_descriptors_with(' '),
                u".dbf 필드 정의의 끝 표시가 올바르지 않습니다(0x20)."),
        refused("dbf_end_mark_letter", ".dbf", end_descriptors_with('N'),
                u".dbf 필드 정의의 끝 표시가 올바르지 않습니다(0x4E)."),
        refused("dbf_end_mark_line_feed_cut", ".dbf", [](QByteArray& b) {
                    // The mark has to be set while the header is still whole, since the helper
                    // skips a place past the end. The cut then takes the mark away again: of 129
                    // header bytes 128 remain, and the refusal is the same as for a missing
                    // terminator.
                    end_descriptors_with('\x0A')(b);
                    b.truncate(dbf_header(b) - 1);
                }, u".dbf 헤더가 잘려 있습니다."),
        refused("dbf_end_mark_line_feed_header_length_off_by_one", ".dbf", [](QByteArray& b) {
                    end_descriptors_with('\x0A')(b);
                    // No byte is added, so the longer header reaches into the first record and
                    // takes in its deletion flag. A line feed passes as the end mark only while
                    // the header length agrees with the descriptors.
                    put_le16(b, 8, dbf_header(b) + 1);
                }, u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."),
        // .dbf headers that lie
        {"dbf_version_garbage", ".dbf", [](QByteArray& b) { b[0] = char(0xFF); }},
        {"dbf_record_count_huge", ".dbf", [](QByteArray& b) { put_le32(b, 4, 0x7FFFFFFF); }},
        {"dbf_record_count_negative", ".dbf", [](QByteArray& b) { put_le32(b, 4, 0xFFFFFFFF); }},
        refused("dbf_record_count_more", ".dbf", [](QByteArray& b) { put_le32(b, 4, le32(b, 4) + 5); },
                u".dbf 레코드 수(9)가 .shp 레코드 수(4)와 다릅니다."),
        refused("dbf_record_count_fewer", ".dbf", [](QByteArray& b) { put_le32(b, 4, 1); },
                u".dbf 레코드 수(1)가 .shp 레코드 수(4)와 다릅니다."),
        {"dbf_record_count_zero", ".dbf", [](QByteArray& b) { put_le32(b, 4, 0); }},
        refused("dbf_header_length_small", ".dbf", [](QByteArray& b) { put_le16(b, 8, 32); },
                u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."),
        {"dbf_header_length_tiny", ".dbf", [](QByteArray& b) { put_le16(b, 8, 3); }},
        {"dbf_header_length_huge", ".dbf", [](QByteArray& b) { put_le16(b, 8, 0xFFFF); }},
        refused("dbf_header_length_off_by_one", ".dbf", [](QByteArray& b) { put_le16(b, 8, dbf_header(b) + 1); },
                u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."),
        refused("dbf_header_length_one_short", ".dbf", [](QByteArray& b) { put_le16(b, 8, dbf_header(b) - 1); },
                u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."),
        refused("dbf_header_length_over_a_nonzero_byte", ".dbf", [](QByteArray& b) {
            // The added byte is counted, so the records are where the header says. It is refused
            // for not being zero: zero padding counted in the same way loads unchanged.
            b.insert(dbf_header(b), ' ');
            // dbf_header still gives the old length here, because the insert moved only bytes
            // behind that field.
            put_le16(b, 8, dbf_header(b) + 1);
        }, u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."),
        refused("dbf_record_length_zero", ".dbf", [](QByteArray& b) { put_le16(b, 10, 0); },
                u".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."),
        refused("dbf_record_length_one_more", ".dbf", [](QByteArray& b) { put_le16(b, 10, dbf_record(b) + 1); },
                u".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."),
        {"dbf_record_length_small", ".dbf", [](QByteArray& b) { put_le16(b, 10, 3); }},
        {"dbf_record_length_huge", ".dbf", [](QByteArray& b) { put_le16(b, 10, 0xFFFF); }},
        {"dbf_field_width_zero", ".dbf", [](QByteArray& b) { b[32 + 16] = 0; }},
        {"dbf_field_width_max", ".dbf", [](QByteArray& b) { b[32 + 16] = char(0xFF); }},
        {"dbf_field_width_past_record", ".dbf", [](QByteArray& b) { b[32 + 32 + 16] = char(200); }},
        {"dbf_field_decimals_huge", ".dbf", [](QByteArray& b) { b[32 + 32 + 17] = char(0xFF); }},
        {"dbf_field_type_unknown", ".dbf", [](QByteArray& b) { b[32 + 11] = 'X'; }},
        {"dbf_field_type_memo", ".dbf", [](QByteArray& b) { b[32 + 11] = 'M'; }},
        {"dbf_field_name_unterminated", ".dbf", [](QByteArray& b) {
             // A name has 11 bytes in its descriptor, the last of them for the closing NUL. With
             // all of them filled, a reader that looks for the NUL alone runs on into the field's
             // type.
             for (int i = 0; i < 11; ++i) b[32 + i] = 'N';
         }},
        {"dbf_field_name_invalid_bytes", ".dbf", [](QByteArray& b) {
             // Neither 0xFF nor 0xFE occurs in UTF-8, so the column name cannot be decoded as
             // such.
             b[32] = char(0xFF);
             b[33] = char(0xFE);
         }},
        {"dbf_numbers_garbage", ".dbf", [](QByteArray& b) {
             // The offset skips the deletion flag and the 16 bytes of JIBUN, and so depends on the
             // field order in base_set. The text written starts like a number beyond the range of
             // a double, about 1.8e308, and ends in junk.
             const qsizetype rec = dbf_header(b) + 1 + 16;  // AREA of the first record
             for (int i = 0; i < 8 && rec + i < b.size(); ++i) b[rec + i] = "1e999x!?"[i];
         }},
        {"dbf_text_nul_bytes", ".dbf", [](QByteArray& b) { b[dbf_header(b) + 1 + 1] = '\0'; }},
        {"dbf_text_invalid_everywhere", ".dbf", [](QByteArray& b) {
             for (int r = 0; r < kBaseParcels; ++r) {
                 // The 1 skips the deletion flag, so the two bytes replace the start of JIBUN. As
                 // 0xFF cannot occur in UTF-8, no record keeps a lot number that is valid UTF-8.
                 const qsizetype at = dbf_header(b) + r * dbf_record(b) + 1;
                 b[at] = char(0xFF);
                 b[at + 1] = char(0x80);
             }
         }},
        {"dbf_deletion_flag_garbage", ".dbf", [](QByteArray& b) { b[dbf_header(b)] = 'Z'; }},
        {"dbf_all_records_deleted", ".dbf", [](QByteArray& b) {
             // An asterisk in a record's first byte marks it as deleted. The header's record count
             // stays at 4, so the counts still agree and only the flags say that nothing is left.
             for (int r = 0; r < kBaseParcels; ++r) b[dbf_header(b) + r * dbf_record(b)] = '*';
         }},

        // sidecars of junk
        {"prj_garbage", ".prj", replace_with(bytes_of("\x01\xff\xfe garbage \x00\x7f")), Expect::Assumed},
        {"prj_html", ".prj", replace_with("<!DOCTYPE html><html><head><title>404 Not Found</title></head>"
                                          "<body><h1>Not Found</h1></body></html>\n"), Expect::Assumed},
        {"prj_empty", ".prj", replace_with(""), Expect::Assumed},
        {"prj_cut_wkt", ".prj", [](QByteArray& b) { b.truncate(b.size() / 2); }, Expect::Whole},
        {"prj_unknown_datum", ".prj", replace_with("PROJCS[\"x\",GEOGCS[\"y\",DATUM[\"nowhere\",SPHEROID[\"s\",0,0]],"
                                                   "PRIMEM[\"G\",0],UNIT[\"Degree\",0.0174532925199433]],"
                                                   "PROJECTION[\"Transverse_Mercator\"],UNIT[\"Meter\",1.0]]")},
        {"prj_huge_nesting", ".prj", replace_with(QByteArray(20000, '[') + QByteArray(20000, ']'))},
        {"cpg_unknown_code_page", ".cpg", replace_with("FOOBAR-99"), Expect::Whole},
        {"cpg_binary", ".cpg", replace_with(bytes_of("\xff\x00\xfe\x01")), Expect::Whole},
        {"cpg_empty", ".cpg", replace_with(""), Expect::Whole},
        {"cpg_numeric_nonsense", ".cpg", replace_with("999999999999"), Expect::Whole},
        {"cpg_says_cp949_for_utf8", ".cpg", replace_with("CP949"), Expect::Whole},
    };
    return cases;
}

// What GDAL itself reads of a set: column names and every value as its bytes.
struct GdalRead {
    QStringList columns;
    std::vector<std::vector<QByteArray>> values;
    // Order counts in both lists, so a missing row or two swapped columns make two readings
    // differ.
    bool operator==(const GdalRead& o) const { return columns == o.columns && values == o.values; }
};

GdalRead gdal_read(const QString& shp)
{
    GdalRead read;
    const char* const raw_texts[] = {"ENCODING=", nullptr};
    GdalDatasetPtr ds(GDALDataset::Open(shp.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                        raw_texts, nullptr));
    if (!ds) {
        // ASSERT_ cannot be used in a function that returns a value, so the failure is recorded
        // and an empty reading returned.
        ADD_FAILURE() << "GDAL cannot open " << shp.toStdString();
        return read;
    }
    OGRLayer* layer = ds->GetLayer(0);
    const OGRFeatureDefn* defn = layer->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i)
        read.columns << QString::fromUtf8(defn->GetFieldDefn(i)->GetNameRef());
    layer->ResetReading();
    // GetNextFeature gives ownership of the feature to the caller. The pointer frees the last one
    // when the next takes its place, and a null at the end stops the loop.
    for (OGRFeatureUniquePtr f(layer->GetNextFeature()); f; f.reset(layer->GetNextFeature())) {
        std::vector<QByteArray>& row = read.values.emplace_back();
        // A null or unset field is written as (null), so that it does not pass for an empty text.
        // The array copies the text because GDAL's own string does not last beyond later calls on
        // the feature.
        for (int i = 0; i < defn->GetFieldCount(); ++i)
            row.push_back(f->IsFieldSetAndNotNull(i) ? QByteArray(f->GetFieldAsString(i)) : QByteArray("(null)"));
    }
    return read;
}

// Lets GoogleTest show both readings when they differ: the column names, then one bracket for each
// row.
std::ostream& operator<<(std::ostream& os, const GdalRead& read)
{
    os << read.columns.join(QLatin1Char(',')).toStdString() << ':';
    for (const auto& row : read.values) {
        os << " [";
        for (const QByteArray& v : row)
            os << v.toStdString() << ';';
        os << ']';
    }
    return os;
}

// The parcels of the undamaged base set, as the load path builds them.
const FeatureItems& base_items()
{
    // Loaded on first use and then shared by the cases that compare outlines. The folder is
    // removed when the lambda returns, so the items are used after their files are gone.
    static const FeatureItems items = [] {
        QTemporaryDir dir;
        return run_load_path(write_shapefile_set(dir.path(), base_set())).items;
    }();
    return items;
}

class DamagedSet : public testing::TestWithParam<DamageCase> {
protected:
    // GoogleTest makes a new fixture for each case, so no set can pick up members left by another.
    QTemporaryDir dir;
};

// Saves the parcels merged into a folder of their own; every file written must be
// valid GPX, and nothing else may be left in the folder.
void expect_saves_cleanly(const FeatureItems& items)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    Positions all;
    for (std::size_t i = 0; i < items.size(); ++i)
        all.push_back(qsizetype(i));
    // The path given as map.shp is never written here, so whatever the folder holds afterwards
    // comes from save_gpx.
    const Outcome outcome =
        save_gpx(items, all, SaveOptions{out.filePath("map.shp"), QStringLiteral("12"), true, true});
    ASSERT_TRUE(outcome.box.has_value());
    const QStringList written = folder_entries(out.path());
    // The number of files is fixed only for an information box. With another kind none are
    // required, but those that were written still have to pass the checks below.
    if (outcome.box->kind == BoxKind::Information) {
        EXPECT_EQ(written.size(), 2);
    }
    for (const QString& name : written) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(name.endsWith(QLatin1String(".gpx"))) << "left behind";
        const SchemaCheck check = validate_gpx(out.filePath(name));
        EXPECT_TRUE(check.valid) << check.output.toStdString();
    }
}

TEST_P(DamagedSet, LoadsWhatGdalCanReadOrFailsWithAMessage)
{
    const DamageCase& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    ShapefileSpec setup = base_set();
    if (c.setup)
        c.setup(setup);
    const QString shp = write_shapefile_set(dir.path(), setup);
    if (c.damage) {
        const QString member = shp.chopped(4) + QLatin1String(c.file);
        // A missing member starts as empty bytes, which lets a case add a sidecar that the writer
        // did not make.
        QByteArray bytes = QFile::exists(member) ? read_file(member) : QByteArray();
        c.damage(bytes);
        write_file(member, bytes);
    }
    if (c.rewrite)
        c.rewrite(shp);

    const LoadResult r = run_load_path(shp);
    // Printed for passing cases too: Either accepts a load as well as a failure, and only this
    // line tells which one it was.
    std::cout << "    " << c.name << ": " << end_name(r.end)
              << (r.end == LoadResult::End::Built ? " " + std::to_string(r.items.size()) + " parcels" : "")
              << (r.end == LoadResult::End::Failed ? " in " + r.failed_step.toStdString() + ": " +
                                                         r.message.toStdString()
                                                   : "")
              << "\n";

    ASSERT_NE(r.end, LoadResult::End::Stopped) << "the set is complete, the precheck has no reason to stop";
    if (r.end == LoadResult::End::Failed) {
        EXPECT_FALSE(r.message.trimmed().isEmpty()) << "failure without a message in " << r.failed_step.toStdString();
    }
    switch (c.expect) {
    case Expect::Either:
        break;
    case Expect::Fails:
        EXPECT_EQ(r.end, LoadResult::End::Failed);
        // The step is checked along with the text, as a refusal has to come from reading the set
        // and not from a later stage that stumbles over it.
        if (c.message) {
            EXPECT_EQ(r.failed_step, QStringLiteral("read"));
            EXPECT_EQ(r.message, QString::fromUtf16(c.message));
        }
        break;
    case Expect::Whole:
    case Expect::Assumed:
    case Expect::Same:
    case Expect::SameValues:
        // Ends the case if nothing was built, since the comparisons below need the parcels.
        ASSERT_EQ(r.end, LoadResult::End::Built) << r.message.toStdString();
        EXPECT_EQ(r.items.size(), std::size_t(kBaseParcels));
        // A .prj without a usable CRS must not stop the load, but the assumption has to be stated
        // in the status. Outlines are not compared here, because the coordinates are EPSG:5186 and
        // come out elsewhere when taken as EPSG:5179.
        if (c.expect == Expect::Assumed) {
            EXPECT_EQ(r.crs_status, QStringLiteral("CRS 없음: EPSG:5179로 가정(필요시 변경)"));
            EXPECT_EQ(r.crs_text, QStringLiteral("EPSG:5179"));
        }
        if (c.expect == Expect::SameValues) {
            // GDAL needs the undamaged files on disk, which base_items no longer has, so a second
            // set is written. The load path's columns and values are compared first, then GDAL's
            // own reading of both sets, so a value that changed below the load path shows as well.
            QTemporaryDir base_dir;
            const QString base_shp = write_shapefile_set(base_dir.path(), base_set());
            const LoadResult base = run_load_path(base_shp);
            EXPECT_EQ(r.columns, base.columns);
            EXPECT_EQ(r.values, base.values);
            const GdalRead read = gdal_read(shp);
            EXPECT_EQ(read.columns, base.columns);
            EXPECT_EQ(read, gdal_read(base_shp)) << "GDAL reads the damaged set otherwise";
        }
        if (c.expect == Expect::Same || c.expect == Expect::SameValues) {
            const FeatureItems& base = base_items();
            // The sizes must agree before the two lists are walked by one index. Name and outline
            // are compared at the same place, so two swapped shapes fail even though the set as a
            // whole still holds the same ones.
            ASSERT_EQ(r.items.size(), base.size());
            for (std::size_t i = 0; i < base.size(); ++i) {
                SCOPED_TRACE(base[i].name_raw.toStdString());
                EXPECT_EQ(r.items[i].name_raw, base[i].name_raw);
                EXPECT_EQ(r.items[i].geom_wgs84, base[i].geom_wgs84) << "another parcel's outline";
            }
        }
        break;
    }
    // Applies to whatever was built, Either cases included: a damaged record may be dropped, but
    // not passed on without a name or an outline.
    for (const FeatureItem& item : r.items) {
        EXPECT_FALSE(item.name_raw.isEmpty());
        EXPECT_FALSE(item.geom_wgs84.isEmpty());
    }
    // An Either case may end with no parcels, and then there is nothing to save.
    if (!r.items.empty())
        expect_saves_cleanly(r.items);

    // The named encodings take the strict decoding paths alone; they too end in a
    // load or a message.
    for (const char* encoding : {"utf-8", "cp949"}) {
        SCOPED_TRACE(encoding);
        // Loads the same files again. Nothing above has altered them: the save went to its own
        // folder, and GDAL opened the set read-only.
        const LoadResult named = run_load_path(shp, QString::fromLatin1(encoding));
        if (named.end == LoadResult::End::Failed) {
            EXPECT_FALSE(named.message.trimmed().isEmpty());
        }
        // Only Fails carries over to the named encodings. A case that loads without one may fail
        // here, as strict decoding can refuse bytes such as 0xFF in UTF-8. The message must stay
        // the same, since the faults it names do not depend on how text is decoded.
        if (c.expect == Expect::Fails) {
            EXPECT_EQ(named.end, LoadResult::End::Failed);
            if (c.message) {
                EXPECT_EQ(named.message, QString::fromUtf16(c.message));
            }
        }
    }
}

// damage_cases runs when the tests are registered, before any set has been written. That is why
// the cases hold functions that work out their offsets later.
INSTANTIATE_TEST_SUITE_P(Corpus, DamagedSet, testing::ValuesIn(damage_cases()),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The undamaged base set loads whole: the damage, not the fixture, makes the cases differ.
TEST(DamagedSetBase, LoadsWhole)
{
    QTemporaryDir dir;
    const LoadResult r = run_load_path(write_shapefile_set(dir.path(), base_set()));
    ASSERT_EQ(r.end, LoadResult::End::Built) << r.message.toStdString();
    // The name column is found by the load path and not passed in. The Same cases compare the
    // names taken from it, so a different choice here would change what they check.
    EXPECT_EQ(r.name_column, QStringLiteral("JIBUN"));
    EXPECT_EQ(r.items.size(), std::size_t(kBaseParcels));
}

}  // namespace
}  // namespace navrik::test
