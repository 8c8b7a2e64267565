#pragma once

// An index of a map's parcels by lot number for matching whole lists at once. It
// keeps no values of its own but four small arrays (11 bytes a parcel): the sorted
// lot-number keys with their positions, each parcel's legal dong (from the PNU
// column) and land category. Values are read again from the parcel list only
// where a check needs them.

#include "cadastral/feature_item.h"
#include "lotlist/lot_number.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace navrik {

class LegalDongTable;

class LotIndex {
public:
    using DongId = std::uint16_t;
    static constexpr DongId NO_DONG = 0xFFFF;

    // Reads the name column and the PNU column (when the map has one) of every
    // parcel. `dongs` names the legal-dong codes of the PNUs.
    LotIndex(const FeatureItems& items, const LegalDongTable& dongs);

    const FeatureItems& items() const { return items_; }
    // Whether the map has a PNU column: places and regions work only then.
    bool has_pnu() const { return has_pnu_; }
    // The names of the legal dongs the map's PNUs name and the table knows, sorted,
    // each once.
    const QStringList& region_names() const { return region_names_; }
    // The bytes the index holds per parcel and in all (for the benchmark).
    std::size_t memory_bytes() const;

    // The legal dongs whose name ends with `words`, each word a whole component of
    // the name; sorted.
    std::vector<DongId> dongs_of_place(const QStringList& words) const;
    // The legal dongs of one name of region_names().
    std::vector<DongId> dongs_of_region(const QString& name) const;

    // The parcels whose lot number is `lot` (and whose category agrees, when both
    // have one), in ascending order; with `dongs`, only those in one of them.
    Positions find_lot(const LotNumber& lot, const std::vector<DongId>* dongs = nullptr) const;
    // The parcels whose PNU is these 19 digits.
    Positions find_pnu(const QString& pnu) const;
    // The parcels whose lot number is not of the lot-number form and whose key is `key`.
    Positions find_other(const QString& key) const;

private:
    std::pair<std::size_t, std::size_t> key_range(std::uint32_t key) const;

    FeatureItems items_;
    bool has_pnu_ = false;
    std::vector<std::uint32_t> keys_;       // sorted by key, then position
    std::vector<std::uint32_t> positions_;  // of each key
    std::vector<DongId> dong_;              // by position; empty without a PNU column
    std::vector<std::uint8_t> category_;    // by position: category | PNU_DISAGREES
    // Parcels whose PNU names another lot number than their name column does (or
    // whose name is of no lot-number form), by PNU: found by PNU only here.
    std::vector<std::uint64_t> odd_pnus_;
    std::vector<std::uint32_t> odd_positions_;

    struct Dong {
        std::uint64_t code = 0;
        QString name;
        QStringList words;
    };
    std::vector<Dong> dongs_;
    std::unordered_map<std::uint64_t, DongId> dong_of_code_;
    QHash<QString, std::vector<DongId>> dongs_by_last_word_;
    QStringList region_names_;
};

}  // namespace navrik
