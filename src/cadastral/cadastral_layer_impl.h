#pragma once

// The storage behind CadastralLayer, shared by the reader, the CRS step and the
// parcel-list builder. Kept lean because a province map has millions of rows: the
// attribute values sit in a compact table of raw bytes (attribute_table.h), the
// geometries in packed blocks (geometry_store.h). Parcel lists built from the layer
// share both.

#include "cadastral/attribute_table.h"
#include "cadastral/cadastral_layer.h"
#include "cadastral/gdal_owners.h"
#include "cadastral/geometry_store.h"

#include <memory>

namespace navrik {

struct CadastralLayer::Impl {
    std::shared_ptr<AttributeTable> attributes = std::make_shared<AttributeTable>();
    QString geometry_column = QStringLiteral("geometry");

    // The first parcel-list build converts the geometries to WGS84 in place, once
    // (see geometry_store.h); the layer's observable content does not change.
    std::shared_ptr<GeometryStore> geometries = std::make_shared<GeometryStore>();

    SpatialRefPtr crs;  // traditional axis order; null = no CRS
    // What the .prj file said, when a code chosen by the user took its place (read
    // as Korean 1985 where "AUTO" would read it so).
    SpatialRefPtr file_crs;
    // The .prj's own system as the status line names it, when "AUTO" read it as
    // Korean 1985 instead (korean_bessel.h); empty otherwise.
    QString crs_said;
    // The settled CRS reaches WGS84 only by a ballpark transformation (datum_shift.h).
    bool datum_unconfirmed = false;

    qsizetype rows() const { return geometries->rows(); }
};

}  // namespace navrik
