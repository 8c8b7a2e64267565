/*
 * Walks a WKB geometry recursively, using the same code for two passes so that both meet the
 * points in the same order. The first pass checks the bytes, appends the x and y of non-empty
 * points to flat arrays and counts the size of the 2D form. The second writes that form, drawing
 * coordinates from the caller's cursors. Between the passes the values may change, but not their
 * number or order.
 */
#include "cadastral/wkb_2d.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace navrik {

namespace {

// One pass over a WKB geometry. With `out` null it only checks, counts the 2D size
// and collects coordinates; with `out` set it writes the 2D form.
class Walker {
public:
    Walker(QByteArrayView wkb, std::vector<double>* xs, std::vector<double>* ys)
        : p_(reinterpret_cast<const unsigned char*>(wkb.data())), end_(p_ + wkb.size()),
          xs_(xs), ys_(ys) {}
    Walker(QByteArrayView wkb, const double*& xs, const double*& ys, char* out)
        : p_(reinterpret_cast<const unsigned char*>(wkb.data())), end_(p_ + wkb.size()),
          out_(reinterpret_cast<unsigned char*>(out)), in_x_(&xs), in_y_(&ys) {}

    // Each nested part comes back here with its own byte order and type, overwriting little_ and
    // dims_. That is harmless because a parent reads its part count before the first part and
    // nothing of its own afterwards.
    bool geometry(int depth)
    {
        if (depth > kWkbMaxDepth || !read_byte_order())
            return false;
        std::uint32_t type = 0;
        if (!read_u32(type))
            return false;
        bool z = false, m = false;
        if (type & 0x80000000u)
            z = true;
        if (type & 0x40000000u)
            m = true;
        if (type & 0x20000000u) {  // extended WKB with an SRID: skip it
            std::uint32_t srid = 0;
            if (!read_u32(srid))
                return false;
        }
        // Dimensions may come from the high bits or from the thousands of the type code, so
        // 0x80000001 and 1001 both end as a point with Z. For 3003, iso_dim is 3 and type is 3: a
        // polygon with Z and M, making dims_ 4.
        type &= 0x0FFFFFFFu;
        const std::uint32_t iso_dim = type / 1000;
        type %= 1000;
        if (iso_dim > 3)
            return false;
        if (iso_dim == 1 || iso_dim == 3)
            z = true;
        if (iso_dim == 2 || iso_dim == 3)
            m = true;
        dims_ = 2 + (z ? 1 : 0) + (m ? 1 : 0);

        // The output is marked little-endian, and its type code carries no Z, M or SRID flag.
        write_u8(1);
        write_u32(type);
        switch (type) {
        case kWkbPoint:
            return point();
        case kWkbLineString:
            return points();
        case kWkbPolygon: {
            std::uint32_t rings = 0;
            // A ring takes at least 4 bytes, its own point count.
            if (!read_count(rings, 4))
                return false;
            write_u32(rings);
            for (std::uint32_t i = 0; i < rings; ++i)
                if (!points())
                    return false;
            return true;
        }
        case kWkbMultiPoint:
        case kWkbMultiLineString:
        case kWkbMultiPolygon:
        case kWkbGeometryCollection: {
            std::uint32_t parts = 0;
            if (!read_count(parts, 5))  // a part is at least 5 bytes
                return false;
            write_u32(parts);
            for (std::uint32_t i = 0; i < parts; ++i)
                if (!geometry(depth + 1))
                    return false;
            return true;
        }
        default:
            return false;  // curves and surfaces never come from a shapefile
        }
    }

    std::size_t size_2d() const { return size_; }

private:
    bool read_byte_order()
    {
        if (p_ >= end_ || *p_ > 1)
            return false;
        little_ = *p_ == 1;
        ++p_;
        return true;
    }

    bool read_u32(std::uint32_t& v)
    {
        if (end_ - p_ < 4)
            return false;
        unsigned char b[4];
        std::memcpy(b, p_, 4);
        p_ += 4;
        v = little_ ? (std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                       std::uint32_t(b[3]) << 24)
                    : (std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
                       std::uint32_t(b[0]) << 24);
        return true;
    }

