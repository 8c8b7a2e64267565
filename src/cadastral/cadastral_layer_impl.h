#pragma once

// The storage behind CadastralLayer, shared by the reader, the CRS step and the
// parcel-list builder. Kept lean because a province map has millions of rows:
// each attribute column is one byte pool with end offsets and absent flags (no
// object per cell), and the geometries sit in packed blocks (geometry_store.h).

#include "cadastral/cadastral_layer.h"
#include "cadastral/gdal_owners.h"
#include "cadastral/geometry_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace navrik {

// One attribute column: the text form of each row's value, back to back.
struct AttributeColumn {
    // Text and Other columns hold the bytes as read until the reader has decoded
    // them; afterwards every column holds UTF-8.
    enum class Kind { Text, Integer, Real, Date, Other };

    Kind kind = Kind::Text;
    QByteArray pool;
    std::vector<std::uint32_t> ends;  // end of row i's value in pool
    std::vector<bool> absent;

    qsizetype size() const { return qsizetype(ends.size()); }
    bool is_absent(qsizetype row) const { return absent[std::size_t(row)]; }
    QByteArrayView value(qsizetype row) const
    {
        const std::uint32_t begin = row == 0 ? 0 : ends[std::size_t(row) - 1];
        return QByteArrayView(pool.constData() + begin, ends[std::size_t(row)] - begin);
    }

    void append(QByteArrayView bytes);  // throws Error past 4 GiB per column
    void append_absent();
    bool is_byte_text() const { return kind == Kind::Text || kind == Kind::Other; }
};

struct CadastralLayer::Impl {
    QStringList attribute_columns;
    QString geometry_column = QStringLiteral("geometry");
    std::vector<AttributeColumn> columns;  // parallel to attribute_columns

    // Mutable because building a parcel list from a const layer converts the
    // geometries to WGS84 in place, once (see geometry_store.h); the layer's
    // observable content does not change.
    mutable GeometryStore geometries;

    SpatialRefPtr crs;  // traditional axis order; null = no CRS

    qsizetype rows() const { return geometries.rows(); }
};

}  // namespace navrik
