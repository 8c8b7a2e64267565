#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace navrik {

// One parcel: its lot number as read (trimmed, never empty), its search key, and
// its geometry as 2D ISO WKB (little endian) in EPSG:4326, x = longitude,
// y = latitude. GEOS geometries are made from it only when outlines are needed.
struct FeatureItem {
    QString name_raw;       // trimmed, never empty
    QString name_norm;      // normalize_key(name_raw); may be empty
    QByteArray geom_wgs84;  // never empty
};

using Positions = std::vector<qsizetype>;

class AttributeTable;
class GeometryStore;

// The parcel list: the parcels of a map in layer order, made only by the parcel-list
// builder and never changed afterwards. A province has millions of parcels, so the
// list keeps no record per parcel: it shares the layer's attribute values and WGS84
// geometries (it owns them together with the layer, so it outlives the layer) and
// adds a row number and a search key per parcel. Copies are cheap and share all.
class FeatureItems {
public:
    FeatureItems();
    // A list of the given parcels, for callers that have no layer.
    explicit FeatureItems(const std::vector<FeatureItem>& items);
    FeatureItems(std::initializer_list<FeatureItem> items) : FeatureItems(std::vector<FeatureItem>(items)) {}

    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // The parcel at a position, its geometry bytes shared with the list: they stay
    // valid as long as the list (or a copy of it) lives.
    FeatureItem operator[](qsizetype position) const;
    QString name_raw(qsizetype position) const;
    QString name_norm(qsizetype position) const;
    QByteArrayView geometry(qsizetype position) const;

    // The attribute values of the map the list was built from.
    const QStringList& attribute_columns() const;
    std::optional<QString> attribute_text(qsizetype position, qsizetype column) const;

    // For code that walks one or two values of every parcel without decoding each
    // (the lot-list index): the table the values live in (null for an empty list),
    // the name column, and the table row of a position.
    const AttributeTable* attribute_table() const;
    qsizetype name_column() const;
    qsizetype attribute_row(qsizetype position) const;

    // Every position whose search key holds `key` (a normalize_key result, not
    // empty), in ascending order.
    Positions find(const QString& key) const;

    // Walks the parcels in order, each made as operator[] makes it.
    class const_iterator {
    public:
        const_iterator(const FeatureItems* items, qsizetype position) : items_(items), position_(position) {}
        FeatureItem operator*() const { return (*items_)[position_]; }
        const_iterator& operator++()
        {
            ++position_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return position_ != other.position_; }

    private:
        const FeatureItems* items_;
        qsizetype position_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, qsizetype(size())}; }

    struct Data;
    explicit FeatureItems(std::shared_ptr<const Data> data);

private:
    std::shared_ptr<const Data> data_;
};

}  // namespace navrik
