/*
 * Builds the KML document from the parcels to export, one folder per parcel in their order. Each
 * folder gets the parcel's shape with its description and attributes, its corners and its own
 * view; the boxes are gathered along the way into one view of the whole document.
 */
#include "sheet/export_kml.h"

#include "preview/parcel_address.h"
#include "preview/view_transform.h"

#include <algorithm>

namespace navrik {

namespace {

// Google Earth's view is about 60° wide and 35° high: from this far the box fills
// about two thirds of it. Never closer than a house's height above a small parcel.
constexpr double kRangePerWidth = 1.25;
constexpr double kRangePerHeight = 2.2;
constexpr double kMinRange = 100.0;

std::vector<XY> ring_points(const ParcelShape& shape, const ShapeRing& ring)
{
    return std::vector<XY>(shape.begin_of(ring), shape.begin_of(ring) + ring.count);
}

KmlShape parcel_shape(const ExportParcel& parcel, const FeatureItems& items, const LegalDongTable& legal_dongs)
{
    KmlShape out;
    out.name = parcel.lot;
    if (const std::optional<QString> address = parcel_address(legal_dongs, items, parcel.position))
        out.description << *address;
    out.description << measures_text(parcel.measures);
    const QStringList& columns = items.attribute_columns();
    // A missing attribute becomes an empty text, so every parcel lists the same columns.
    for (qsizetype c = 0; c < columns.size(); ++c)
        out.data.emplace_back(columns[c], items.attribute_text(parcel.position, c).value_or(QString()));
    // Ring order matters: an exterior ring opens a polygon with no holes, and the interior rings
    // after it are added to that one.
    for (const ShapeRing& ring : parcel.shape.rings) {
        switch (ring.role) {
        case RingRole::Outer: out.polygons.push_back(KmlPolygon{ring_points(parcel.shape, ring), {}}); break;
        case RingRole::Hole:
            // A hole belongs to the exterior ring before it (WKB order).
            if (!out.polygons.empty())
                out.polygons.back().holes.push_back(ring_points(parcel.shape, ring));
            break;
        case RingRole::Line: out.lines.push_back(ring_points(parcel.shape, ring)); break;
        }
    }
    return out;
}

}  // namespace

// The ViewTransform serves only for the degree lengths at the box's latitude; its viewport and
// zoom play no part. A box 200 m wide and 50 m high gives 250 and 110, so the range is 250 m; one
// of 20 m by 20 m gives 25 and 44 and is raised to 100 m.
KmlLookAt look_at_box(const GeoBox& box)
{
    ViewTransform view;
    view.set_centre(box.centre_x(), box.centre_y());
    const double width = box.width() * view.metres_per_degree_lon();
    const double height = box.height() * view.metres_per_degree_lat();
    return KmlLookAt{box.centre_x(), box.centre_y(),
                     std::max({width * kRangePerWidth, height * kRangePerHeight, kMinRange})};
}

KmlDocument kml_document(const std::vector<ExportParcel>& parcels, const FeatureItems& items,
                         const QString& map_name, const LegalDongTable& legal_dongs)
{
    KmlDocument document;
    document.name = map_name;
    GeoBox all;
    document.folders.reserve(parcels.size());
    for (const ExportParcel& parcel : parcels) {
        KmlFolder& folder = document.folders.emplace_back();
        folder.name = parcel.lot;
        folder.shape = parcel_shape(parcel, items, legal_dongs);
        folder.corners = parcel.corners;
        // An empty box has no centre to look at, so the folder's view stays unset.
        if (!parcel.box.empty())
            folder.look_at = look_at_box(parcel.box);
        all.add(parcel.box);
    }
    if (!all.empty())
        document.look_at = look_at_box(all);
    return document;
}

}  // namespace navrik
