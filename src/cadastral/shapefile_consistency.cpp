#include "cadastral/shapefile_consistency.h"

#include "cadastral/gdal_owners.h"
#include "common/error.h"

#include <QByteArray>

#include <cpl_vsi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace navrik {

namespace {

using u64 = std::uint64_t;

constexpr u64 kMainHeader = 100;       // of the .shp and the .shx alike
constexpr u64 kEntrySize = 8;          // a .shx entry, and a .shp record header
constexpr u64 kShapeTypeSize = 4;      // the first field of a record's content
constexpr u64 kDbfPrologue = 32;       // .dbf header before the field descriptors
constexpr u64 kDbfDescriptor = 32;
constexpr u64 kDbfMaxHeader = 0xFFFF;  // its header length is 16 bits
constexpr u64 kVfpBacklink = 263;      // Visual FoxPro's table backlink after the terminator
constexpr char kDbfTerminator = 0x0D;
constexpr char kDbfLineFeedEnd = 0x0A;  // end marks some writers put in its place
constexpr char kDbfNulEnd = 0x00;

// ---- messages ------------------------------------------------------------------

QString cannot_open(const char* kind)
{
    return QStringLiteral("%1 파일을 열 수 없습니다.").arg(QLatin1String(kind));
}
QString cannot_read(const char* kind)
{
    return QStringLiteral("%1 파일을 읽을 수 없습니다.").arg(QLatin1String(kind));
}
QString header_cut(const char* kind)
{
    return QStringLiteral("%1 헤더가 잘려 있습니다.").arg(QLatin1String(kind));
}
QString wrong_end_mark(char found)
{
    const QString hex = QString::number(quint8(found), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return QStringLiteral(".dbf 필드 정의의 끝 표시가 올바르지 않습니다(0x%1).").arg(hex);
}
QString shx_cut_at(u64 entry)
{
    return QStringLiteral(".shx 파일이 %1번째 항목에서 잘려 있습니다.").arg(entry);
}
QString shx_entry_mismatch(u64 entry)
{
    return QStringLiteral(".shx %1번째 항목이 .shp의 레코드와 맞지 않습니다.").arg(entry);
}
QString shx_entry_past_end(u64 entry)
{
    return QStringLiteral(".shx %1번째 항목이 .shp 파일 끝을 넘어갑니다.").arg(entry);
}

// ---- reading through GDAL's virtual file system -------------------------------

struct VsiFileCloser {
    void operator()(VSILFILE* f) const noexcept { VSIFCloseL(f); }
};
using VsiFilePtr = std::unique_ptr<VSILFILE, VsiFileCloser>;

std::optional<u64> file_size(const QByteArray& path)
{
    VSIStatBufL st;
    if (VSIStatL(path.constData(), &st) != 0 || st.st_size < 0)
        return std::nullopt;
    return u64(st.st_size);
}

VsiFilePtr open_or_throw(const QByteArray& path, const char* kind)
{
    VsiFilePtr f(VSIFOpenL(path.constData(), "rb"));
    if (!f)
        throw Error(cannot_open(kind));
    return f;
}

u64 size_or_throw(const QByteArray& path, const char* kind)
{
    const std::optional<u64> size = file_size(path);
    if (!size)
        throw Error(cannot_open(kind));
    return *size;
}

// Reads up to `n` bytes at `at`; the number read.
std::size_t read_at(VSILFILE* f, u64 at, char* out, std::size_t n)
{
    if (VSIFSeekL(f, vsi_l_offset(at), SEEK_SET) != 0)
        return 0;
    return VSIFReadL(out, 1, n, f);
}

std::uint32_t be32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}
std::uint32_t le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
}
std::uint16_t le16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(b[1] << 8 | b[0]);
}

// ---- the checks made before GDAL opens the set ---------------------------------

void check_shp_header(const QByteArray& shp)
{
    if (size_or_throw(shp, ".shp") < kMainHeader)
        throw Error(header_cut(".shp"));
}

