#include "cadastral/cadastral_load.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/feature_items_data.h"
#include "cadastral/normalize_key.h"
#include "cadastral/progress_ticker.h"
#include "cadastral/text_decoding.h"
#include "cadastral/wgs84_transformer.h"
#include "cadastral/whitespace.h"
#include "cadastral/wkb_2d.h"
#include "common/error.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace navrik {

namespace {

// Rows whose coordinates go to the transformation in one call: large enough that
// the per-call cost vanishes, small enough that the arrays stay in cache. Divides
// the store's block size, so a chunk never spans two blocks.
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

// Goes through the rows in chunks: converts the geometries of chunks still in the
// source CRS (all of them at the first build, none later), then makes the parcels.
class ItemsBuilder {
public:
    ItemsBuilder(const CadastralLayer::Impl& impl, qsizetype name_column)
        : impl_(impl), store_(*impl.geometries), table_(*impl.attributes), name_column_(name_column)
    {
    }

    FeatureItems build(const ProgressFn& progress)
    {
        const qsizetype rows = store_.rows();
        auto data = std::make_shared<FeatureItems::Data>();
        data->attributes = impl_.attributes;
        data->geometries = impl_.geometries;
        data->name_column = name_column_;
        data->rows.reserve(std::size_t(rows));
        data->key_ends.reserve(std::size_t(rows));
        ProgressTicker ticker(progress, rows);
        for (qsizetype a = 0; a < rows; a += kChunkRows) {
            const qsizetype b = qMin(rows, a + kChunkRows);
            const qsizetype block = GeometryStore::block_of(a);
            if (!store_.converted(block)) {
                if (a % GeometryStore::kRowsPerBlock == 0)
                    store_.begin_block(block);
                convert(a, b);
                if (b == rows || b % GeometryStore::kRowsPerBlock == 0)
                    store_.finish_block(block);
            }
            make_items(a, b, *data);
            ticker.update(b);
        }
        data->finish(rows);
        return FeatureItems(std::move(data));
    }

private:
    struct Pending {
        qsizetype row;
        std::size_t wkb_size;  // 0: no geometry, or an empty one
        std::size_t points;
    };

    // Every geometry of rows [begin, end), whatever its lot number (a later build
    // may use another name column), in one transformation call.
    void convert(qsizetype begin, qsizetype end)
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
        store_.source_extent.add(bounds_of(xs_, ys_));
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
        store_.wgs84_extent.add(bounds_of(xs_, ys_));

        const double* x = xs_.data();
        const double* y = ys_.data();
        for (const Pending& p : pending_) {
            if (p.wkb_size == 0) {
                store_.add_wgs84(QByteArrayView());
                continue;
            }
            char* out = store_.add_wgs84(qsizetype(p.wkb_size));
            wkb_write_2d(store_.source(p.row), x, y, out);
        }
    }

    void make_items(qsizetype begin, qsizetype end, FeatureItems::Data& data)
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
            data.add(std::uint32_t(r), normalize_key(name).toUtf8());
        }
    }

    // Made at the first chunk that needs it: a build from converted geometries
    // transforms nothing.
    Wgs84Transformer& transformer()
    {
        if (!transformer_) {
            const bool two = store_.rows() >= kMinRowsForTwoThreads && std::thread::hardware_concurrency() >= 2;
            transformer_ = std::make_unique<Wgs84Transformer>(*impl_.crs, two);
        }
        return *transformer_;
    }

    const CadastralLayer::Impl& impl_;
    GeometryStore& store_;
    const AttributeTable& table_;
    qsizetype name_column_;
    std::unique_ptr<Wgs84Transformer> transformer_;
    std::vector<double> xs_, ys_;
    std::vector<int> ok_;
    std::vector<Pending> pending_;
};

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
    ItemsBuilder builder(impl, column);
    return builder.build(progress);
}

}  // namespace navrik
