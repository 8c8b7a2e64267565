#pragma once

// What a parcel list holds, for the builder that makes it.

#include "cadastral/attribute_table.h"
#include "cadastral/feature_item.h"
#include "cadastral/geometry_store.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

namespace navrik {

struct FeatureItems::Data {
    std::shared_ptr<const AttributeTable> attributes;
    std::shared_ptr<const GeometryStore> geometries;
    qsizetype name_column = 0;
    std::vector<std::uint32_t> rows;  // the layer row of each parcel
    // The search keys in UTF-8, each followed by a NUL byte (no key holds one), so
    // that one scan of the whole pool finds every parcel whose key holds a text.
    QByteArray keys;
    std::vector<std::uint32_t> key_ends;  // end of each key, before its NUL

    void add(std::uint32_t row, QByteArrayView key_utf8);
};

}  // namespace navrik
