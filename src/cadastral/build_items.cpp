#include "cadastral/cadastral_load.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/feature_items_data.h"
#include "cadastral/load_threads.h"
#include "cadastral/normalize_key.h"
#include "cadastral/progress_ticker.h"
#include "cadastral/text_decoding.h"
#include "cadastral/wgs84_transformer.h"
#include "common/whitespace.h"
#include "cadastral/wkb_2d.h"
#include "common/error.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>

namespace navrik {

namespace {

// Rows whose coordinates go to the transformation in one call: large enough that
// the per-call cost vanishes, small enough that the arrays stay in cache.
constexpr qsizetype kChunkRows = 2048;
static_assert(GeometryStore::kRowsPerBlock % kChunkRows == 0);
// Below this a second thread costs more than it saves.
constexpr qsizetype kMinRowsForTwoThreads = 20000;

// The bounds of a chunk's coordinates, in one tight pass the compiler can vectorise:
// it runs over every point of the map twice per load.
Extent bounds_of(const std::vector<double>& xs, const std::vector<double>& ys)
{
    Extent e;
    if (xs.empty())
        return e;
    double min_x = xs[0], max_x = xs[0], min_y = ys[0], max_y = ys[0];
    for (std::size_t i = 1; i < xs.size(); ++i) {
        min_x = std::min(min_x, xs[i]);
        max_x = std::max(max_x, xs[i]);
        min_y = std::min(min_y, ys[i]);
        max_y = std::max(max_y, ys[i]);
    }
    e.add(min_x, min_y);
    e.add(max_x, max_y);
    return e;
}

// What one block of rows gives: its parcels (rows and search keys, each key
// followed by a NUL byte), the bounds of what it converted, or the failure that
// stopped it.
struct BlockItems {
    std::vector<std::uint32_t> rows;
    QByteArray keys;
    std::vector<std::uint32_t> key_sizes;
    Extent source_extent;
    Extent wgs84_extent;
    std::exception_ptr error;
};

// One thread's share of a build: converts the geometries of blocks still in the
// source CRS (all of them at the first build, none later), then makes the
// parcels of each block. Each thread has its own transformation.
class BlockWorker {
public:
    // `transformer` is made by the caller, or its failure is in `transformer_error`;
    // either is used at the first chunk that has points to transform.
    BlockWorker(const CadastralLayer::Impl& impl, qsizetype name_column, Wgs84Transformer* transformer,
                std::exception_ptr transformer_error)
        : store_(*impl.geometries), table_(*impl.attributes), name_column_(name_column), transformer_(transformer),
          transformer_error_(std::move(transformer_error))
    {
    }

    void run(qsizetype block, BlockItems& out)
    {
        const qsizetype first = block * GeometryStore::kRowsPerBlock;
        const qsizetype last = qMin(store_.rows(), first + GeometryStore::kRowsPerBlock);
        if (!store_.converted(block)) {
            store_.begin_block(block);
            for (qsizetype a = first; a < last; a += kChunkRows)
                convert(block, a, qMin(last, a + kChunkRows), out);
            store_.finish_block(block);
        }
        make_items(first, last, out);
    }

private:
    struct Pending {
        qsizetype row;
        std::size_t wkb_size;  // 0: no geometry, or an empty one
        std::size_t points;
    };

    // Every geometry of rows [begin, end), whatever its lot number (a later build
    // may use another name column), in one transformation call.
    void convert(qsizetype block, qsizetype begin, qsizetype end, BlockItems& out)
    {
        xs_.clear();
        ys_.clear();
        pending_.clear();
        for (qsizetype r = begin; r < end; ++r) {
            const QByteArrayView geom = store_.source(r);
            std::size_t size = 0;
            const std::size_t first = xs_.size();
            if (!geom.isEmpty()) {
                const auto wkb_size = wkb_collect_xy(geom, xs_, ys_);
                if (!wkb_size)
                    throw Error(wgs84_failure(QStringLiteral("%1행의 도형을 읽을 수 없습니다.").arg(r + 1)));
                if (xs_.size() > first)
                    size = *wkb_size;  // otherwise empty: stays without a converted form
            }
            pending_.push_back({r, size, xs_.size() - first});
        }

        const std::size_t n = xs_.size();
        out.source_extent.add(bounds_of(xs_, ys_));
        ok_.resize(n);
        if (n > 0)
            transformer().transform(n, xs_.data(), ys_.data(), ok_.data());
        std::size_t point = 0;
        for (const Pending& p : pending_) {
            for (std::size_t i = point; i < point + p.points; ++i)
                if (!ok_[i])
                    throw Error(wgs84_failure(QStringLiteral("%1행의 좌표를 변환할 수 없습니다.").arg(p.row + 1)));
            point += p.points;
        }
        out.wgs84_extent.add(bounds_of(xs_, ys_));

        const double* x = xs_.data();
        const double* y = ys_.data();
        for (const Pending& p : pending_) {
            if (p.wkb_size == 0) {
                store_.add_wgs84(block, QByteArrayView());
                continue;
            }
            char* out_bytes = store_.add_wgs84(block, qsizetype(p.wkb_size));
            wkb_write_2d(store_.source(p.row), x, y, out_bytes);
        }
    }

    void make_items(qsizetype begin, qsizetype end, BlockItems& out)
    {
        for (qsizetype r = begin; r < end; ++r) {
            if (store_.wgs84(r).isEmpty())
                continue;  // no geometry, or an empty one
            const std::optional<QString> value = table_.text(r, name_column_);
            if (!value)
                continue;
            const QString name = trim_ws(*value);
            if (name.isEmpty())
                continue;
            const QByteArray key = normalize_key(name).toUtf8();
            out.rows.push_back(std::uint32_t(r));
            out.keys.append(key);
            out.keys.append('\0');
            out.key_sizes.push_back(std::uint32_t(key.size()));
        }
    }

