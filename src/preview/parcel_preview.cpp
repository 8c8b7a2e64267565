/*
 * Keeps the state behind a parcel preview and derives the rest from it. Positions refer to the
 * list given to set_items, so a new list drops the index, the selection and the found list along
 * with the current parcel. show() fills shape, box, measures and corners for one position, and the
 * text getters format what it left. Hit tests go through the index and the picker, both made on
 * first need, and parcels_at then orders its hits by layer.
 */
#include "preview/parcel_preview.h"

#include "common/error.h"
#include "gpx/corner_waypoints.h"
#include "gpx/save_gpx.h"
#include "preview/parcel_address.h"

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

QString degrees(double value)
{
    return QString::number(value, 'g', 6) + QStringLiteral("°");
}

}  // namespace

ParcelPreview::ParcelPreview() = default;

ParcelPreview::~ParcelPreview() = default;

void ParcelPreview::set_items(const FeatureItems& items, const QString& note)
{
    items_ = items;
    index_.reset();
    selection_.clear();
    found_.clear();
    show_nothing(note);
}

// The reference lasts only while some shared pointer holds the index; set_items, release_index and
// adopt_index can end it.
const ParcelIndex& ParcelPreview::index()
{
    return *shared_index();
}

std::shared_ptr<const ParcelIndex> ParcelPreview::shared_index()
{
    if (!index_)
        index_ = std::make_shared<const ParcelIndex>(items_);
    return index_;
}

void ParcelPreview::set_selection(const Positions& selection)
{
    // is_selected uses a binary search, so the copy must be sorted whatever order the caller's
    // list has.
    selection_.assign(selection.begin(), selection.end());
    std::sort(selection_.begin(), selection_.end());
}

bool ParcelPreview::is_selected(qsizetype position) const
{
    return std::binary_search(selection_.begin(), selection_.end(), position);
}

void ParcelPreview::set_found(const Positions& found)
{
    found_.clear();
    found_.reserve(found.size());
    // Positions are checked against the current list, so set_items has to come first; it would
    // also empty a found list set before it.
    const std::size_t n = items_.size();
    for (const qsizetype position : found)
        if (position >= 0 && std::size_t(position) < n)
            found_.push_back(std::uint32_t(position));
    // A search gives its rows in file order already; sorting is then one look.
    if (!std::is_sorted(found_.begin(), found_.end()))
        std::sort(found_.begin(), found_.end());
    found_.shrink_to_fit();
}

bool ParcelPreview::is_found(qsizetype position) const
{
    // The range is checked before narrowing: 4294967296 would otherwise become 0 and could match
    // the first parcel.
    return position >= 0 && quint64(position) <= quint64(UINT32_MAX) &&
           std::binary_search(found_.begin(), found_.end(), std::uint32_t(position));
}

ParcelPreview::Layer ParcelPreview::layer_of(qsizetype position) const
{
    // Tested from the top layer down, so a parcel in several lists gets the highest. The second
    // condition keeps position -1 from matching when nothing is shown.
    if (position == current_ && current_ >= 0)
        return Layer::Current;
    if (is_selected(position))
        return Layer::Selected;
    if (is_found(position))
        return Layer::Found;
    return Layer::Other;
}

const ParcelPicker& ParcelPreview::picker()
{
    if (!picker_)
        picker_ = std::make_unique<ParcelPicker>();
    return *picker_;
}

Positions ParcelPreview::parcels_at(double lon, double lat)
{
    if (items_.empty())
        return {};
    // The picker returns ascending positions. If 3, 7 and 9 are hit and only 3 is selected, with
    // no other list involved, the sort gives 7, 9, 3 and parcel_at takes 3 from the end.
    Positions found = picker().parcels_holding(items_, index(), lon, lat);
    // File order within a layer already; stable, so it stays so.
    std::stable_sort(found.begin(), found.end(),
                     [this](qsizetype a, qsizetype b) { return layer_of(a) < layer_of(b); });
    return found;
}

qsizetype ParcelPreview::parcel_at(double lon, double lat)
{
    const Positions found = parcels_at(lon, lat);
    return found.empty() ? -1 : found.back();
}

Positions ParcelPreview::parcels_meeting(const GeoBox& box)
{
    if (items_.empty() || box.empty())
        return {};
    return picker().parcels_meeting(items_, index(), box);
}

