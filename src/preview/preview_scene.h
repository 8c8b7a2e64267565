#pragma once

// One frame of the parcel preview in screen coordinates: what to draw and where, so
// the widget only paints it. The widget's fonts size the texts (through SceneText).
//
// The widget paints the fields in the order they stand here: blobs, then the rings of
// the parcels of no list, the found ones, the selected ones, the current parcel; each
// ring list in file order. That is the drawing order ParcelPreview::parcel_at takes
// for "the one on top".

#include "preview/parcel_preview.h"
#include "preview/view_transform.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace navrik {

using ScreenRing = std::vector<QPointF>;

struct SceneLabel {
    QString text;
    QRectF rect;
    bool selected = false;  // a parcel of the selection, drawn in its colour
    bool found = false;     // a found parcel that is not selected, drawn in the found colour
};

struct SceneWaypoint {
    QPointF at;
    QString name;
    QRectF name_rect;  // empty when the parcel is too small on screen for names
};

struct PreviewScene {
    std::vector<QRectF> blobs;              // parcels or groups too small to draw in detail
    std::vector<ScreenRing> neighbours;     // every ring of the parcels of no list in view
    std::vector<ScreenRing> found;          // rings of the found parcels not selected (not the current)
    std::vector<ScreenRing> selected;       // rings of the other parcels of the selection
    // Found and selected parcels in view too small to draw in detail: a square of at
    // least `mark_pixels` around each, at most one in a 6-pixel cell of the screen, so
    // they show at every scale.
    std::vector<QRectF> found_marks;
    std::vector<QRectF> selected_marks;
    std::vector<ScreenRing> current_outer;  // the current parcel's exterior rings (filled)
    std::vector<ScreenRing> current_holes;  // its holes, which the files leave out
    std::vector<ScreenRing> current_lines;  // its line parts
    std::vector<SceneLabel> labels;         // lot numbers that fit
    std::vector<SceneWaypoint> waypoints;
    // Where the current parcel is when it is too small on screen for its corners.
    std::optional<QPointF> locator;
    double locator_radius = 0;  // a ring around the parcel, clear of it
    bool vertex_marks = false;  // the current parcel is big enough to mark every vertex
    ScaleBar scale;
    QPointF scale_at;  // the left end of the scale bar, bottom left
    QPointF north_at;  // the tip of the north arrow, top right
    std::size_t detailed = 0;               // parcels drawn with their rings
};

struct SceneText {
    std::function<QSizeF(const QString&)> label_size;     // a lot number
    std::function<QSizeF(const QString&)> waypoint_size;  // a waypoint name
};

struct SceneLimits {
    double detail_pixels = 6.0;      // a parcel narrower and lower than this is a blob
    std::size_t max_detailed = 6000; // beyond this, the blob size grows
    std::size_t max_blobs = 40000;   // and beyond this too (a province is millions of sub-pixel parcels)
    std::size_t max_labels = 400;
    double waypoint_radius = 4.0;
    double waypoint_pixels = 30.0;  // a smaller parcel shows a locator instead of dots
    double name_pixels = 60.0;      // a smaller parcel shows dots without names
    double mark_pixels = 4.0;       // the least size of a found or selected parcel's mark
};

// Builds the frame for `view`. Builds the index on first use. With no current parcel
// the frame shows the map alone (nothing at all for an empty list).
PreviewScene build_scene(ParcelPreview& preview, const ViewTransform& view, const SceneText& text,
                         const SceneLimits& limits = {});

}  // namespace navrik