    // A count whose items cannot fit in the bytes left is refused before any work.
    bool read_count(std::uint32_t& n, std::size_t min_item_bytes)
    {
        if (!read_u32(n))
            return false;
        // Dividing the bytes left cannot overflow, whatever count was read. With 40 bytes left and
        // 16-byte points, a count of 2 passes and 3 is refused.
        return std::size_t(end_ - p_) / min_item_bytes >= n;
    }

    // Has no bounds check of its own; xy() makes sure that the whole tuple is there first.
    double read_double()
    {
        const double v = little_ ? qFromLittleEndian<double>(p_) : qFromBigEndian<double>(p_);
        p_ += 8;
        return v;
    }

    // size_ advances even without a buffer, which is how the first pass measures the output.
    void write_u8(unsigned char v)
    {
        if (out_)
            out_[size_] = v;
        size_ += 1;
    }

    void write_u32(std::uint32_t v)
    {
        if (out_)
            for (int i = 0; i < 4; ++i)
                out_[size_ + i] = static_cast<unsigned char>(v >> (8 * i));
        size_ += 4;
    }

    void write_double(double v)
    {
        if (out_)
            qToLittleEndian<double>(v, out_ + size_);
        size_ += 8;
    }

    // One coordinate tuple; Z and M are read past and dropped.
    bool xy(bool may_be_empty)
    {
        if (std::size_t(end_ - p_) < std::size_t(dims_) * 8)
            return false;
        const double x = read_double();
        const double y = read_double();
        p_ += std::size_t(dims_ - 2) * 8;
        // An empty point is stored as NaN coordinates; it has nothing to transform.
        const bool empty = may_be_empty && std::isnan(x) && std::isnan(y);
        // An empty point added nothing to the arrays, so it must take nothing from the cursors
        // either, or each later point would get its neighbour's coordinates. Its NaN pair is
        // written back as it was.
        if (out_) {
            if (empty) {
                write_double(x);
                write_double(y);
            } else {
                write_double(*(*in_x_)++);
                write_double(*(*in_y_)++);
            }
        } else {
            size_ += 16;
            if (!empty) {
                xs_->push_back(x);
                ys_->push_back(y);
            }
        }
        return true;
    }

    // Only a lone point can be empty this way; a NaN vertex inside a line or ring is collected
    // like its neighbours.
    bool point() { return xy(true); }

    bool points()
    {
        std::uint32_t n = 0;
        if (!read_count(n, std::size_t(dims_) * 8))
            return false;
        write_u32(n);
        for (std::uint32_t i = 0; i < n; ++i)
            if (!xy(false))
                return false;
        return true;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    bool little_ = true;
    int dims_ = 2;
    std::size_t size_ = 0;
    std::vector<double>* xs_ = nullptr;
    std::vector<double>* ys_ = nullptr;
    unsigned char* out_ = nullptr;
    // These point at the caller's own cursors, so the next geometry written continues where this
    // one stopped.
    const double** in_x_ = nullptr;
    const double** in_y_ = nullptr;
};

}  // namespace

std::optional<std::size_t> wkb_collect_xy(QByteArrayView wkb, std::vector<double>& xs,
                                          std::vector<double>& ys)
{
    // One saved length serves to cut back both arrays after a failure, so they must be equally
    // long on entry.
    const std::size_t before = xs.size();
    Walker walker(wkb, &xs, &ys);
    if (!walker.geometry(0)) {
        xs.resize(before);
        ys.resize(before);
        return std::nullopt;
    }
    return walker.size_2d();
}

void wkb_write_2d(QByteArrayView wkb, const double*& xs, const double*& ys, char* out)
{
    Walker walker(wkb, xs, ys, out);
    // The result can be dropped because the same bytes already passed these checks while
    // collecting.
    walker.geometry(0);
}

}  // namespace navrik
