#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace navrik {

// A shapefile set in memory, in its source CRS: attribute columns in .dbf field
// order, the geometry column's name, every row's values and geometry, and a CRS
// that may be absent. Move-only; its storage is compact (see the .cpp).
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

    bool has_crs() const;
    // The CRS as one line for the status line: "EPSG:NNNN" where identified,
    // otherwise the CRS's name. Empty when there is no CRS.
    QString crs_text() const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace navrik
