#pragma once

#include "cadastral/feature_item.h"

#include <QAbstractListModel>
#include <QString>
#include <functional>
#include <optional>

namespace navrik {

// The rows of a list box: positions into the parcel list, shown by their lot number
// as read. A refill is one model reset, which also drops the row selection; that
// keeps a list of a million parcels fast.
class ParcelListModel final : public QAbstractListModel {
public:
    explicit ParcelListModel(const FeatureItems* items, QObject* parent = nullptr);

    // Deletes every row and appends one per position, in order.
    void set_rows(Positions rows);
    const Positions& rows() const { return rows_; }
    // The tool tip of a row, from its position; none where it gives nothing. It is
    // also the row's accessible description.
    using ToolTip = std::function<std::optional<QString>(qsizetype position)>;
    void set_tool_tip(ToolTip tool_tip) { tool_tip_ = std::move(tool_tip); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const FeatureItems* items_;
    Positions rows_;
    ToolTip tool_tip_;
};

}  // namespace navrik
