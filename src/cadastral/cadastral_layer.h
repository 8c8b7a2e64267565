#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace navrik {

// A shapefile set in memory, in its source CRS: attribute columns in .dbf field
// order, the geometry column's name, every row's values and geometry, and a CRS
// that may be absent. Move-only; its storage is compact (cadastral_layer_impl.h).
class CadastralLayer {
public:
    CadastralLayer();
    CadastralLayer(CadastralLayer&&) noexcept;
    CadastralLayer& operator=(CadastralLayer&&) noexcept;
    ~CadastralLayer();

    // Attribute columns: every column but the geometry column, in file order.
    const QStringList& attribute_columns() const;
    const QString& geometry_column() const;
    qsizetype row_count() const;

    // The text form of a row's value in an attribute column (0-based, in
    // attribute_columns() order): texts as decoded, integers in plain digits, reals
    // in their shortest round-trip form, dates as YYYY-MM-DD. Nothing when absent.
    std::optional<QString> value_text(qsizetype row, qsizetype column) const;
    // A row's geometry as read, in the source CRS, as little-endian ISO WKB; empty
    // when the row has none. Only until a parcel list is built from the layer: the
    // build converts the geometries to WGS84 once, in place, and shares them with
    // the parcels (a big map is never held twice); afterwards this is empty.
    QByteArray geometry_wkb(qsizetype row) const;

    bool has_crs() const;
    // The CRS as one line for the status line: "EPSG:NNNN" where identified,
    // otherwise the CRS's name; "{what the .prj said} → {the system used}" where the
    // .prj was read as Korean 1985; followed by "(미확인: 측지계 변환 없음)" when
    // the datum has no known shift to WGS84. Empty when there is no CRS.
    QString crs_text() const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace navrik