// The number of entries. GDAL counts them by the file length in the header, so a
// header that says less than the file holds would drop parcels without a word.
u64 check_shx_form(const QByteArray& shx)
{
    const u64 size = size_or_throw(shx, ".shx");
    if (size < kMainHeader)
        throw Error(header_cut(".shx"));
    const VsiFilePtr f = open_or_throw(shx, ".shx");
    char header[kMainHeader];
    if (read_at(f.get(), 0, header, sizeof header) != sizeof header)
        throw Error(cannot_read(".shx"));
    const u64 declared = u64(be32(header + 24)) * 2;  // in 16-bit words
    // Bytes after the last entry the header counts, fewer than an entry, hold no
    // parcel; GDAL never reads them.
    if (declared >= kMainHeader && declared < size && (declared - kMainHeader) % kEntrySize == 0 &&
        size - declared < kEntrySize)
        return (declared - kMainHeader) / kEntrySize;

    const u64 entries = (size - kMainHeader) / kEntrySize;
    if (declared > size && (declared - kMainHeader) % kEntrySize == 0)
        throw Error(shx_cut_at(entries + 1));  // entries that the header counts are gone
    if (declared != size)
        throw Error(QStringLiteral(".shx 헤더의 파일 길이가 실제 크기와 다릅니다."));
    if ((size - kMainHeader) % kEntrySize != 0)
        throw Error(shx_cut_at(entries + 1));  // the header counts a part of an entry
    return entries;
}

struct DbfLayout {
    int fields = 0;
    u64 records = 0;
    u64 header_length = 0;
    u64 record_length = 0;
    u64 file_size = 0;
};

bool is_visual_foxpro(char version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool all_zero(const QByteArray& bytes, u64 from, u64 to)
{
    return std::all_of(bytes.constBegin() + qsizetype(from), bytes.constBegin() + qsizetype(to),
                       [](char c) { return c == 0; });
}

// The descriptors end with the terminator 0x0D, and the header length puts the
// first record right after it. Some writers end them with 0x0A or 0x00 instead;
// GDAL counts the descriptors by the header length and never looks at that byte,
// so such a header is sound when its length ends right after that byte. Any other
// byte there says the header is not what its length claims. A header length one
// byte too long puts the first record's deletion flag (' ' or '*') where padding
// would be, and shifts every value; zero bytes after a 0x0D are padding that some
// writers leave, and are harmless.
DbfLayout check_dbf_header(const QByteArray& dbf)
{
    DbfLayout d;
    d.file_size = size_or_throw(dbf, ".dbf");
    if (d.file_size < kDbfPrologue)
        throw Error(header_cut(".dbf"));

    const VsiFilePtr f = open_or_throw(dbf, ".dbf");
    const u64 readable = std::min(d.file_size, kDbfMaxHeader);
    QByteArray header(qsizetype(readable), '\0');
    if (read_at(f.get(), 0, header.data(), std::size_t(readable)) != readable)
        throw Error(cannot_read(".dbf"));

    const char version = header[0];
    d.records = le32(header.constData() + 4);
    d.header_length = le16(header.constData() + 8);
    d.record_length = le16(header.constData() + 10);
    const u64 end_by_length = d.header_length - 1;  // where the header length puts the end mark
    const bool length_fits_descriptors =
        d.header_length > kDbfPrologue && (end_by_length - kDbfPrologue) % kDbfDescriptor == 0;

    u64 terminator = kDbfPrologue;
    u64 widths = 0;
    // The descriptors run to the end of what can be a header without an end mark.
    const auto no_end_mark = [&] {
        if (d.header_length > d.file_size)
            return Error(header_cut(".dbf"));
        if (length_fits_descriptors && end_by_length < readable)
            return Error(wrong_end_mark(header[qsizetype(end_by_length)]));
        return Error(QStringLiteral(".dbf 헤더 길이가 필드 정의와 맞지 않습니다."));
    };
    while (true) {
        if (terminator >= readable)
            throw no_end_mark();
        const char mark = header[qsizetype(terminator)];
        if (mark == kDbfTerminator)
            break;
        if (terminator == end_by_length && (mark == kDbfLineFeedEnd || mark == kDbfNulEnd))
            break;  // the header length gives the end, as GDAL reads it
        if (terminator + kDbfDescriptor > readable)
            throw no_end_mark();
        // GDAL takes the width from this byte alone, whatever the field type.
        widths += quint8(header[qsizetype(terminator + 16)]);
        ++d.fields;
        terminator += kDbfDescriptor;
    }

    const u64 dbase = terminator + 1;
    const u64 foxpro = dbase + kVfpBacklink;
    const bool exact = d.header_length == dbase || (is_visual_foxpro(version) && d.header_length == foxpro);
    if (exact && d.header_length > d.file_size)
        throw Error(header_cut(".dbf"));
    const bool padded = d.header_length > dbase && d.header_length <= readable &&
                        all_zero(header, dbase, d.header_length);
    if (!exact && !padded)
        throw Error(QStringLiteral(".dbf 헤더 길이가 필드 정의와 맞지 않습니다."));
    if (d.record_length != widths + 1)  // the deletion flag, then the fields
        throw Error(QStringLiteral(".dbf 레코드 길이가 필드 폭의 합과 맞지 않습니다."));
    return d;
}

// The records must all be there; what follows them (an end-of-file byte, two, or
// none) is left alone.
void check_dbf_records(const DbfLayout& d, u64 shp_records)
{
    if (d.records != shp_records)
        throw Error(QStringLiteral(".dbf 레코드 수(%1)가 .shp 레코드 수(%2)와 다릅니다.")
                        .arg(d.records)
                        .arg(shp_records));
    const u64 whole = (d.file_size - d.header_length) / d.record_length;
    if (whole < d.records)
        throw Error(QStringLiteral(".dbf 파일이 %1번째 레코드에서 잘려 있습니다.").arg(whole + 1));
}

// ---- the walk of the .shx entries over the .shp ---------------------------------

struct Entry {
    u64 offset = 0;       // of the record header in the .shp, in bytes
    u64 length = 0;       // content length, in 16-bit words as stored
    u64 index = 0;        // 1-based position in the .shx
};

struct Fault {
    u64 index = 0;
    QString message;
};

void keep_first(std::optional<Fault>& first, std::optional<Fault> found)
{
    if (found && (!first || found->index < first->index))
        first = std::move(found);
}

// A stretch of the .shp held in memory, refilled forward as record headers are asked for.
class ShpWindow {
public:
    ShpWindow(VSILFILE* file, u64 file_size, std::size_t capacity)
        : file_(file), file_size_(file_size), buffer_(std::max<std::size_t>(capacity, kEntrySize + kShapeTypeSize))
    {
    }

    u64 start() const { return start_; }
    u64 end() const { return start_ + length_; }
    std::size_t capacity() const { return buffer_.size(); }
    bool holds(u64 at, u64 size) const { return at >= start_ && at + size <= end(); }

    // Moves the window to start at `at`; false if the file gives fewer bytes than it has.
    bool fill(u64 at)
    {
        const std::size_t want = std::size_t(std::min<u64>(buffer_.size(), file_size_ - at));
        start_ = at;
        length_ = read_at(file_, at, buffer_.data(), want);
        return length_ == want;
    }

    const char* at(u64 offset) const { return buffer_.data() + (offset - start_); }

private:
    VSILFILE* file_;
    u64 file_size_;
    std::vector<char> buffer_;
    u64 start_ = 0;
    std::size_t length_ = 0;
};

// What of a record the checks read: its header, and its shape type where it has one.
u64 peek_size(const Entry& e)
{
    return kEntrySize + std::min<u64>(kShapeTypeSize, e.length * 2);
}

bool is_known_shape_type(std::uint32_t type)
{
    switch (type) {
    case 0: case 1: case 3: case 5: case 8:      // null, point, arc, polygon, multipoint
    case 11: case 13: case 15: case 18:          // the same with Z
    case 21: case 23: case 25: case 28:          // the same with M
    case 31:                                     // multipatch
        return true;
    default:
        return false;
    }
}

// The record header that an entry points at must carry the entry's own position
// as its record number and the entry's content length. GDAL gives a record of a
// shape type it does not know no geometry, without a word: that parcel would be
// lost, so such a record is a fault too.
std::optional<Fault> judge(const Entry& e, const char* record)
{
    if (be32(record) != e.index || be32(record + 4) != e.length)
        return Fault{e.index, shx_entry_mismatch(e.index)};
    if (e.length * 2 >= kShapeTypeSize) {
        const std::uint32_t type = le32(record + kEntrySize);
        if (!is_known_shape_type(type))
            return Fault{e.index, QStringLiteral(".shp %1번째 레코드의 도형 종류(%2)를 알 수 없습니다.")
                                      .arg(e.index)
                                      .arg(type)};
    }
    return std::nullopt;
}

}  // namespace

