/*
 * Parses stored WKB in a single forward pass and hands the coordinates to a sink. One sink
 * collects rings and points for drawing; the other keeps running minima and maxima and needs no
 * vertex storage. Both entry points accept the bytes only if the walk succeeds and ends exactly at
 * the last byte; otherwise they give an empty shape or box.
 */
#include "preview/parcel_shape.h"

#include "cadastral/wkb_2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace navrik {

namespace {

// One walk over 2D little-endian WKB. `Sink` takes the coordinates: either rings for
// drawing, or a box only. The stored bytes are not aligned for doubles, hence memcpy.
template <typename Sink>
class Reader {
public:
    Reader(QByteArrayView wkb, Sink& sink)
        : p_(reinterpret_cast<const unsigned char*>(wkb.data())), end_(p_ + wkb.size()), sink_(sink)
    {
    }

    // Each geometry, nested ones included, opens with a byte-order mark (1 is little-endian) and a
    // 4-byte type, hence the 5. The depth limit bounds the recursion. On false the sink may
    // already hold part of the data, so callers must discard it.
    bool geometry(int depth)
    {
        std::uint32_t type = 0;
        if (depth > kWkbMaxDepth || end_ - p_ < 5 || *p_ != 1)
            return false;
        ++p_;
        read_u32(type);
        switch (type) {
        case kWkbPoint:
            if (end_ - p_ < 16)
                return false;
            sink_.point(read_xy());
            return true;
        case kWkbLineString:
            return ring(RingRole::Line);
        case kWkbPolygon: {
            std::uint32_t rings = 0;
            // A ring takes at least the 4 bytes of its own point count.
            if (!read_count(rings, 4))
                return false;
            for (std::uint32_t i = 0; i < rings; ++i)
                if (!ring(i == 0 ? RingRole::Outer : RingRole::Hole))
                    return false;
            return true;
        }
        case kWkbMultiPoint:
        case kWkbMultiLineString:
        case kWkbMultiPolygon:
        case kWkbGeometryCollection: {
            std::uint32_t parts = 0;
            // A part takes at least its 5-byte header.
            if (!read_count(parts, 5))
                return false;
            for (std::uint32_t i = 0; i < parts; ++i)
                if (!geometry(depth + 1))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }

    bool at_end() const { return p_ == end_; }

private:
    void read_u32(std::uint32_t& v)
    {
        v = std::uint32_t(p_[0]) | std::uint32_t(p_[1]) << 8 | std::uint32_t(p_[2]) << 16 |
            std::uint32_t(p_[3]) << 24;
        p_ += 4;
    }

    // Refuses a count the remaining bytes cannot hold, before anything loops over it. Dividing
    // avoids an overflowing product: with 40 bytes left and 16 per point, 40 / 16 = 2, so a count
    // of 3 fails.
    bool read_count(std::uint32_t& n, std::size_t min_item_bytes)
    {
        if (end_ - p_ < 4)
            return false;
        read_u32(n);
        return std::size_t(end_ - p_) / min_item_bytes >= n;
    }

    // The caller must have checked that 16 bytes remain.
    XY read_xy()
    {
        XY xy;
        std::memcpy(&xy.x, p_, 8);
        std::memcpy(&xy.y, p_ + 8, 8);
        p_ += 16;
        return xy;
    }

    bool ring(RingRole role)
    {
        std::uint32_t n = 0;
        if (!read_count(n, 16))
            return false;
        sink_.begin_ring(role, n);
        for (std::uint32_t i = 0; i < n; ++i)
            sink_.vertex(read_xy());
        return true;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    Sink& sink_;
};

struct ShapeSink {
    ParcelShape& shape;

    void point(const XY&) {}
    void begin_ring(RingRole role, std::uint32_t n)
    {
        // The offset is taken before the ring's vertices arrive, so it is the index of its first
        // point.
        shape.rings.push_back(ShapeRing{role, std::uint32_t(shape.points.size()), n});
    }
    void vertex(const XY& p) { shape.points.push_back(p); }
};

// Starts inverted, so a walk without vertices leaves min above max, which wkb_bounds turns into an
// empty box.
struct BoundsSink {
    double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;

    // An empty point is stored as NaN coordinates.
    void point(const XY& p)
    {
        if (!std::isnan(p.x) || !std::isnan(p.y))
            vertex(p);
    }
    void begin_ring(RingRole, std::uint32_t) {}
    void vertex(const XY& p)
    {
        // Comparisons with NaN are false, so a NaN coordinate leaves the limits as they were.
        min_x = p.x < min_x ? p.x : min_x;
        max_x = p.x > max_x ? p.x : max_x;
        min_y = p.y < min_y ? p.y : min_y;
        max_y = p.y > max_y ? p.y : max_y;
    }
};

}  // namespace

// Dropping the zero-count rings leaves the other offsets valid, since such rings own no points.
bool read_parcel_shape(QByteArrayView wkb, ParcelShape& out)
{
    out.clear();
    ShapeSink sink{out};
    Reader<ShapeSink> reader(wkb, sink);
    if (!reader.geometry(0) || !reader.at_end()) {
        out.clear();
        return false;
    }
    // Rings of no points draw nothing and would only get in the way.
    out.rings.erase(std::remove_if(out.rings.begin(), out.rings.end(),
                                   [](const ShapeRing& r) { return r.count == 0; }),
                    out.rings.end());
    return true;
}

GeoBox wkb_bounds(QByteArrayView wkb)
{
    BoundsSink sink;
    Reader<BoundsSink> reader(wkb, sink);
    if (!reader.geometry(0) || !reader.at_end())
        return {};
    GeoBox box;
    if (sink.min_x <= sink.max_x && sink.min_y <= sink.max_y)
        box = GeoBox{sink.min_x, sink.min_y, sink.max_x, sink.max_y};
    return box;
}

}  // namespace navrik
