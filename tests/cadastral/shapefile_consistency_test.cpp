// The consistency checks of a shapefile set, on a small set patched byte by byte.
// Every verdict must come out the same whatever the read sizes of the walk, so each
// case also runs with windows and batches small enough to cut through records.

#include "cadastral/gdal_owners.h"
#include "cadastral/shapefile_consistency.h"
#include "common/error.h"
#include "support/shapefile_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <functional>
#include <optional>

using namespace navrik;
using namespace navrik::test;

namespace {

// The cases patch fixed entries up to index 5, and their messages spell out ordinals and counts
// such as 6 and 7, so changing this number means rewriting them as well.
constexpr int kRecords = 6;

// ASSERT macros need a function returning void, so a failed open is recorded with ADD_FAILURE and
// the caller goes on with an empty array.
QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves only this helper, not the test that called it. Truncate matters because
// the same paths are rewritten for each case, and a shorter file must not keep the tail of a
// longer one.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// No bounds check here or in the helpers below: four bytes, or two for the 16-bit ones, must exist
// from `at` on. Big-endian values are the .shp and .shx file lengths, record headers and index
// entries; the .dbf and the shape type inside a record are little-endian.
quint32 be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
// data() detaches the array from any copy sharing its bytes, so patching one SetBytes leaves the
// original it was copied from unchanged.
void put_be32(QByteArray& b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); }
quint16 le16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
void put_le16(QByteArray& b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put_le32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// The three files of a set, held in memory while a case patches them.
struct SetBytes {
    QByteArray shp, shx, dbf;

    // The .shx has a 100-byte header, then 8 bytes per record: the offset and the content length.
    // entry(4) is 100 + 32 = 132.
    qsizetype entry(int i) const { return 100 + 8 * qsizetype(i); }          // 0-based
    // The files count in 16-bit words, hence the doubling. The value is widened first, so a large
    // offset cannot wrap in 32 bits.
    qsizetype offset(int i) const { return qsizetype(be32(shx, entry(i))) * 2; }
    // The stored length leaves out the 8-byte record header: a content length of 64 words means 8
    // + 128 = 136 bytes. It is read from the .shx, so a patched entry changes the result.
    qsizetype record_size(int i) const { return 8 + qsizetype(be32(shx, entry(i) + 4)) * 2; }
    // Changes only the index entry, no byte of the .shp. The position must be even, since halving
    // drops an odd byte.
    void set_offset(int i, qsizetype at) { put_be32(shx, entry(i), quint32(at / 2)); }
    // Reads the length as it stands now, so after a patch to bytes 8 and 9 a later call returns
    // the patched value. Some cases below rely on that.
    qsizetype dbf_header() const { return le16(dbf, 8); }
    qsizetype dbf_record() const { return le16(dbf, 10); }
    // Finds the first 0x0D after the fixed 32 bytes, so it works only until a case overwrites that
    // byte. With two 32-byte descriptors the mark is at 32 + 64 = 96 and the header is 97 bytes
    // long.
    qsizetype dbf_terminator() const { return dbf.indexOf('\x0D', 32); }

    // Appends a copy of record i and points its entry there, leaving the old bytes
    // behind: what GDAL does when a record grows.
    void move_to_end(int i)
    {
        // Taken before the append, because the old size is where the copy will start.
        const qsizetype at = shp.size();
        shp.append(shp.mid(offset(i), record_size(i)));
        // Bytes 24 to 27 of the .shp header hold the file length in words; without this update the
        // header would not count the appended record.
        put_be32(shp, 24, quint32(shp.size() / 2));
        set_offset(i, at);
    }

    // Writes the records in the opposite order; the entries follow them.
    void reverse_records()
    {
        // The new file is built beside the old one. shp stays as it was until the loop ends, so
        // the offsets of records not yet copied still fit it.
        QByteArray out = shp.left(100);
        for (int i = kRecords - 1; i >= 0; --i) {
            // Must come before set_offset, which overwrites the entry this line reads. Record 6 is
            // copied first and lands at byte 100, and each record keeps its own number in its
            // header.
            const QByteArray record = shp.mid(offset(i), record_size(i));
            set_offset(i, out.size());
            out.append(record);
        }
        shp = out;
    }
};

using Patch = std::function<void(SetBytes&)>;

// The message is compared whole, so it also fixes which fault is reported when a patch causes
// several. The name appears in the trace of a failing case.
struct Case {
    const char* name;
    Patch patch;
    const char16_t* message;  // nullptr: the set is accepted
};

// Patches count records from 0 while messages count from 1: damage to entry(3) is reported as the
// 4th. Each patch gets a fresh copy of the set, so the order of the cases does not matter.
std::vector<Case> cases()
{
    return {
        // accepted: what real writers produce
        {"untouched", [](SetBytes&) {}, nullptr},
        {"dbf_without_end_mark", [](SetBytes& s) { s.dbf.chop(1); }, nullptr},
        {"dbf_with_two_end_marks", [](SetBytes& s) { s.dbf.append('\x1A'); }, nullptr},
        {"dbf_visual_foxpro_backlink", [](SetBytes& s) {
             QByteArray backlink(263, '\0');
             backlink.replace(0, 12, "..\\land.dbc");
             s.dbf.insert(s.dbf_terminator() + 1, backlink);
             // This byte is the only difference from dbf_backlink_in_a_dbase_file below, which is
             // refused, so the verdict has to depend on the file's version byte.
             s.dbf[0] = 0x30;
             put_le16(s.dbf, 8, quint16(s.dbf_header() + 263));
         }, nullptr},
        {"dbf_zero_padding_after_terminator", [](SetBytes& s) {
             // The header length grows by the seven zero bytes put in here, from 97 to 104.
             // Raising the length without adding bytes is refused in
             // dbf_header_length_one_too_long.
             s.dbf.insert(s.dbf_terminator() + 1, QByteArray(7, '\0'));
             put_le16(s.dbf, 8, quint16(s.dbf_header() + 7));
         }, nullptr},
        {"dbf_descriptors_ended_by_a_line_feed", [](SetBytes& s) { s.dbf[s.dbf_terminator()] = '\x0A'; }, nullptr},
        {"dbf_descriptors_ended_by_a_nul", [](SetBytes& s) { s.dbf[s.dbf_terminator()] = '\0'; }, nullptr},
        {"shp_trailing_pad_left_out_of_its_length", [](SetBytes& s) { s.shp.append(QByteArray(8, '\0')); }, nullptr},
        {"shp_record_moved_to_the_end", [](SetBytes& s) { s.move_to_end(1); }, nullptr},
        {"shp_two_records_moved_to_the_end", [](SetBytes& s) {
             // Moving record 5 before record 1 leaves the file order 2, 3, 4, 6, 5, 1, so the
             // moved records are out of numerical order among themselves too.
             s.move_to_end(4);
             s.move_to_end(0);
         }, nullptr},
        {"shp_records_in_reverse_order", [](SetBytes& s) { s.reverse_records(); }, nullptr},

        // the .shx against the .shp
        {"shx_entries_swapped", [](SetBytes& s) {
             // Saved first, since the next line overwrites this entry. Afterwards entries 2 and 3
             // each lead to a whole record carrying the other's number, and the lower entry is the
             // one reported.
             const qsizetype second = s.offset(1);
             s.set_offset(1, s.offset(2));
             s.set_offset(2, second);
         }, u".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_entries_swapped_in_reversed_records", [](SetBytes& s) {
             s.reverse_records();
             // Offsets now fall as entry numbers rise. Entry 4 gets the position of record 6,
             // which is byte 100, and entry 6 that of record 4; again the smaller number is
             // expected.
             const qsizetype fourth = s.offset(3);
             s.set_offset(3, s.offset(5));
             s.set_offset(5, fourth);
         }, u".shx 4번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_entry_pointing_at_a_moved_records_old_bytes", [](SetBytes& s) {
             // Read before move_to_end redirects the entry. The bytes left there still form a
             // complete record numbered 3, so entry 5 pointing at them hits a plausible header
             // with the wrong number.
             const qsizetype old = s.offset(2);
             s.move_to_end(2);
             s.set_offset(4, old);
         }, u".shx 5번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_two_faults_far_apart", [](SetBytes& s) {
             s.move_to_end(1);
             // offset(1) already leads to the appended copy, so that copy gets the wrong number
             // and the bytes left behind keep theirs. Entry 5 is damaged as well and its record
             // lies earlier in the file, yet entry 2 must be named: the verdict follows entry
             // order, not file order.
             put_be32(s.shp, s.offset(1), 9);  // the moved record: looked up last
             put_be32(s.shx, s.entry(4) + 4, be32(s.shx, s.entry(4) + 4) + 1);
         }, u".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_content_length_differs", [](SetBytes& s) { put_be32(s.shx, s.entry(4) + 4, 60); },
         u".shx 5번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_offset_into_the_file_header", [](SetBytes& s) { s.set_offset(3, 40); },
         u".shx 4번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_offset_inside_a_record", [](SetBytes& s) { s.set_offset(2, s.offset(2) + 16); },
         u".shx 3번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shx_offset_past_the_shp", [](SetBytes& s) { s.set_offset(5, s.shp.size()); },
         u".shx 6번째 항목이 .shp 파일 끝을 넘어갑니다."},
        {"shp_record_number_wrong", [](SetBytes& s) { put_be32(s.shp, s.offset(2), 7); },
         u".shx 3번째 항목이 .shp의 레코드와 맞지 않습니다."},
        {"shp_record_of_an_unknown_shape_type", [](SetBytes& s) { put_le32(s.shp, s.offset(3) + 8, 99); },
         u".shp 4번째 레코드의 도형 종류(99)를 알 수 없습니다."},
        {"shp_null_record_among_polygons", [](SetBytes& s) { put_le32(s.shp, s.offset(3) + 8, 0); }, nullptr},
        {"shp_last_record_cut", [](SetBytes& s) { s.shp.chop(3); }, u".shx 6번째 항목이 .shp 파일 끝을 넘어갑니다."},
        {"shp_header_cut", [](SetBytes& s) { s.shp.truncate(60); }, u".shp 헤더가 잘려 있습니다."},

        // the .shx's own form
        {"shx_header_cut", [](SetBytes& s) { s.shx.truncate(99); }, u".shx 헤더가 잘려 있습니다."},
        {"shx_cut_inside_an_entry", [](SetBytes& s) { s.shx.truncate(100 + 8 * 3 + 5); },
         u".shx 파일이 4번째 항목에서 잘려 있습니다."},
        {"shx_last_entry_gone", [](SetBytes& s) { s.shx.chop(8); }, u".shx 파일이 6번째 항목에서 잘려 있습니다."},
        {"shx_bytes_after_its_last_entry", [](SetBytes& s) { s.shx.append(QByteArray(3, '\0')); }, nullptr},
        {"shx_bytes_after_its_last_entry_counted_by_its_header", [](SetBytes& s) {
             s.shx.append(QByteArray(4, '\0'));
             // The length is in words, so 2 covers the 4 bytes just added. The header now counts
             // 152 bytes, six entries and half of a seventh. Stray bytes that the header does not
             // count are accepted in the case above.
             put_be32(s.shx, 24, be32(s.shx, 24) + 2);
         }, u".shx 파일이 7번째 항목에서 잘려 있습니다."},
        {"shx_more_than_an_entry_after_the_last_it_counts", [](SetBytes& s) { s.shx.append(QByteArray(11, '\0')); },
         u".shx 헤더의 파일 길이가 실제 크기와 다릅니다."},
        {"shx_header_counts_fewer_entries", [](SetBytes& s) { put_be32(s.shx, 24, be32(s.shx, 24) - 8); },
         u".shx 헤더의 파일 길이가 실제 크기와 다릅니다."},

        // the .dbf header
        {"dbf_cut_inside_its_header", [](SetBytes& s) { s.dbf.truncate(20); }, u".dbf 헤더가 잘려 있습니다."},
        {"dbf_cut_inside_a_descriptor", [](SetBytes& s) { s.dbf.truncate(32 + 40); }, u".dbf 헤더가 잘려 있습니다."},
        {"dbf_cut_before_its_terminator", [](SetBytes& s) { s.dbf.truncate(s.dbf_terminator()); },
         u".dbf 헤더가 잘려 있습니다."},
        {"dbf_visual_foxpro_backlink_cut", [](SetBytes& s) {
             // Leaves 97 + 100 = 197 bytes, while the header length set below claims 97 + 263 =
             // 360, so the file ends inside its own header.
             s.dbf.truncate(s.dbf_terminator() + 1 + 100);
             s.dbf[0] = 0x30;
             put_le16(s.dbf, 8, quint16(s.dbf_header() + 263));
         }, u".dbf 헤더가 잘려 있습니다."},
        {"dbf_header_length_one_too_long", [](SetBytes& s) { put_le16(s.dbf, 8, quint16(s.dbf_header() + 1)); },
         u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_header_length_one_too_short", [](SetBytes& s) { put_le16(s.dbf, 8, quint16(s.dbf_header() - 1)); },
         u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_header_length_of_a_descriptor_more", [](SetBytes& s) { put_le16(s.dbf, 8, quint16(s.dbf_header() + 32)); },
         u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_backlink_in_a_dbase_file", [](SetBytes& s) {
             QByteArray backlink(263, '\0');
             backlink.replace(0, 12, "..\\land.dbc");
             s.dbf.insert(s.dbf_terminator() + 1, backlink);
             put_le16(s.dbf, 8, quint16(s.dbf_header() + 263));
         }, u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_header_length_of_a_descriptor_less", [](SetBytes& s) { put_le16(s.dbf, 8, quint16(s.dbf_header() - 32)); },
         u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_descriptors_ended_by_a_space", [](SetBytes& s) { s.dbf[s.dbf_terminator()] = ' '; },
         u".dbf 필드 정의의 끝 표시가 올바르지 않습니다(0x20)."},
        {"dbf_descriptors_ended_by_an_end_of_file_mark", [](SetBytes& s) { s.dbf[s.dbf_terminator()] = '\x1A'; },
         u".dbf 필드 정의의 끝 표시가 올바르지 않습니다(0x1A)."},
        {"dbf_descriptors_ended_by_0xff", [](SetBytes& s) { s.dbf[s.dbf_terminator()] = char(0xFF); },
         u".dbf 필드 정의의 끝 표시가 올바르지 않습니다(0xFF)."},
        {"dbf_line_feed_end_with_header_length_one_too_long", [](SetBytes& s) {
             put_le16(s.dbf, 8, quint16(s.dbf_header() + 1));
             s.dbf[s.dbf_terminator()] = '\x0A';
         }, u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_line_feed_end_with_header_length_one_too_short", [](SetBytes& s) {
             put_le16(s.dbf, 8, quint16(s.dbf_header() - 1));
             s.dbf[s.dbf_terminator()] = '\x0A';
         }, u".dbf 헤더 길이가 필드 정의와 맞지 않습니다."},
        {"dbf_nul_where_the_header_length_puts_a_descriptor", [](SetBytes& s) {
             // Must come first, because the next line uses the shortened length: 97 - 32 = 65, so
             // dbf_header() - 1 is 64, where the second descriptor starts. A NUL there passes for
             // the end of a one-field list that fits the header length, and only the record
             // length, still that of two fields, gives the damage away.
             put_le16(s.dbf, 8, quint16(s.dbf_header() - 32));
             s.dbf[s.dbf_header() - 1] = '\0';  // the first byte of the second field's name
         }, u".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."},
        {"dbf_line_feed_end_cut_before_it", [](SetBytes& s) {
             s.dbf[s.dbf_terminator()] = '\x0A';
             // Cuts at 96, just before the mark. The position comes from the header length because
             // dbf_terminator() can no longer find the byte replaced above.
             s.dbf.truncate(s.dbf_header() - 1);
         }, u".dbf 헤더가 잘려 있습니다."},
        {"dbf_line_feed_end_cut_right_after_it", [](SetBytes& s) {
             s.dbf[s.dbf_terminator()] = '\x0A';
             // One byte more than the case above: the header is now complete, so the fault moves
             // on to the first record.
             s.dbf.truncate(s.dbf_header());
         }, u".dbf 파일이 1번째 레코드에서 잘려 있습니다."},
        {"dbf_record_length_one_too_long", [](SetBytes& s) { put_le16(s.dbf, 10, quint16(s.dbf_record() + 1)); },
         u".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."},
        {"dbf_record_length_zero", [](SetBytes& s) { put_le16(s.dbf, 10, 0); },
         u".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."},
        {"dbf_field_width_changed", [](SetBytes& s) { s.dbf[32 + 16] = char(s.dbf[32 + 16] - 1); },
         u".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."},

        // .dbf records
        {"dbf_counts_fewer_records", [](SetBytes& s) { put_le32(s.dbf, 4, kRecords - 1); },
         u".dbf 레코드 수(5)가 .shp 레코드 수(6)와 다릅니다."},
        {"dbf_counts_more_records", [](SetBytes& s) { put_le32(s.dbf, 4, 0xFFFFFFFF); },
         u".dbf 레코드 수(4294967295)가 .shp 레코드 수(6)와 다릅니다."},
        {"dbf_cut_in_the_fourth_record", [](SetBytes& s) { s.dbf.truncate(s.dbf_header() + 3 * s.dbf_record() + 2); },
         u".dbf 파일이 4번째 레코드에서 잘려 있습니다."},
    };
}

