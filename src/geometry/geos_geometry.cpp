/*
 * Parses WKB and WKT into GEOS geometries and manages their lifetime. Each factory builds a
 * short-lived reader on the caller's context and takes the raw pointer it returns; a null pointer
 * becomes an exception through the context's fail(), any other is wrapped in a GeosGeometry that
 * owns it from then on. The destructor and move assignment both release through reset().
 */
#include "geometry/geos_geometry.h"

#include <geos_c.h>

#include <utility>

namespace navrik {

namespace {

class WkbReader {
public:
    explicit WkbReader(const GeosContext& context) : context_(context)
    {
        // If creation fails, fail() throws out of the constructor, so the destructor never runs
        // with a null reader.
        reader_ = GEOSWKBReader_create_r(context_.handle());
        if (!reader_)
            context_.fail("WKB 읽기 도구를 만들 수 없습니다.");
    }
    ~WkbReader() { GEOSWKBReader_destroy_r(context_.handle(), reader_); }
    WkbReader(const WkbReader&) = delete;
    WkbReader& operator=(const WkbReader&) = delete;

    GEOSGeometry* read(const QByteArray& wkb) const
    {
        return GEOSWKBReader_read_r(context_.handle(), reader_,
                                    reinterpret_cast<const unsigned char*>(wkb.constData()),
                                    static_cast<size_t>(wkb.size()));
    }

private:
    const GeosContext& context_;
    GEOSWKBReader* reader_;
};

class WktReader {
public:
    explicit WktReader(const GeosContext& context) : context_(context)
    {
        reader_ = GEOSWKTReader_create_r(context_.handle());
        if (!reader_)
            context_.fail("WKT 읽기 도구를 만들 수 없습니다.");
    }
    ~WktReader() { GEOSWKTReader_destroy_r(context_.handle(), reader_); }
    WktReader(const WktReader&) = delete;
    WktReader& operator=(const WktReader&) = delete;

    GEOSGeometry* read(const QByteArray& wkt) const
    {
        return GEOSWKTReader_read_r(context_.handle(), reader_, wkt.constData());
    }

private:
    const GeosContext& context_;
    GEOSWKTReader* reader_;
};

}  // namespace

GeosGeometry::~GeosGeometry()
{
    reset();
}

// Nulling the source leaves its destructor nothing to destroy, so the geometry keeps exactly one
// owner.
GeosGeometry::GeosGeometry(GeosGeometry&& other) noexcept
    : context_(other.context_), geometry_(std::exchange(other.geometry_, nullptr))
{
}

GeosGeometry& GeosGeometry::operator=(GeosGeometry&& other) noexcept
{
    // Without this test a self-move would destroy the geometry and then keep null.
    if (this != &other) {
        // Has to run before context_ is overwritten, because reset() destroys the held geometry
        // through the old context.
        reset();
        context_ = other.context_;
        geometry_ = std::exchange(other.geometry_, nullptr);
    }
    return *this;
}

void GeosGeometry::reset() noexcept
{
    if (geometry_)
        GEOSGeom_destroy_r(context_->handle(), geometry_);
    geometry_ = nullptr;
}

GeosGeometry GeosGeometry::from_wkb(const GeosContext& context, const QByteArray& wkb)
{
    GEOSGeometry* geometry = WkbReader(context).read(wkb);
    if (!geometry)
        context.fail("지오메트리(WKB)를 읽을 수 없습니다.");
    return GeosGeometry(context, geometry);
}

GeosGeometry GeosGeometry::from_wkt(const GeosContext& context, const QString& wkt)
{
    GEOSGeometry* geometry = WktReader(context).read(wkt.toUtf8());
    if (!geometry)
        context.fail("지오메트리(WKT)를 읽을 수 없습니다.");
    return GeosGeometry(context, geometry);
}

}  // namespace navrik