    // A transformation that could not be made fails the build where one pass
    // would first have needed it.
    Wgs84Transformer& transformer()
    {
        if (!transformer_)
            std::rethrow_exception(transformer_error_);
        return *transformer_;
    }

    GeometryStore& store_;
    const AttributeTable& table_;
    qsizetype name_column_;
    Wgs84Transformer* transformer_;
    std::exception_ptr transformer_error_;
    std::vector<double> xs_, ys_;
    std::vector<int> ok_;
    std::vector<Pending> pending_;
};

// Goes through the rows block by block, the blocks spread over the load's threads,
// and joins what they give in row order, so that the parcels, the failure that is
// reported and the bounds are those of one pass through the rows.
FeatureItems build_items(const CadastralLayer::Impl& impl, qsizetype name_column, const ProgressFn& progress)
{
    GeometryStore& store = *impl.geometries;
    const qsizetype rows = store.rows();
    const qsizetype blocks = store.block_count();
    bool converting = false;
    for (qsizetype b = 0; b < blocks && !converting; ++b)
        converting = !store.converted(b);
    if (converting)
        store.start_conversion();

    // Below this a second thread costs more than it saves.
    const int threads =
        rows < kMinRowsForTwoThreads ? 1 : int(std::max<qsizetype>(1, std::min<qsizetype>(load_threads(), blocks)));
    // One transformation per thread (GDAL's are not shared between threads), all
    // made and released here: GDAL's cache of transformations is not to be
    // entered by several threads at once. Only a build that converts needs them.
    std::vector<std::unique_ptr<Wgs84Transformer>> transformers(static_cast<std::size_t>(threads));
    std::exception_ptr transformer_error;
    if (converting) {
        try {
            for (auto& t : transformers)
                t = std::make_unique<Wgs84Transformer>(*impl.crs);
        } catch (...) {
            transformer_error = std::current_exception();
            for (auto& t : transformers)
                t.reset();
        }
    }

    auto data = std::make_shared<FeatureItems::Data>();
    data->attributes = impl.attributes;
    data->geometries = impl.geometries;
    data->name_column = name_column;
    data->rows.reserve(std::size_t(rows));
    data->key_ends.reserve(std::size_t(rows));

    // A block's parcels join the list as soon as the blocks before it have, on the
    // calling thread, so that the parcels of the whole map are never held twice.
    std::vector<BlockItems> results(static_cast<std::size_t>(blocks));
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[std::size_t(blocks)]());
    qsizetype joined = 0;
    const auto join_ready = [&] {
        while (joined < blocks && done[std::size_t(joined)].load(std::memory_order_acquire)) {
            BlockItems& r = results[std::size_t(joined)];
            if (r.error)
                return;  // passed on once the threads have ended
            store.source_extent.add(r.source_extent);
            store.wgs84_extent.add(r.wgs84_extent);
            qsizetype at = 0;
            for (std::size_t i = 0; i < r.rows.size(); ++i) {
                data->add(r.rows[i], QByteArrayView(r.keys.constData() + at, r.key_sizes[i]));
                at += r.key_sizes[i] + 1;
            }
            r = BlockItems();
            ++joined;
        }
    };

    std::atomic<qsizetype> next_block{0};
    std::atomic<qsizetype> first_failed{blocks};  // no block past a failed one is built
    std::atomic<qsizetype> rows_done{0};
    std::exception_ptr join_error;
    ProgressTicker ticker(progress, rows);
    const auto stop_after = [&first_failed](qsizetype b) {
        qsizetype failed = first_failed;
        while (b < failed && !first_failed.compare_exchange_weak(failed, b)) {
        }
    };
    const auto work = [&](int index) {
        QuietGdalErrors quiet;
        BlockWorker worker(impl, name_column, transformers[std::size_t(index)].get(), transformer_error);
        for (;;) {
            const qsizetype b = next_block++;
            if (b >= blocks || b > first_failed)
                return;
            BlockItems& out = results[std::size_t(b)];
            try {
                worker.run(b, out);
            } catch (...) {
                out.error = std::current_exception();
                stop_after(b);
            }
            done[std::size_t(b)].store(true, std::memory_order_release);
            rows_done += GeometryStore::kRowsPerBlock;
            if (index == 0) {
                try {
                    join_ready();
                } catch (...) {
                    join_error = std::current_exception();
                    stop_after(-1);
                }
                ticker.update(std::min(rows, qsizetype(rows_done)));
            }
        }
    };
    run_on_threads(threads, work);
    if (join_error)
        std::rethrow_exception(join_error);
    join_ready();
    if (joined < blocks) {
        if (const std::exception_ptr error = results[std::size_t(joined)].error)
            std::rethrow_exception(error);
        throw std::logic_error("a block of the parcel list was left out");
    }
    data->finish(rows);
    ticker.update(rows);
    return FeatureItems(std::move(data));
}

}  // namespace

FeatureItems _build_items_from_gdf(const CadastralLayer& layer, const QString& name_field,
                                   const ProgressFn& progress)
{
    const CadastralLayer::Impl& impl = layer.impl();
    const QString field = trim_ws(name_field);
    const qsizetype column = field.isEmpty() ? -1 : impl.attributes->names.indexOf(field);
    if (column < 0)
        throw Error(QStringLiteral("Name 컬럼이 유효하지 않습니다."));
    if (!impl.crs)
        throw Error(wgs84_failure(QStringLiteral("좌표계가 없습니다.")));

    QuietGdalErrors quiet;
    return build_items(impl, column, progress);
}

}  // namespace navrik