// The name goes into the trace, so a failure tells which read sizes gave a different verdict.
struct Limits {
    const char* name;
    ConsistencyLimits limits;
};

// The defaults, a window that holds barely one record header, and one that cuts
// records in two, each with batches and a set-aside list small enough to fill.
const Limits kLimits[] = {
    {"default", {}},
    {"one header at a time", {8, 8, 1, 1}},
    {"windows cutting records", {300, 20, 4, 2}},
};

// Runs all the checks and returns the message of the fault, or nullopt when the set passes.
// Exceptions of types other than Error are not caught and fail the test.
std::optional<QString> fault_of(const QString& shp, const ConsistencyLimits& limits = {})
{
    try {
        // Inside the try together with finish(), because either step may report the fault.
        ShapefileConsistency checks(shp, limits);
        // Passing back the declared field count makes the comparison with GDAL's count hold
        // trivially, so the verdict depends on the files alone.
        checks.finish(checks.dbf_field_count());
    } catch (const Error& e) {
        return e.message();
    }
    return std::nullopt;
}

// Rows run from "1-1" with area 0 to "6-1" with area 50, on squares 10 wide set 20 apart. Other
// tests compare against these values and replace the second square, so change them together.
ShapefileSpec small_set()
{
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN"), FieldKind::String, 12}, {QStringLiteral("AREA"), FieldKind::Real}};
    for (int i = 0; i < kRecords; ++i)
        setup.rows.push_back({{QStringLiteral("%1-1").arg(i + 1), 10.0 * i}, square_wkt(200000 + 20 * i, 550000, 10)});
    return setup;
}

