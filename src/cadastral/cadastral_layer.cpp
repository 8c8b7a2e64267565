#include "cadastral/cadastral_layer_impl.h"

#include "cadastral/spatial_ref.h"
#include "cadastral/text_decoding.h"
#include "common/error.h"

#include <limits>

namespace navrik {

void AttributeColumn::append(QByteArrayView bytes)
{
    const std::uint64_t end = std::uint64_t(pool.size()) + std::uint64_t(bytes.size());
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("속성 값이 너무 많습니다(한 컬럼 4GB 초과)."));
    pool.append(bytes);
    ends.push_back(std::uint32_t(end));
    absent.push_back(false);
}

void AttributeColumn::append_absent()
{
    ends.push_back(std::uint32_t(pool.size()));
    absent.push_back(true);
}

CadastralLayer::CadastralLayer() : impl_(std::make_unique<Impl>()) {}
CadastralLayer::CadastralLayer(CadastralLayer&&) noexcept = default;
CadastralLayer& CadastralLayer::operator=(CadastralLayer&&) noexcept = default;
CadastralLayer::~CadastralLayer() = default;

const QStringList& CadastralLayer::attribute_columns() const
{
    return impl_->attribute_columns;
}

const QString& CadastralLayer::geometry_column() const
{
    return impl_->geometry_column;
}

qsizetype CadastralLayer::row_count() const
{
    return impl_->rows();
}

bool CadastralLayer::has_crs() const
{
    return impl_->crs != nullptr;
}

QString CadastralLayer::crs_text() const
{
    return impl_->crs ? spatial_ref_text(*impl_->crs) : QString();
}

std::optional<QString> CadastralLayer::value_text(qsizetype row, qsizetype column) const
{
    const AttributeColumn& col = impl_->columns.at(std::size_t(column));
    if (col.is_absent(row))
        return std::nullopt;
    return text_of_utf8(col.value(row));
}

QByteArray CadastralLayer::geometry_wkb(qsizetype row) const
{
    return impl_->geometries.source(row).toByteArray();
}

}  // namespace navrik
