#include "preview/parcel_index.h"

#include "common/error.h"
#include "preview/parcel_shape.h"

#include "cadastral/load_threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace navrik {

namespace {

// The position of (x, y) on the Hilbert curve through a 65536 x 65536 grid. Sorting
// boxes by it keeps parcels that lie together in the same nodes. Bit-parallel form:
// the curve's state is carried for all 16 levels at once.
std::uint32_t hilbert(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t a = x ^ y;
    std::uint32_t b = 0xFFFF ^ a;
    std::uint32_t c = 0xFFFF ^ (x | y);
    std::uint32_t d = x & (y ^ 0xFFFF);

    std::uint32_t A = a | (b >> 1);
    std::uint32_t B = (a >> 1) ^ a;
    std::uint32_t C = ((c >> 1) ^ (b & (d >> 1))) ^ c;
    std::uint32_t D = ((a & (c >> 1)) ^ (d >> 1)) ^ d;

    a = A; b = B; c = C; d = D;
    A = (a & (a >> 2)) ^ (b & (b >> 2));
    B = (a & (b >> 2)) ^ (b & ((a ^ b) >> 2));
    C ^= (a & (c >> 2)) ^ (b & (d >> 2));
    D ^= (b & (c >> 2)) ^ ((a ^ b) & (d >> 2));

    a = A; b = B; c = C; d = D;
    A = (a & (a >> 4)) ^ (b & (b >> 4));
    B = (a & (b >> 4)) ^ (b & ((a ^ b) >> 4));
    C ^= (a & (c >> 4)) ^ (b & (d >> 4));
    D ^= (b & (c >> 4)) ^ ((a ^ b) & (d >> 4));

    a = A; b = B; c = C; d = D;
    C ^= (a & (c >> 8)) ^ (b & (d >> 8));
    D ^= (b & (c >> 8)) ^ ((a ^ b) & (d >> 8));

    a = C ^ (C >> 1);
    b = D ^ (D >> 1);

    std::uint32_t i0 = x ^ y;
    std::uint32_t i1 = b | (0xFFFF ^ (i0 | a));

    auto spread = [](std::uint32_t v) {
        v = (v | (v << 8)) & 0x00FF00FF;
        v = (v | (v << 4)) & 0x0F0F0F0F;
        v = (v | (v << 2)) & 0x33333333;
        v = (v | (v << 1)) & 0x55555555;
        return v;
    };
    return (spread(i1) << 1) | spread(i0);
}

// Floats that still hold the double box: rounded outward, so no parcel is missed.
float float_down(double v)
{
    float f = float(v);
    return double(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

float float_up(double v)
{
    float f = float(v);
    return double(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

bool finite_box(const GeoBox& b)
{
    return !b.empty() && std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) &&
           std::isfinite(b.max_y) && std::abs(b.min_x) < 1e30 && std::abs(b.max_x) < 1e30 &&
           std::abs(b.min_y) < 1e30 && std::abs(b.max_y) < 1e30;
}

std::uint32_t grid_of(double v, double min, double span)
{
    if (!(span > 0))
        return 0;
    const double cell = std::floor((v - min) / span * 65535.0);
    return std::uint32_t(std::clamp(cell, 0.0, 65535.0));
}

// Sorts Hilbert keys in place: spread by their top byte into 256 runs (American flag
// sort, no second array), then the runs sorted on `threads` threads.
void sort_keys(std::vector<std::uint64_t>& keys, int threads)
{
    constexpr int kShift = 56;
    std::array<std::size_t, 257> begin{};
    for (const std::uint64_t k : keys)
        ++begin[std::size_t(k >> kShift) + 1];
    for (std::size_t b = 1; b <= 256; ++b)
        begin[b] += begin[b - 1];
    std::array<std::size_t, 256> next;
    std::copy(begin.begin(), begin.end() - 1, next.begin());
    for (std::size_t b = 0; b < 256; ++b)
        while (next[b] < begin[b + 1]) {
            std::uint64_t v = keys[next[b]];
            for (std::size_t d = std::size_t(v >> kShift); d != b; d = std::size_t(v >> kShift))
                std::swap(v, keys[next[d]++]);
            keys[next[b]++] = v;
        }
    std::atomic<std::size_t> run{0};
    run_on_threads(threads, [&](int) {
        for (std::size_t b; (b = run.fetch_add(1)) < 256;)
            std::sort(keys.begin() + std::ptrdiff_t(begin[b]), keys.begin() + std::ptrdiff_t(begin[b + 1]));
    });
}

// Splits [0, n) into `parts` ranges and runs work(begin, end, part) on each, one a thread.
template <typename Work>
void in_parts(std::size_t n, int parts, Work&& work)
{
    run_on_threads(parts, [&](int part) {
        work(n * std::size_t(part) / std::size_t(parts), n * std::size_t(part + 1) / std::size_t(parts), part);
    });
}

}  // namespace

ParcelIndex::ParcelIndex(const FeatureItems& items)
{
    const std::size_t n = items.size();
    if (n >= std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("필지가 너무 많아 미리보기를 만들 수 없습니다."));
    // A province's index is built on the load's threads: every pass but the last
    // levels is split over them. A small map is not worth a thread.
    const int threads = n < 100000 ? 1 : std::clamp(load_threads(), 1, 64);

    // Entries of all levels, counted first, so the box array never moves while it grows.
    auto total_for = [](std::size_t leaves) {
        std::size_t total = leaves;
        for (std::size_t level = leaves; level > 1;) {
            level = (level + kNodeSize - 1) / kNodeSize;
            total += level;
        }
        return total;
    };
    boxes_.reserve(4 * total_for(n));

    // Pass 1: the box of every parcel, straight from its bytes, at its position; a
    // parcel without one is marked by a NaN and squeezed out after.
    boxes_.resize(4 * n);
    std::vector<GeoBox> extents(std::size_t(threads), GeoBox{});
    std::vector<std::size_t> missing(std::size_t(threads), 0);
    in_parts(n, threads, [&](std::size_t begin, std::size_t end, int part) {
        // Kept on the thread's own stack until the end: neighbouring slots of a shared
        // array would bounce one cache line between the threads on every parcel.
        GeoBox all;
        std::size_t none = 0;
        for (std::size_t position = begin; position < end; ++position) {
            float* out = &boxes_[4 * position];
            const GeoBox b = wkb_bounds(items.geometry(qsizetype(position)));
            if (!finite_box(b)) {
                out[0] = std::numeric_limits<float>::quiet_NaN();
                ++none;
                continue;
            }
            out[0] = float_down(b.min_x);
            out[1] = float_down(b.min_y);
            out[2] = float_up(b.max_x);
            out[3] = float_up(b.max_y);
            all.add(b);
        }
        extents[std::size_t(part)] = all;
        missing[std::size_t(part)] = none;
    });
    GeoBox all;
    for (const GeoBox& e : extents)
        all.add(e);
    std::size_t missing_count = 0;
    for (const std::size_t m : missing)
        missing_count += m;
    leaf_count_ = n - missing_count;
    if (missing_count > 0) {
        slot_position_.reserve(leaf_count_);
        std::size_t slot = 0;
        for (std::size_t position = 0; position < n; ++position) {
            if (std::isnan(boxes_[4 * position]))
                continue;
            std::copy_n(&boxes_[4 * position], 4, &boxes_[4 * slot]);
            slot_position_.push_back(std::uint32_t(position));
            ++slot;
        }
        boxes_.resize(4 * leaf_count_);
    }
    if (leaf_count_ == 0) {
        boxes_ = {};
        slot_position_ = {};
        return;
    }

    // Pass 2: sort the slots by the Hilbert position of their box centres.
    std::vector<std::uint64_t> keys(leaf_count_);
    in_parts(leaf_count_, threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t slot = begin; slot < end; ++slot) {
            const float* b = &boxes_[4 * slot];
            const double cx = (double(b[0]) + double(b[2])) / 2, cy = (double(b[1]) + double(b[3])) / 2;
            const std::uint32_t h =
                hilbert(grid_of(cx, all.min_x, all.width()), grid_of(cy, all.min_y, all.height()));
            keys[slot] = std::uint64_t(h) << 32 | slot;
        }
    });
    sort_keys(keys, threads);

    // The leaves in that order are the slots in key order; their boxes stay where they
    // are (moving 16 bytes per parcel about at random would cost more than all the rest)
    // and are reached through the slot when a walk gets down to a leaf.
    refs_.reserve(boxes_.capacity() / 4);
    refs_.resize(leaf_count_);
    for (std::size_t i = 0; i < leaf_count_; ++i)
        refs_[i] = std::uint32_t(keys[i] & 0xFFFFFFFFu);
    keys = {};

    // The levels above: each node is the box of up to 16 consecutive entries below.
    // Node boxes follow the leaves' boxes, at their entry's place. The first level
    // reads the leaves' boxes scattered over the array: on the threads.
    level_ends_.push_back(leaf_count_);
    std::size_t level_begin = 0;
    while (level_ends_.back() - level_begin > 1) {
        const std::size_t level_end = level_ends_.back();
        const bool leaves = level_begin == 0;
        const std::size_t nodes = (level_end - level_begin + kNodeSize - 1) / kNodeSize;
        const std::size_t first_node = refs_.size();
        boxes_.resize(4 * (first_node + nodes));
        refs_.resize(first_node + nodes);
        in_parts(nodes, leaves ? threads : 1, [&](std::size_t begin, std::size_t end, int) {
            for (std::size_t node = begin; node < end; ++node) {
                const std::size_t first = level_begin + node * kNodeSize;
                const std::size_t last = std::min(first + kNodeSize, level_end);
                float b[4] = {HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
                for (std::size_t e = first; e < last; ++e) {
                    const float* c = &boxes_[4 * (leaves ? refs_[e] : e)];
                    b[0] = std::min(b[0], c[0]);
                    b[1] = std::min(b[1], c[1]);
                    b[2] = std::max(b[2], c[2]);
                    b[3] = std::max(b[3], c[3]);
                }
                std::copy_n(b, 4, &boxes_[4 * (first_node + node)]);
                refs_[first_node + node] = std::uint32_t(first);
            }
        });
        level_begin = level_end;
        level_ends_.push_back(refs_.size());
    }
}

std::size_t ParcelIndex::memory_bytes() const
{
    return boxes_.capacity() * sizeof(float) + refs_.capacity() * sizeof(std::uint32_t) +
           slot_position_.capacity() * sizeof(std::uint32_t) + level_ends_.capacity() * sizeof(std::size_t);
}

GeoBox ParcelIndex::entry_box(std::size_t entry, std::size_t level) const
{
    const float* b = &boxes_[4 * (level == 0 ? refs_[entry] : entry)];
    return GeoBox{b[0], b[1], b[2], b[3]};
}

GeoBox ParcelIndex::box_of(qsizetype position) const
{
    if (position < 0 || quint64(position) >= quint64(std::numeric_limits<std::uint32_t>::max()))
        return {};
    std::size_t slot = std::size_t(position);
    if (!slot_position_.empty()) {
        const auto it = std::lower_bound(slot_position_.begin(), slot_position_.end(), std::uint32_t(position));
        if (it == slot_position_.end() || *it != std::uint32_t(position))
            return {};
        slot = std::size_t(it - slot_position_.begin());
    }
    if (slot >= leaf_count_)
        return {};
    const float* b = &boxes_[4 * slot];
    return GeoBox{b[0], b[1], b[2], b[3]};
}

qsizetype ParcelIndex::position_of_leaf(std::size_t entry) const
{
    const std::uint32_t slot = refs_[entry];
    return qsizetype(slot_position_.empty() ? slot : slot_position_[slot]);
}

GeoBox ParcelIndex::extent() const
{
    return empty() ? GeoBox{} : entry_box(refs_.size() - 1, level_ends_.size() - 1);
}

template <typename Visit>
void ParcelIndex::walk(const GeoBox& box, Visit&& visit) const
{
    // visit(entry, level) says whether to go below a node.
    if (empty() || box.empty())
        return;
    struct Step {
        std::size_t entry;
        std::size_t level;
    };
    std::vector<Step> stack{{refs_.size() - 1, level_ends_.size() - 1}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        if (!entry_box(step.entry, step.level).intersects(box))
            continue;
        if (!visit(step.entry, step.level) || step.level == 0)
            continue;
        const std::size_t first = refs_[step.entry];
        const std::size_t last = std::min(first + kNodeSize, level_ends_[step.level - 1]);
        // Pushed backwards, so entries come out in index order.
        for (std::size_t e = last; e-- > first;)
            stack.push_back({e, step.level - 1});
    }
}

Positions ParcelIndex::query(const GeoBox& box) const
{
    Positions found;
    walk(box, [&](std::size_t entry, std::size_t level) {
        if (level == 0)
            found.push_back(position_of_leaf(entry));
        return true;
    });
    return found;
}

bool ParcelIndex::query_detail(const GeoBox& box, double min_width, double min_height, Positions& parcels,
                               std::vector<GeoBox>& blobs, std::size_t max_parcels, std::size_t max_blobs) const
{
    const std::size_t first_parcel = parcels.size(), first_blob = blobs.size();
    bool complete = true;
    walk(box, [&](std::size_t entry, std::size_t level) {
        // Past a limit the rest of the walk only empties its stack.
        if (!complete)
            return false;
        const GeoBox b = entry_box(entry, level);
        if (b.width() < min_width && b.height() < min_height) {
            blobs.push_back(b);
            complete = blobs.size() - first_blob <= max_blobs;
            return false;
        }
        if (level == 0) {
            parcels.push_back(position_of_leaf(entry));
            complete = parcels.size() - first_parcel <= max_parcels;
        }
        return true;
    });
    return complete;
}

}  // namespace navrik