// Swaps the last four characters for ext, so the path must end in ".shp" or another extension of
// that length. Paths inside an archive work the same way.
QString path_of(const QString& shp, const char* ext)
{
    return shp.chopped(4) + QLatin1String(ext);
}

TEST(ShapefileConsistency, JudgesEachPatchedSetTheSameWhateverTheReadSizes)
{
    QTemporaryDir dir;
    const QString shp = write_shapefile_set(dir.path(), small_set());
    const SetBytes original{read_bytes(shp), read_bytes(path_of(shp, ".shx")), read_bytes(path_of(shp, ".dbf"))};
    // Exactly 148 bytes: the ordinals in the expected messages hold only if the fixture wrote six
    // entries and nothing after them.
    ASSERT_EQ(original.shx.size(), 100 + 8 * kRecords);

    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        SetBytes set = original;
        c.patch(set);
        // All three files are written again even if the patch touched one, so no damage from the
        // previous case remains.
        write_bytes(shp, set.shp);
        write_bytes(path_of(shp, ".shx"), set.shx);
        write_bytes(path_of(shp, ".dbf"), set.dbf);
        const std::optional<QString> expected =
            c.message ? std::optional<QString>(QString::fromUtf16(c.message)) : std::nullopt;
        for (const Limits& l : kLimits) {
            SCOPED_TRACE(l.name);
            EXPECT_EQ(fault_of(shp, l.limits), expected);
        }
    }
}

