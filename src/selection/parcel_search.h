#pragma once

#include "cadastral/feature_item.h"

#include <QString>

namespace navrik {

// What one search gives: the positions for the found list and the status text.
// When nothing is loaded, positions is empty and `loaded` is false: the caller
// empties the found list but keeps its previous position list.
struct SearchResult {
    bool loaded = true;
    Positions positions;
    QString status;
};

// Empty key: the first 500 parcels. Otherwise every parcel whose key contains the
// search key, in position order, without limit.
SearchResult search_parcels(const FeatureItems& items, const QString& search_text);

constexpr qsizetype EMPTY_SEARCH_LIMIT = 500;

}  // namespace navrik