void ParcelPreview::set_corner_options(const QString& angle_text, bool corners_only)
{
    angle_text_ = angle_text;
    corners_only_ = corners_only;
    update_corners();
}

void ParcelPreview::set_legal_dongs(std::shared_ptr<const LegalDongTable> table)
{
    legal_dongs_ = std::move(table);
}

void ParcelPreview::show(qsizetype position)
{
    if (position < 0 || std::size_t(position) >= items_.size()) {
        // Keeps the current note, which is empty if a parcel was being shown.
        show_nothing(note_);
        return;
    }
    current_ = position;
    note_.clear();
    const QByteArrayView wkb = items_.geometry(position);
    // The result can be ignored: on failure shape_ is left empty and the measures taken from it
    // are zero. The shape must be read before measure_parcel runs.
    read_parcel_shape(wkb, shape_);
    box_ = wkb_bounds(wkb);
    measures_ = measure_parcel(shape_);
    update_corners();
}

void ParcelPreview::show_nothing(const QString& note)
{
    current_ = -1;
    note_ = note;
    shape_.clear();
    box_ = GeoBox{};
    measures_ = ParcelMeasures{};
    waypoints_.clear();
    refusal_.clear();
}

QString ParcelPreview::name() const
{
    return showing() ? items_.name_raw(current_) : QString();
}

void ParcelPreview::update_corners()
{
    waypoints_.clear();
    refusal_.clear();
    if (!showing())
        return;
    // The very function the vertex writers use, with the angle as the save reads it.
    try {
        // If this throws, the assignment does not happen and waypoints_ stays empty beside the
        // refusal.
        waypoints_ = parcel_corner_waypoints(items_[current_], read_corner_angle(angle_text_), corners_only_);
    } catch (const std::exception& e) {
        refusal_ = error_text(e);
    }
}

QString ParcelPreview::corner_description() const
{
    if (!refusal_.isEmpty())
        return refusal_;
    QStringList names;
    names.reserve(qsizetype(waypoints_.size()));
    for (const GpxWaypoint& w : waypoints_)
        names << w.name;
    return names.join(QStringLiteral(", "));
}

QString ParcelPreview::corner_note() const
{
    if (!showing())
        return note_;
    if (!refusal_.isEmpty())
        return QStringLiteral("꼭지점 파일을 저장할 수 없습니다: ") + refusal_;
    const QString text = QStringLiteral("꼭지점 %1개").arg(waypoints_.size());
    if (!corners_only_)
        return text + QStringLiteral(" (모든 점)");
    const CornerAngleReading reading = read_corner_angle_text(angle_text_);
    // Both values go into one arg call, which replaces the markers in a single pass, so a "%2"
    // inside the typed text is not taken for a marker.
    if (!reading.readable)
        return text + QStringLiteral(" · 꺾임 판정각을 읽을 수 없음(\"%1\"): 저장할 때 %2를 씁니다.")
                          .arg(angle_text_, degrees(reading.angle));
    if (reading.limited)
        return text + QStringLiteral(" · 꺾임 판정각은 0.5~60° 범위로 맞춰 저장할 때 %1를 씁니다.")
                          .arg(degrees(reading.angle));
    return text + QStringLiteral(" · 꺾임 판정각 %1").arg(degrees(reading.angle));
}

QString ParcelPreview::measures_text() const
{
    if (!showing())
        return {};
    // Qualified because the member of the same name hides the free function.
    return navrik::measures_text(measures_);
}

QStringList ParcelPreview::attribute_lines() const
{
    QStringList lines;
    if (!showing())
        return lines;
    const QStringList& columns = items_.attribute_columns();
    for (qsizetype c = 0; c < columns.size(); ++c)
        lines << columns[c] + QStringLiteral(": ") + items_.attribute_text(current_, c).value_or(QString());
    return lines;
}

std::optional<QString> ParcelPreview::address() const
{
    if (!showing())
        return std::nullopt;
    // Stands in until a table is set, so parcel_address gets a valid reference either way.
    static const LegalDongTable no_table;
    return parcel_address(legal_dongs_ ? *legal_dongs_ : no_table, items_, current_);
}

}  // namespace navrik