// The header promises the fields; GDAL showing fewer means it dropped the .dbf.
TEST(ShapefileConsistency, FieldsReadByGdalMustBeTheFieldsDeclared)
{
    QTemporaryDir dir;
    const QString shp = write_shapefile_set(dir.path(), small_set());
    ShapefileConsistency checks(shp);
    EXPECT_EQ(checks.dbf_field_count(), 2);
    EXPECT_EQ(checks.record_count(), kRecords);
    try {
        // The files are sound, so the field count of 0 against the 2 declared is the only thing
        // left to refuse.
        checks.finish(0);
        ADD_FAILURE() << "a .dbf read without its fields passed";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral(".dbf 파일의 필드를 읽을 수 없습니다(필드 2개 중 0개를 읽음)."));
    }
}

// Whatever byte ends the descriptors, the fields counted are those GDAL reads,
// with the values it reads from the undamaged file.
TEST(ShapefileConsistency, CountsTheFieldsGdalReadsWhateverTheEndMark)
{
    struct EndMark {
        const char* name;
        char byte;
    };
    const EndMark marks[] = {{"carriage return", '\x0D'}, {"line feed", '\x0A'}, {"nul", '\0'}};
    QTemporaryDir dir;
    const QString shp = write_shapefile_set(dir.path(), small_set());
    const QByteArray original = read_bytes(path_of(shp, ".dbf"));
    // The mark is the last byte of the header: 97 - 1 = 96. The check below stops the test if some
    // other byte is there.
    const qsizetype end = le16(original, 8) - 1;
    ASSERT_EQ(original[end], '\x0D');
    for (const EndMark& mark : marks) {
        SCOPED_TRACE(mark.name);
        QByteArray dbf = original;
        dbf[end] = mark.byte;
        write_bytes(path_of(shp, ".dbf"), dbf);

        ShapefileConsistency checks(shp);
        EXPECT_EQ(checks.dbf_field_count(), 2);
        GdalDatasetPtr ds(GDALDataset::Open(shp.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        // Stops here on a mismatch, because the loop below reads fields 0 and 1.
        ASSERT_EQ(layer->GetLayerDefn()->GetFieldCount(), checks.dbf_field_count());
        EXPECT_NO_THROW(checks.finish(layer->GetLayerDefn()->GetFieldCount()));
        layer->ResetReading();
        int row = 0;
        // reset() destroys the previous feature before the next round, and the null returned after
        // the last one ends the loop.
        for (OGRFeatureUniquePtr feature(layer->GetNextFeature()); feature; feature.reset(layer->GetNextFeature())) {
            EXPECT_STREQ(feature->GetFieldAsString(0), QStringLiteral("%1-1").arg(row + 1).toUtf8().constData());
            EXPECT_DOUBLE_EQ(feature->GetFieldAsDouble(1), 10.0 * row);
            ++row;
        }
        // Without this count a layer that returned no features would pass, since the comparisons
        // in the loop would never run.
        EXPECT_EQ(row, kRecords);
    }
}

TEST(ShapefileConsistency, AcceptsASetWithoutRecordsOrFields)
{
    QTemporaryDir dir;
    ShapefileSpec empty = small_set();
    empty.base_name = QStringLiteral("empty");
    empty.rows.clear();
    ShapefileSpec no_fields;
    no_fields.base_name = QStringLiteral("nofields");
    // Two rows with geometry and no attribute values, matching a field list left empty.
    no_fields.rows = {{{}, square_wkt(0, 0, 1)}, {{}, square_wkt(2, 0, 1)}};
    for (const ShapefileSpec& setup : {empty, no_fields}) {
        SCOPED_TRACE(setup.base_name.toStdString());
        // Both sets go into the same directory, which is why each has a base name of its own.
        const QString shp = write_shapefile_set(dir.path(), setup);
        EXPECT_EQ(fault_of(shp), std::nullopt);
    }
}

// GDAL itself writes a grown record anew at the end of the .shp; the set it leaves
// must pass, and a fault among its out-of-order entries must still be found.
TEST(ShapefileConsistency, AcceptsTheRecordOrderGdalLeavesAfterGrowingARecord)
{
    QTemporaryDir dir;
    const QString shp = write_shapefile_set(dir.path(), small_set());
    {
        // GDAL by default repacks a shapefile when it is closed after such an edit, which would
        // undo the record order this test needs.
        const char* const options[] = {"AUTO_REPACK=NO", nullptr};
        GdalDatasetPtr ds(GDALDataset::Open(shp.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE,
                                                          nullptr, options, nullptr));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        // Feature ids start at 0 here, so this is the second record, the one at index 1 below.
        OGRFeatureUniquePtr feature(layer->GetFeature(1));
        ASSERT_TRUE(feature);
        OGRGeometry* grown = nullptr;
        // Six points instead of the square's five: 16 bytes more, too long for the record's old
        // place.
        ASSERT_EQ(OGRGeometryFactory::createFromWkt(
                      "POLYGON ((200020 550000,200020 550010,200025 550012,200030 550010,200030 550000,200020 550000))",
                      nullptr, &grown),
                  OGRERR_NONE);
        // The feature takes ownership of the geometry, so it is not freed here.
        feature->SetGeometryDirectly(grown);
        ASSERT_EQ(layer->SetFeature(feature.get()), OGRERR_NONE);
    }
    // Read only after the block above has destroyed the dataset, which closes it and writes out
    // its changes.
    SetBytes set{read_bytes(shp), read_bytes(path_of(shp, ".shx")), read_bytes(path_of(shp, ".dbf"))};
    ASSERT_GT(set.offset(1), set.offset(2)) << "GDAL rewrote the record in place";
    for (const Limits& l : kLimits) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(fault_of(shp, l.limits), std::nullopt);
    }

    // 8 words are 16 bytes, one point: the entry again claims the length the record had before it
    // grew.
    put_be32(set.shx, set.entry(1) + 4, be32(set.shx, set.entry(1) + 4) - 8);
    write_bytes(path_of(shp, ".shx"), set.shx);
    for (const Limits& l : kLimits) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(fault_of(shp, l.limits), QStringLiteral(".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."));
    }
}

