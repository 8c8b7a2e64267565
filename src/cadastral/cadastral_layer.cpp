/*
 * Answers questions about the layer by forwarding them to the storage in its Impl. Moving from a
 * layer leaves its impl_ null, so it must be assigned to before it is queried again.
 */
#include "cadastral/cadastral_layer_impl.h"

#include "cadastral/spatial_ref.h"

namespace navrik {

// Defined here, where Impl is complete, because unique_ptr needs the whole type to destroy it.
CadastralLayer::CadastralLayer() : impl_(std::make_unique<Impl>()) {}
CadastralLayer::CadastralLayer(CadastralLayer&&) noexcept = default;
CadastralLayer& CadastralLayer::operator=(CadastralLayer&&) noexcept = default;
CadastralLayer::~CadastralLayer() = default;

const QStringList& CadastralLayer::attribute_columns() const
{
    return impl_->attributes->names;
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
    if (!impl_->crs)
        return QString();
    // With crs_said "A" and an unconfirmed system "B", the line becomes "A → B (미확인: 측지계 변환 없음)".
    QString text = spatial_ref_text(*impl_->crs);
    if (!impl_->crs_said.isEmpty())
        text = impl_->crs_said + QStringLiteral(" → ") + text;
    if (impl_->datum_unconfirmed)
        text += QStringLiteral(" (미확인: 측지계 변환 없음)");
    return text;
}

std::optional<QString> CadastralLayer::value_text(qsizetype row, qsizetype column) const
{
    return impl_->attributes->text(row, column);
}

QByteArray CadastralLayer::geometry_wkb(qsizetype row) const
{
    // Copies the bytes, so the result doesn't depend on the store's memory.
    return impl_->geometries->source(row).toByteArray();
}

}  // namespace navrik
