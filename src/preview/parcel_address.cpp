/*
 * Follows a list position to the PNU in its row and on to an address, giving nothing as soon as
 * the position, the column, the value or the number itself fails.
 */
#include "preview/parcel_address.h"

#include "places/pnu.h"

namespace navrik {

std::optional<QString> parcel_address(const LegalDongTable& table, const FeatureItems& items,
                                      qsizetype position)
{
    if (position < 0 || std::size_t(position) >= items.size())
        return std::nullopt;
    const std::optional<qsizetype> column = pnu_column(items.attribute_columns());
    if (!column)
        return std::nullopt;
    const std::optional<QString> value = items.attribute_text(position, *column);
    return value ? pnu_address(table, *value) : std::nullopt;
}

}  // namespace navrik