// Reads the .shx in order and the .shp ahead of it in large pieces. Records are
// normally in .shx order; an entry that points far ahead or back (GDAL writes a
// grown record anew at the end of the file) is set aside and looked up later, with
// the others set aside, in file order, so the .shp is never read again per record.
class ShapefileConsistency::Walk {
public:
    Walk(QByteArray shp, QByteArray shx, u64 entries, const ConsistencyLimits& limits)
        : shp_(std::move(shp)), shx_(std::move(shx)), entries_(entries), limits_(limits)
    {
        limits_.entries_per_read = std::max<std::size_t>(limits_.entries_per_read, 1);
        limits_.max_deferred = std::max<std::size_t>(limits_.max_deferred, 1);
        thread_ = std::thread([this] { run(); });
    }

    ~Walk()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    std::optional<QString> result()
    {
        if (thread_.joinable())
            thread_.join();
        return fault_;
    }

private:
    void run() noexcept
    {
        try {
            QuietGdalErrors quiet;  // this thread's own handler: the program reports itself
            if (std::optional<Fault> f = walk())
                fault_ = f->message;
        } catch (const Error& e) {
            fault_ = e.message();
        } catch (...) {
            fault_ = cannot_read(".shp");
        }
    }

    std::optional<Fault> walk()
    {
        const u64 shp_size = size_or_throw(shp_, ".shp");
        const VsiFilePtr shp = open_or_throw(shp_, ".shp");
        const VsiFilePtr shx = open_or_throw(shx_, ".shx");
        ShpWindow ahead(shp.get(), shp_size, limits_.window_bytes);
        ShpWindow side(shp.get(), shp_size, limits_.side_window_bytes);
        std::vector<Entry> deferred;
        std::vector<char> chunk(limits_.entries_per_read * kEntrySize);
        std::optional<Fault> first;
        u64 next_in_order = kMainHeader;

        for (u64 done = 0; done < entries_ && !first; ) {
            if (stop_)
                return std::nullopt;
            const u64 n = std::min<u64>(limits_.entries_per_read, entries_ - done);
            if (read_at(shx.get(), kMainHeader + done * kEntrySize, chunk.data(), std::size_t(n * kEntrySize)) !=
                n * kEntrySize)
                throw Error(cannot_read(".shx"));
            for (u64 j = 0; j < n && !first; ++j) {
                const char* raw = chunk.data() + j * kEntrySize;
                const Entry e{u64(be32(raw)) * 2, be32(raw + 4), done + j + 1};
                if (e.offset < kMainHeader) {
                    first = Fault{e.index, shx_entry_mismatch(e.index)};
                } else if (e.offset + kEntrySize + e.length * 2 > shp_size) {
                    first = Fault{e.index, shx_entry_past_end(e.index)};
                } else if (ahead.holds(e.offset, peek_size(e)) ||
                           (e.offset >= ahead.start() &&
                            (e.offset == next_in_order || e.offset < ahead.end() + ahead.capacity()))) {
                    if (!ahead.holds(e.offset, peek_size(e)) && !ahead.fill(e.offset))
                        throw Error(cannot_read(".shp"));
                    first = judge(e, ahead.at(e.offset));
                    next_in_order = e.offset + kEntrySize + e.length * 2;
                } else {
                    deferred.push_back(e);
                    if (deferred.size() >= limits_.max_deferred)
                        first = settle(deferred, side);
                }
            }
            done += n;
        }
        // Whatever was set aside comes before the first fault of the ordered walk.
        keep_first(first, settle(deferred, side));
        return first;
    }

