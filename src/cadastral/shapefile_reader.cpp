#include "cadastral/cadastral_load.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/load_threads.h"
#include "cadastral/memory_release.h"
#include "cadastral/shapefile_archive.h"
#include "cadastral/progress_ticker.h"
#include "cadastral/shapefile_consistency.h"
#include "cadastral/spatial_ref.h"
#include "cadastral/text_decoding.h"
#include "cadastral/value_text.h"
#include "common/error.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace navrik {

namespace {

// How the .dbf texts come out of GDAL: as the bytes in the file (recoding off, we
// decode them ourselves), or recoded to UTF-8 from the encoding GDAL itself
// settles on (.cpg file or the code-page byte of the .dbf).
enum class TextSource { FileBytes, GdalChoice };

struct RawSet {
    CadastralLayer layer;
    std::vector<QByteArray> field_names;  // as read, not yet decoded
};

using Kind = AttributeTable::Kind;

Kind kind_of(OGRFieldType type)
{
    switch (type) {
    case OFTString:
        return Kind::Text;
    case OFTInteger:
    case OFTInteger64:
        return Kind::Integer;
    case OFTReal:
        return Kind::Real;
    case OFTDate:
        return Kind::Date;
    default:
        return Kind::Other;
    }
}

// Room for a value's text form: its field width, or what a number or date needs.
qsizetype max_value_bytes(const OGRFieldDefn& fd)
{
    switch (kind_of(fd.GetType())) {
    case Kind::Integer:
    case Kind::Real:
        return 24;
    case Kind::Date:
        return 10;
    default:
        return qBound(1, fd.GetWidth(), 254);
    }
}

template <typename Table>
void append_value(Table& table, Kind kind, const OGRFeature& feature, int field, ValueTextBuffer& buf)
{
    if (!feature.IsFieldSetAndNotNull(field)) {
        table.append_absent();
        return;
    }
    switch (kind) {
    case Kind::Integer: {
        const auto text = integer_text(feature.GetFieldAsInteger64(field), buf);
        table.append(QByteArrayView(text.data(), qsizetype(text.size())));
        return;
    }
    case Kind::Real: {
        const auto text = real_text(feature.GetFieldAsDouble(field), buf);
        table.append(QByteArrayView(text.data(), qsizetype(text.size())));
        return;
    }
    case Kind::Date: {
        int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, tz = 0;
        if (feature.GetFieldAsDateTime(field, &y, &m, &d, &hh, &mm, &ss, &tz)) {
            const auto text = date_text(y, m, d, buf);
            table.append(QByteArrayView(text.data(), qsizetype(text.size())));
            return;
        }
        break;  // not a date after all: keep what the file says
    }
    case Kind::Text:
    case Kind::Other:
        break;
    }
    const char* text = feature.GetFieldAsString(field);
    table.append(QByteArrayView(text, qsizetype(std::strlen(text))));
}

// The size of a file, also inside GDAL's virtual file systems; 0 when unknown.
qint64 file_size(const QByteArray& gdal_path)
{
    VSIStatBufL st;
    return VSIStatL(gdal_path.constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// The dataset of the set, opened as the reader needs it; throws with GDAL's message.
GdalDatasetPtr open_set(const QString& shp_path, TextSource source)
{
    const QByteArray path = shp_path.toUtf8();
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    // An empty ENCODING turns GDAL's recoding off: its recoding replaces bytes that
    // are invalid instead of failing, which would hide a wrong encoding choice.
    const char* const file_bytes[] = {"ENCODING=", nullptr};
    GdalDatasetPtr ds(GDALDataset::Open(
        path.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, drivers,
        source == TextSource::FileBytes ? file_bytes : nullptr, nullptr));
    if (!ds)
        throw Error(last_gdal_error(QStringLiteral("SHP 파일을 열 수 없습니다: %1").arg(shp_path)));
    return ds;
}

OGRLayer* first_layer(GDALDataset& ds, const QString& shp_path)
{
    OGRLayer* layer = ds.GetLayerCount() > 0 ? ds.GetLayer(0) : nullptr;
    if (layer == nullptr)
        throw Error(last_gdal_error(QStringLiteral("SHP 파일에 레이어가 없습니다: %1").arg(shp_path)));
    return layer;
}

// One row's values and geometry, as GDAL gives them; `geometry_room(size)` makes room
// for the row's WKB in the store (none: size 0).
template <typename Attributes, typename Geometries>
void take_feature(const OGRFeature& feature, const std::vector<Kind>& kinds, Attributes& table,
                  Geometries&& geometry_room, ValueTextBuffer& buf)
{
    table.begin_row();
    for (int i = 0; i < int(kinds.size()); ++i)
        append_value(table, kinds[std::size_t(i)], feature, i, buf);
    if (const OGRGeometry* geom = feature.GetGeometryRef()) {
        // Written straight into the store: no copy of every geometry on the way.
        char* room = geometry_room(qsizetype(geom->WkbSize()));
        geom->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(room), wkbVariantIso);
    } else {
        geometry_room(0);
    }
}

// What reading one block of rows left behind: GDAL's last error on the thread that
// read it, an exception, or a sign that the rows were not where they were expected.
struct BlockOutcome {
    CPLErr error_type = CE_None;
    QString error_message;
    std::exception_ptr exception;
    bool out_of_step = false;
};

// Reads the rows block by block, each block by one of `threads` threads with a
// dataset of its own (GDAL handles are never shared between threads), into the
// block of the stores that the rows belong to, so that the rows stay in file
// order. Gives false, with the stores to be refilled, when the layer's features
// are not its records one for one (a .dbf with deleted records skips some); the
// rows must then be read in one pass.
bool read_blocks_in_parallel(const QString& shp_path, TextSource source, OGRLayer& first, qint64 total,
                             const std::vector<Kind>& kinds, CadastralLayer::Impl& impl, int threads,
                             ProgressTicker& ticker)
{
    const qsizetype rows_per_block = GeometryStore::kRowsPerBlock;
    static_assert(GeometryStore::kRowsPerBlock == AttributeTable::kRowsPerBlock);
    const qsizetype blocks = qsizetype((total + rows_per_block - 1) / rows_per_block);
    impl.attributes->make_blocks(blocks);
    impl.geometries->make_blocks(blocks);
    std::vector<BlockOutcome> outcomes(static_cast<std::size_t>(blocks));
    std::atomic<qsizetype> next_block{0};
    std::atomic<qsizetype> first_failed{blocks};  // no block past a failed one is read
    std::atomic<qint64> rows_done{0};

    const auto work = [&](int index) {
        QuietGdalErrors quiet;
        GdalDatasetPtr own;
        OGRLayer* layer = &first;
        ValueTextBuffer buf;
        std::size_t attribute_room = 0;  // the size of this thread's last block
        for (;;) {
            const qsizetype b = next_block++;
            if (b >= blocks || b > first_failed)
                break;
            BlockOutcome& outcome = outcomes[std::size_t(b)];
            try {
                if (index > 0 && !own) {
                    own = open_set(shp_path, source);
                    layer = first_layer(*own, shp_path);
                }
                const qint64 begin = qint64(b) * rows_per_block;
                const qint64 end = std::min<qint64>(total, begin + rows_per_block);
                CPLErrorReset();
                if (layer->SetNextByIndex(begin) != OGRERR_NONE) {
                    outcome.out_of_step = true;
                } else {
                    AttributeTable::Filler table(*impl.attributes, b, attribute_room + attribute_room / 8);
                    GeometryStore& geometries = *impl.geometries;
                    const auto geometry_room = [&](qsizetype size) { return geometries.append_room_to(b, size); };
                    for (qint64 row = begin; row < end; ++row) {
                        OGRFeatureUniquePtr feature(layer->GetNextFeature());
                        if (!feature || feature->GetFID() != row) {
                            outcome.out_of_step = true;
                            break;
                        }
                        take_feature(*feature, kinds, table, geometry_room, buf);
                    }
                    attribute_room = table.finish();
                }
                outcome.error_type = CPLGetLastErrorType();
                if (outcome.error_type != CE_None)
                    outcome.error_message = last_gdal_error(QString());
            } catch (...) {
                outcome.exception = std::current_exception();
            }
            if (outcome.exception || outcome.out_of_step) {
                qsizetype failed = first_failed;
                while (b < failed && !first_failed.compare_exchange_weak(failed, b)) {
                }
            }
            rows_done += rows_per_block;
            if (index == 0)
                ticker.update(std::min<qint64>(total, rows_done));
        }
    };
    run_on_threads(int(std::min<qsizetype>(threads, blocks)), work);

    // The outcome of the first block at fault, as one pass through the rows would
    // have met it; GDAL's last error is that of the last block that raised one.
    const BlockOutcome* last_error = nullptr;
    for (const BlockOutcome& outcome : outcomes) {
        if (outcome.out_of_step)
            return false;
        if (outcome.exception)
            std::rethrow_exception(outcome.exception);
        if (outcome.error_type != CE_None)
            last_error = &outcome;
    }
    if (last_error && last_error->error_type == CE_Failure)
        throw Error(last_error->error_message.isEmpty()
                               ? QStringLiteral("SHP 파일을 읽는 중 오류가 났습니다: %1").arg(shp_path)
                               : last_error->error_message);
    impl.attributes->finish_filling();
    impl.geometries->finish_filling();
    return true;
}

RawSet read_set_unchecked(const QString& shp_path, TextSource source, const ProgressFn& progress)
{
    ensure_gdal_drivers();
    QuietGdalErrors quiet;

    GdalDatasetPtr ds = open_set(shp_path, source);
    OGRLayer* layer = first_layer(*ds, shp_path);

    RawSet set;
    CadastralLayer::Impl& impl = set.layer.impl();
    const OGRFeatureDefn* defn = layer->GetLayerDefn();
    const int field_count = defn->GetFieldCount();
    const GIntBig total = layer->GetFeatureCount(TRUE);
    const std::size_t expected = total > 0 ? std::size_t(total) : 0;

    AttributeTable& table = *impl.attributes;
    std::vector<Kind> kinds;
    qsizetype max_row_bytes = 0;
    for (int i = 0; i < field_count; ++i) {
        const OGRFieldDefn* fd = defn->GetFieldDefn(i);
        set.field_names.emplace_back(fd->GetNameRef());
        kinds.push_back(kind_of(fd->GetType()));
        max_row_bytes += max_value_bytes(*fd);
    }
    table.set_kinds(kinds);
    table.expect(qsizetype(expected), max_row_bytes);
    impl.geometries->expect(qsizetype(expected), file_size(shp_path.toUtf8()));

    if (const OGRSpatialReference* srs = layer->GetSpatialRef())
        impl.crs = clone_spatial_ref(*srs);

    ProgressTicker ticker(progress, total);
    const int threads = load_threads();
    if (threads > 1 && qint64(expected) > GeometryStore::kRowsPerBlock && layer->TestCapability(OLCFastSetNextByIndex) &&
        read_blocks_in_parallel(shp_path, source, *layer, qint64(expected), kinds, impl, threads, ticker)) {
        ticker.update(total);
        return set;
    }

    // One pass, in the order GDAL gives the features.
    table.make_blocks(0);
    impl.geometries->make_blocks(0);
    ValueTextBuffer buf;
    GeometryStore& geometries = *impl.geometries;
    const auto geometry_room = [&](qsizetype size) { return geometries.append_room(size); };
    qint64 done = 0;
    CPLErrorReset();
    layer->ResetReading();
    for (OGRFeatureUniquePtr feature(layer->GetNextFeature()); feature;
         feature.reset(layer->GetNextFeature())) {
        take_feature(*feature, kinds, table, geometry_room, buf);
        ticker.update(++done);
    }
    // GDAL goes on past a damaged record (giving it no geometry); taking such a
    // layer as read would silently lose parcels.
    if (CPLGetLastErrorType() == CE_Failure)
        throw Error(last_gdal_error(QStringLiteral("SHP 파일을 읽는 중 오류가 났습니다: %1").arg(shp_path)));
    table.finish();
    ticker.update(total);
    return set;
}

// GDAL reads a set whose members disagree as wrong parcels or drops its .dbf; the
// consistency checks run beside the read and their message, more precise than
// GDAL's, wins when both fail.
RawSet read_set(const QString& shp_path, TextSource source, const ProgressFn& progress)
{
    ShapefileConsistency checks(shp_path);  // header faults throw here, before GDAL opens the set
    RawSet set;
    try {
        set = read_set_unchecked(shp_path, source, progress);
    } catch (const Error&) {
        checks.finish();
        throw;
    }
    checks.finish(int(set.field_names.size()));
    return set;
}

// Where a text could not be decoded: the first such place in row order, and
// within a row in column order.
struct DecodeFailure {
    qsizetype row = -1;  // -1: a field name
    qsizetype column = 0;
};

QString failure_message(const DecodeFailure& f, const QStringList& names, TextEncoding enc)
{
    if (f.row < 0)
        return QStringLiteral("%1번째 필드 이름을 %2로 읽을 수 없습니다.")
            .arg(f.column + 1)
            .arg(encoding_display_name(enc));
    return QStringLiteral("%1행 '%2' 컬럼의 텍스트를 %3로 읽을 수 없습니다.")
        .arg(f.row + 1)
        .arg(names[f.column], encoding_display_name(enc));
}

// The first text of the table that is not valid in `enc`, in row order and within
// a row in column order. The rows are checked in blocks spread over the load's
// threads, each with a decoder of its own.
std::optional<DecodeFailure> first_invalid_text(const AttributeTable& table, TextEncoding enc)
{
    const qsizetype rows_per_block = AttributeTable::kRowsPerBlock;
    const qsizetype blocks = (table.rows() + rows_per_block - 1) / rows_per_block;
    const qsizetype columns = table.column_count();
    std::vector<std::optional<DecodeFailure>> found(static_cast<std::size_t>(blocks));
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(blocks));
    std::atomic<qsizetype> next_block{0};
    std::atomic<qsizetype> first_found{blocks};

    const auto work = [&](int) {
        std::unique_ptr<StrictDecoder> decoder;
        for (;;) {
            const qsizetype b = next_block++;
            if (b >= blocks || b > first_found)
                return;
            try {
                if (!decoder)
                    decoder = std::make_unique<StrictDecoder>(enc);
                const qsizetype end = std::min(table.rows(), (b + 1) * rows_per_block);
                for (qsizetype r = b * rows_per_block; r < end && !found[std::size_t(b)]; ++r) {
                    AttributeTable::RowReader reader(table, r);
                    for (qsizetype c = 0; c < columns; ++c) {
                        const std::optional<QByteArrayView> value = reader.next();
                        if (value && table.is_byte_text(c) && !decoder->is_valid(*value)) {
                            found[std::size_t(b)] = DecodeFailure{r, c};
                            break;
                        }
                    }
                }
            } catch (...) {
                errors[std::size_t(b)] = std::current_exception();
            }
            if (found[std::size_t(b)] || errors[std::size_t(b)]) {
                qsizetype first = first_found;
                while (b < first && !first_found.compare_exchange_weak(first, b)) {
                }
            }
        }
    };
    run_on_threads(int(std::min<qsizetype>(load_threads(), std::max<qsizetype>(blocks, 1))), work);
    for (qsizetype b = 0; b < blocks; ++b) {
        if (errors[std::size_t(b)])
            std::rethrow_exception(errors[std::size_t(b)]);
        if (found[std::size_t(b)])
            return found[std::size_t(b)];
    }
    return std::nullopt;
}

// Checks that the field names and every text of `set` are valid in `enc`. On
// success the layer takes the decoded column names and keeps its texts as they
// are, marked as `enc`; nothing is returned. Otherwise the message names the first
// bad text, in row order and within a row in column order, and the set is as it was.
std::optional<QString> decode_texts(RawSet& set, TextEncoding enc)
{
    StrictDecoder decoder(enc);
    CadastralLayer::Impl& impl = set.layer.impl();
    AttributeTable& table = *impl.attributes;

    QStringList names;
    for (qsizetype i = 0; i < qsizetype(set.field_names.size()); ++i) {
        QByteArray utf8;
        if (!decoder.append_utf8(set.field_names[std::size_t(i)], utf8))
            return failure_message({-1, i}, names, enc);
        names.append(text_of_utf8(utf8));
    }

    const qsizetype columns = table.column_count();
    bool has_texts = false;
    for (qsizetype c = 0; c < columns; ++c)
        has_texts = has_texts || table.is_byte_text(c);
    if (has_texts) {
        if (const std::optional<DecodeFailure> bad = first_invalid_text(table, enc))
            return failure_message(*bad, names, enc);
    }

    table.names = names;
    table.encoding = enc;
    // The geometry column's name must not hide an attribute column of that name.
    QString geometry = QStringLiteral("geometry");
    for (int n = 1; names.contains(geometry); ++n)
        geometry = QStringLiteral("geometry_%1").arg(n);
    impl.geometry_column = geometry;
    return std::nullopt;
}

CadastralLayer read_with(const QString& shp_path, TextEncoding enc, const ProgressFn& progress)
{
    RawSet set = read_set(shp_path, TextSource::FileBytes, progress);
    if (auto failure = decode_texts(set, enc))
        throw Error(*failure);
    return std::move(set.layer);
}

CadastralLayer read_by_key(const QString& shp_path, const QString& encoding_key, const ProgressFn& progress)
{
    if (encoding_key == QLatin1String("utf-8"))
        return read_with(shp_path, TextEncoding::Utf8, progress);
    if (encoding_key == QLatin1String("cp949"))
        return read_with(shp_path, TextEncoding::Cp949, progress);

    // "auto": UTF-8, then CP949, then GDAL's own choice. The first two differ only
    // in how the texts are checked, so the file is read once for both.
    QString cp949_failure;
    try {
        RawSet set = read_set(shp_path, TextSource::FileBytes, progress);
        if (!decode_texts(set, TextEncoding::Utf8))
            return std::move(set.layer);
        const auto failure = decode_texts(set, TextEncoding::Cp949);
        if (!failure)
            return std::move(set.layer);
        cp949_failure = *failure;
    } catch (const Error& e) {
        cp949_failure = e.message();  // a read that fails fails for CP949 as well
    }
    try {
        // GDAL's recoding hands out UTF-8; where it knows no encoding it hands out
        // the file's bytes, which must then be valid UTF-8 to be taken.
        RawSet set = read_set(shp_path, TextSource::GdalChoice, {});
        if (!decode_texts(set, TextEncoding::Utf8))
            return std::move(set.layer);
    } catch (const Error&) {
        // dropped: the CP949 failure is the one to report
    }
    throw Error(cp949_failure);
}

}  // namespace

CadastralLayer _read_gdf_with_encoding(const QString& shp_path, const QString& encoding_key,
                                       const ProgressFn& progress)
{
    prepare_allocator_for_loads();
    {
        const SetCopyInMemory copy(shp_path);
        if (!copy.shp_path().isEmpty()) {
            try {
                return read_by_key(copy.shp_path(), encoding_key, progress);
            } catch (const Error&) {
                // Read again in place below, so that the message names the archive's
                // files as it always has.
            }
        }
    }
    return read_by_key(shp_path, encoding_key, progress);
}

}  // namespace navrik