// The set copied into a zip archive held in GDAL's memory file system.
class VirtualSet {
public:
    // Members are written one after another, each closed before the next is opened, because GDAL
    // can write only one file of a zip archive at a time. Sets alive together need different
    // names, since the name is the whole path of the archive.
    VirtualSet(const QString& shp, const QString& zip_name)
        : zip_(QStringLiteral("/vsimem/%1.zip").arg(zip_name))
    {
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            const QByteArray bytes = read_bytes(path_of(shp, ext));
            const QByteArray member = (QStringLiteral("/vsizip/") + zip_ + QStringLiteral("/set") +
                                       QLatin1String(ext)).toUtf8();
            VSILFILE* f = VSIFOpenL(member.constData(), "wb");
            // ASSERT macros cannot be used in a constructor, so the failure is recorded and the
            // constructor returns by hand.
            EXPECT_NE(f, nullptr);
            if (f == nullptr)
                return;
            EXPECT_EQ(VSIFWriteL(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
            VSIFCloseL(f);
        }
    }
    // Files under /vsimem/ stay until they are unlinked or the process ends.
    ~VirtualSet() { VSIUnlink(zip_.toUtf8().constData()); }
    // A copy would unlink the archive in its destructor while the other object still used it.
    VirtualSet(const VirtualSet&) = delete;
    VirtualSet& operator=(const VirtualSet&) = delete;

    QString shp() const { return QStringLiteral("/vsizip/") + zip_ + QStringLiteral("/set.shp"); }

private:
    QString zip_;
};

TEST(ShapefileConsistency, ChecksASetInsideAnArchiveInMemory)
{
    QTemporaryDir dir;
    const QString shp = write_shapefile_set(dir.path(), small_set());
    {
        VirtualSet good(shp, QStringLiteral("good"));
        EXPECT_EQ(fault_of(good.shp()), std::nullopt);
    }

    SetBytes set{read_bytes(shp), read_bytes(path_of(shp, ".shx")), read_bytes(path_of(shp, ".dbf"))};
    const qsizetype second = set.offset(1);
    set.set_offset(1, set.offset(2));
    set.set_offset(2, second);
    write_bytes(path_of(shp, ".shx"), set.shx);
    VirtualSet swapped(shp, QStringLiteral("swapped"));
    EXPECT_EQ(fault_of(swapped.shp()), QStringLiteral(".shx 2번째 항목이 .shp의 레코드와 맞지 않습니다."));

    // The .shx on disk still has its swapped entries, so this set has two faults, and the .dbf
    // header is the one that must be reported.
    write_bytes(path_of(shp, ".dbf"), read_bytes(path_of(shp, ".dbf")).left(20));
    VirtualSet cut(shp, QStringLiteral("cut"));
    EXPECT_EQ(fault_of(cut.shp()), QStringLiteral(".dbf 헤더가 잘려 있습니다."));
}

}  // namespace
