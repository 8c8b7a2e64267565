#pragma once

// The parcel sheet as a geospatial PDF: each page with a map frame gets one viewport
// over that frame only, in the encoding GDAL and QGIS write by default (a /VP entry
// with a /Measure of subtype /GEO), so offline map apps put the GPS position on the
// page. The window paints the pages; the georeferencing is added to the finished
// document here. Pages without a map (a table's continuation) get none, nor do pages
// whose place on the ground is not known well enough.

#include "cadastral/map_plane.h"
#include "sheet/sheet_layout.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <array>
#include <vector>

namespace navrik {

struct GeoPdfPage {
    std::size_t page = 0;  // into the document's pages
    QRectF frame;          // the map frame, in points from the page's top left corner
    // The frame's corners on the datum of `system`: top left, top right, bottom
    // right, bottom left.
    std::array<LonLatPoint, 4> corners;
    MapSystemDescription system;
};

struct SheetGeoreference {
    std::vector<GeoPdfPage> pages;
    // Pages with a map that carry no georeferencing (indices into the sheet's pages),
    // and why, in the sheet's own words.
    std::vector<std::size_t> without;
    QString why;
};

// The georeferencing of every page of `pages` with a map, its corners from the very
// view the page's map is drawn in, taken to the map's own system by `plane`.
SheetGeoreference georeference_sheet(const std::vector<SheetPage>& pages, const std::vector<ExportParcel>& parcels,
                                     const MapPlane& plane);

// `pdf` with the viewports of `pages` added; the rest of the document as it was.
// Throws navrik::Error when the document cannot be read or written.
QByteArray add_geo_viewports(const QByteArray& pdf, const std::vector<GeoPdfPage>& pages);

}  // namespace navrik
