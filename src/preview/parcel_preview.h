#pragma once

// What the parcel preview shows, without a window: the parcel list it draws from,
// the spatial index over it (built when first needed), the current parcel with its
// rings, measures, attributes and address, the selection, and the corner waypoints
// exactly as the save would write them with the options of the moment. As the map
// the work is picked from it also holds the found list and answers which parcel a
// point of the map or a rectangle takes.
//
// Drawing order, which is also the hit test's rule for overlapping shapes: parcels of
// no list at the bottom, then the found ones, then the selected ones, then the current
// one; within each layer in file order, a later parcel over an earlier one. The
// parcel under a point is the topmost of those whose true shape holds it.

#include "cadastral/feature_item.h"
#include "gpx/gpx_document.h"
#include "places/legal_dong_table.h"
#include "preview/parcel_index.h"
#include "preview/parcel_measures.h"
#include "preview/parcel_pick.h"
#include "preview/parcel_shape.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace navrik {

class ParcelPreview {
public:
    // The layers a parcel can be drawn in, bottom first.
    enum class Layer { Other, Found, Selected, Current };

    ParcelPreview();
    ~ParcelPreview();
    ParcelPreview(const ParcelPreview&) = delete;
    ParcelPreview& operator=(const ParcelPreview&) = delete;

    // A new parcel list (a new map or name column): the old index goes, nothing is
    // shown, and `note` says why.
    void set_items(const FeatureItems& items, const QString& note);
    const FeatureItems& items() const { return items_; }

    // The index over the current list, built on the first call for that list.
    const ParcelIndex& index();
    bool has_index() const { return index_ != nullptr; }
    void release_index() { index_.reset(); }
    // The same index to share with another preview of this list (the parcel sheet),
    // which takes it with adopt_index instead of building its own.
    std::shared_ptr<const ParcelIndex> shared_index();
    void adopt_index(std::shared_ptr<const ParcelIndex> index) { index_ = std::move(index); }

    // A new list (set_items) empties both the selection and the found list.
    void set_selection(const Positions& selection);
    bool is_selected(qsizetype position) const;
    // The found list ("검색된 지번"), drawn in its own style.
    void set_found(const Positions& found);
    bool is_found(qsizetype position) const;
    // Both lists, sorted by position.
    const std::vector<std::uint32_t>& found() const { return found_; }
    const std::vector<qsizetype>& selection() const { return selection_; }
    // The topmost list the parcel at `position` is in (the current parcel above all).
    Layer layer_of(qsizetype position) const;

    // The parcel under a WGS84 point (longitude, latitude): the topmost, in drawing
    // order, of those whose true shape holds it, its edges included; -1 when none
    // does (land no parcel covers, or a hole). Builds the index on first use.
    qsizetype parcel_at(double lon, double lat);
    // Every parcel whose shape holds the point, in drawing order (the last is on top).
    Positions parcels_at(double lon, double lat);
    // Every parcel whose true shape meets `box` (a WGS84 box; touching counts), in file
    // order. An empty box gives none.
    Positions parcels_meeting(const GeoBox& box);

    // The angle entry's text and the corners-only option, as the save reads them.
    void set_corner_options(const QString& angle_text, bool corners_only);
    void set_legal_dongs(std::shared_ptr<const LegalDongTable> table);

    // Shows the parcel at `position`; a position outside the list shows nothing.
    void show(qsizetype position);
    void show_nothing(const QString& note);

    qsizetype current() const { return current_; }
    bool showing() const { return current_ >= 0; }
    // Why nothing is shown (empty while a parcel is).
    const QString& note() const { return note_; }

    const ParcelShape& shape() const { return shape_; }
    const GeoBox& box() const { return box_; }
    const ParcelMeasures& measures() const { return measures_; }
    QString name() const;

    // The waypoints of the parcel's vertex file, or, when the save would refuse the
    // file, its message in corner_refusal() and no waypoints.
    const std::vector<GpxWaypoint>& waypoints() const { return waypoints_; }
    const QString& corner_refusal() const { return refusal_; }
    // The waypoint names in file order joined by ", ", or the refusal.
    QString corner_description() const;
    // How many corners and by which angle, and what became of an angle text the save
    // cannot take as typed.
    QString corner_note() const;
    // "{area} m² · 둘레 {perimeter} m", or an empty text.
    QString measures_text() const;

    // Every attribute column as "column: value", in column order.
    QStringList attribute_lines() const;
    std::optional<QString> address() const;

private:
    void update_corners();
    const ParcelPicker& picker();

    FeatureItems items_;
    std::shared_ptr<const ParcelIndex> index_;
    std::vector<qsizetype> selection_;  // sorted
    std::vector<std::uint32_t> found_;  // sorted; 4 bytes a parcel, as a found list can hold a million
    std::unique_ptr<ParcelPicker> picker_;  // made on the first pick
    QString angle_text_ = QStringLiteral("12");
    bool corners_only_ = true;
    std::shared_ptr<const LegalDongTable> legal_dongs_;

    qsizetype current_ = -1;
    QString note_;
    ParcelShape shape_;
    GeoBox box_;
    ParcelMeasures measures_;
    std::vector<GpxWaypoint> waypoints_;
    QString refusal_;
};

}  // namespace navrik
