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
    // The layer row of each parcel; empty when every row is a parcel (the usual
    // case), which saves four bytes a parcel.
    std::vector<std::uint32_t> rows;
    // The search keys in UTF-8, each followed by a NUL byte (no key holds one), so
    // that one scan of the whole pool finds every parcel whose key holds a text.
    QByteArray keys;
    std::vector<std::uint32_t> key_ends;  // end of each key, before its NUL

    void add(std::uint32_t row, QByteArrayView key_utf8);
    // Called once every parcel is added, with the number of rows of the layer.
    void finish(qsizetype layer_rows);

    qsizetype size() const { return qsizetype(key_ends.size()); }
    qsizetype row(qsizetype position) const
    {
        return rows.empty() ? position : qsizetype(rows[std::size_t(position)]);
    }
};

}  // namespace navrik
