/*
 * Turns a search text into parcel positions and a status line, with separate exits for an empty
 * parcel list, an empty key and a real key.
 */
#include "selection/parcel_search.h"

#include "cadastral/normalize_key.h"

#include <algorithm>

namespace navrik {

SearchResult search_parcels(const FeatureItems& items, const QString& search_text)
{
    SearchResult result;
    if (items.empty()) {
        result.loaded = false;
        result.status = QStringLiteral("지적도를 먼저 로드하세요.");
        return result;
    }
    const QString key = normalize_key(search_text);
    const qsizetype count = qsizetype(items.size());
    // Tested after normalizing, so a text that normalizes to nothing lands here too.
    if (key.isEmpty()) {
        const qsizetype m = std::min(count, EMPTY_SEARCH_LIMIT);
        result.positions.resize(std::size_t(m));
        // Positions are simply 0 to m - 1: 800 parcels give 0 to 499.
        for (qsizetype i = 0; i < m; ++i)
            result.positions[std::size_t(i)] = i;
        result.status = QStringLiteral("검색어 없음: %1건 표시(최대 500)").arg(m);
        return result;
    }
    result.positions = items.find(key);
    result.status = QStringLiteral("검색 결과: %1건").arg(result.positions.size());
    return result;
}

}  // namespace navrik