    // Looks up the entries set aside, in file order; the fault of the lowest position.
    std::optional<Fault> settle(std::vector<Entry>& deferred, ShpWindow& side)
    {
        std::sort(deferred.begin(), deferred.end(),
                  [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
        std::optional<Fault> first;
        for (const Entry& e : deferred) {
            if (!side.holds(e.offset, peek_size(e)) && !side.fill(e.offset))
                throw Error(cannot_read(".shp"));
            keep_first(first, judge(e, side.at(e.offset)));
        }
        deferred.clear();
        return first;
    }

    const QByteArray shp_;
    const QByteArray shx_;
    const u64 entries_;
    ConsistencyLimits limits_;
    std::atomic<bool> stop_{false};
    std::optional<QString> fault_;  // written by the walk, read after the join
    std::thread thread_;
};

ShapefileConsistency::ShapefileConsistency(const QString& shp_path, const ConsistencyLimits& limits)
{
    QuietGdalErrors quiet;
    const QString base = shp_path.chopped(4);
    const QByteArray shp = shp_path.toUtf8();
    const QByteArray shx = (base + QLatin1String(".shx")).toUtf8();
    const QByteArray dbf = (base + QLatin1String(".dbf")).toUtf8();

    check_shp_header(shp);
    const u64 entries = check_shx_form(shx);
    const DbfLayout layout = check_dbf_header(dbf);
    check_dbf_records(layout, entries);
    dbf_fields_ = layout.fields;
    records_ = qint64(entries);
    walk_ = std::make_unique<Walk>(shp, shx, entries, limits);
}

ShapefileConsistency::~ShapefileConsistency() = default;

void ShapefileConsistency::finish()
{
    if (const std::optional<QString> fault = walk_->result())
        throw Error(*fault);
}

void ShapefileConsistency::finish(int fields_read)
{
    finish();
    if (fields_read != dbf_fields_)
        throw Error(QStringLiteral(".dbf 파일의 필드를 읽을 수 없습니다(필드 %1개 중 %2개를 읽음).")
                        .arg(dbf_fields_)
                        .arg(fields_read));
}

}  // namespace navrik
