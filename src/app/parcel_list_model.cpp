#include "app/parcel_list_model.h"

namespace navrik {

ParcelListModel::ParcelListModel(const FeatureItems* items, QObject* parent)
    : QAbstractListModel(parent), items_(items)
{
}

void ParcelListModel::set_rows(Positions rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ParcelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ParcelListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole &&
        role != Qt::AccessibleDescriptionRole)
        return {};
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const qsizetype position = rows_[std::size_t(index.row())];
    // The parcel list is replaced just before the lists are refilled; a paint in
    // between must not read past its end.
    if (position < 0 || std::size_t(position) >= items_->size())
        return {};
    // The address tells equal lot numbers apart, for a screen reader as for the eye;
    // made when asked, so a list of a million rows costs nothing more to fill.
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        const std::optional<QString> tip = tool_tip_ ? tool_tip_(position) : std::nullopt;
        return tip ? QVariant(*tip) : QVariant();
    }
    return items_->name_raw(position);
}

}  // namespace navrik
