#include "cadastral/cadastral_load.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/normalize_key.h"
#include "cadastral/progress_ticker.h"
#include "cadastral/text_decoding.h"
#include "cadastral/wgs84_transformer.h"
#include "cadastral/whitespace.h"
#include "cadastral/wkb_2d.h"
#include "common/error.h"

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

// Goes through the rows in chunks: converts the geometries of chunks still in the
// source CRS (all of them at the first build, none later), then makes the parcels.
class ItemsBuilder {
public:
    ItemsBuilder(const CadastralLayer::Impl& impl, const AttributeColumn& names)
        : impl_(impl), store_(impl.geometries), names_(names) {}

    FeatureItems build(const ProgressFn& progress)
    {
        const qsizetype rows = store_.rows();
        FeatureItems items;
        items.reserve(std::size_t(rows));
        ProgressTicker ticker(progress, rows);
        for (qsizetype a = 0; a < rows; a += kChunkRows) {
            const qsizetype b = qMin(rows, a + kChunkRows);
            const qsizetype block = GeometryStore::block_of(a);
            if (!store_.converted(block)) {
                convert(a, b);
                if (b == rows || b % GeometryStore::kRowsPerBlock == 0)
                    store_.finish_block(block);
            }
            make_items(a, b, items);
            ticker.update(b);
        }
        return items;
    }

private:
    struct Pending {
        qsizetype row;
        std::size_t wkb_size;
        std::size_t first_point;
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
            if (geom.isEmpty())
                continue;  // no geometry
            const std::size_t first = xs_.size();
            const auto size = wkb_collect_xy(geom, xs_, ys_);
            if (!size)
                throw Error(wgs84_failure(QStringLiteral("%1행의 도형을 읽을 수 없습니다.").arg(r + 1)));
            if (xs_.size() == first)
                continue;  // empty geometry: stays without a converted form
            pending_.push_back({r, *size, first});
        }
        if (pending_.empty())
            return;

        ok_.resize(xs_.size());
        transformer().transform(xs_.size(), xs_.data(), ys_.data(), ok_.data());
        for (std::size_t i = 0; i < xs_.size(); ++i) {
            if (ok_[i])
                continue;
            qsizetype row = pending_.front().row;
            for (const Pending& p : pending_)
                if (p.first_point <= i)
                    row = p.row;
            throw Error(wgs84_failure(QStringLiteral("%1행의 좌표를 변환할 수 없습니다.").arg(row + 1)));
        }

        const double* x = xs_.data();
        const double* y = ys_.data();
        for (const Pending& p : pending_) {
            QByteArray wkb(qsizetype(p.wkb_size), Qt::Uninitialized);
            wkb_write_2d(store_.source(p.row), x, y, wkb.data());
            store_.set_wgs84(p.row, std::move(wkb));
        }
    }

    void make_items(qsizetype begin, qsizetype end, FeatureItems& items)
    {
        for (qsizetype r = begin; r < end; ++r) {
            if (names_.is_absent(r))
                continue;
            const QByteArray& geom = store_.wgs84(r);
            if (geom.isNull())
                continue;  // no geometry, or an empty one
            QString name = trim_ws(text_of_utf8(names_.value(r)));
            if (name.isEmpty())
                continue;
            QString norm = normalize_key(name);
            if (norm == name)
                norm = name;  // share the text instead of holding it twice
            // The parcel shares the converted bytes with the layer; no copy.
            items.push_back(FeatureItem{std::move(name), std::move(norm), geom});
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
    const AttributeColumn& names_;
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
    const qsizetype column = field.isEmpty() ? -1 : impl.attribute_columns.indexOf(field);
    if (column < 0)
        throw Error(QStringLiteral("Name 컬럼이 유효하지 않습니다."));
    if (!impl.crs)
        throw Error(wgs84_failure(QStringLiteral("좌표계가 없습니다.")));

    QuietGdalErrors quiet;
    impl.geometries.prepare_conversion();
    ItemsBuilder builder(impl, impl.columns[std::size_t(column)]);
    return builder.build(progress);
}

}  // namespace navrik
