#pragma once

// A spatial index over the parcels' stored WGS84 geometries: a packed R-tree of float
// boxes in Hilbert order, 16 entries per node. It holds one box and one number per
// parcel and per node (about 21 bytes a parcel) and no copy of any geometry. A build
// peaks below 32 bytes a parcel.

#include "cadastral/feature_item.h"
#include "preview/geo_box.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace navrik {

class ParcelIndex {
public:
    static constexpr std::size_t kNodeSize = 16;

    ParcelIndex() = default;
    // Reads the box of every parcel once from its WKB. Parcels whose bytes give no
    // finite box are left out.
    explicit ParcelIndex(const FeatureItems& items);

    std::size_t size() const { return leaf_count_; }
    bool empty() const { return leaf_count_ == 0; }
    // Heap bytes the index keeps.
    std::size_t memory_bytes() const;
    // The box of every indexed parcel.
    GeoBox extent() const;

    // The stored box of the parcel at `position` (rounded outward to floats), empty for
    // a parcel the index left out.
    GeoBox box_of(qsizetype position) const;

    // Every parcel whose box meets `box`, in index order.
    Positions query(const GeoBox& box) const;

    // The same walk with a level of detail: a parcel, or a whole node, whose box is
    // narrower than `min_width` and lower than `min_height` is handed out as one box in
    // `blobs` instead of its parcels, so a view of the whole map stays cheap. `parcels`
    // and `blobs` are appended to. The walk stops once more than `max_parcels` parcels
    // or `max_blobs` blobs are handed out, and then returns false (the caller asks
    // again with larger sizes).
    bool query_detail(const GeoBox& box, double min_width, double min_height, Positions& parcels,
                      std::vector<GeoBox>& blobs, std::size_t max_parcels = SIZE_MAX,
                      std::size_t max_blobs = SIZE_MAX) const;

private:
    GeoBox entry_box(std::size_t entry, std::size_t level) const;
    qsizetype position_of_leaf(std::size_t entry) const;
    template <typename Visit>
    void walk(const GeoBox& box, Visit&& visit) const;

    // min x, min y, max x, max y: of every parcel in slot order, then of every node at
    // its entry's place
    std::vector<float> boxes_;
    // In Hilbert order: a leaf's slot; a node's first child entry
    std::vector<std::uint32_t> refs_;
    // The parcel of each slot, only when some parcel has no box (otherwise the same)
    std::vector<std::uint32_t> slot_position_;
    std::vector<std::size_t> level_ends_;  // one past the last entry of each level, leaves first
    std::size_t leaf_count_ = 0;
};

}  // namespace navrik
