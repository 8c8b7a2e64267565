#pragma once

#include "geometry/geos_context.h"

#include <QByteArray>
#include <QString>

namespace navrik {

// Sole owner of one GEOS geometry; destroys it with the context that made it, so the
// context must outlive it. Move-only; a moved-from owner holds nothing.
class GeosGeometry {
public:
    GeosGeometry(const GeosContext& context, GEOSGeom_t* geometry) noexcept
        : context_(&context), geometry_(geometry) {}
    ~GeosGeometry();
    GeosGeometry(const GeosGeometry&) = delete;
    GeosGeometry& operator=(const GeosGeometry&) = delete;
    GeosGeometry(GeosGeometry&& other) noexcept;
    GeosGeometry& operator=(GeosGeometry&& other) noexcept;

    // Parses WKB (either byte order, with or without Z); throws navrik::Error on bad bytes.
    static GeosGeometry from_wkb(const GeosContext& context, const QByteArray& wkb);
    // Parses WKT; throws navrik::Error on bad text.
    static GeosGeometry from_wkt(const GeosContext& context, const QString& wkt);

    const GEOSGeom_t* get() const noexcept { return geometry_; }

private:
    void reset() noexcept;

    const GeosContext* context_;
    GEOSGeom_t* geometry_;
};

}  // namespace navrik
