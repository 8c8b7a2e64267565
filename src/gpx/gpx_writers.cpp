/*
 * Builds GPX documents from one parcel or a selection, as outline tracks or as corner waypoints,
 * and passes each finished document to write_gpx_file. Outline tracks are assembled here, from WKB
 * through lines to segments, while corner waypoints come ready-made from the shared waypoint
 * functions. The merged writers use one GEOS context for the whole selection and fetch each parcel
 * through selected_item. Writing is the last step, so an exception during building means no write
 * is attempted.
 */
#include "gpx/gpx_writers.h"

#include "common/app_info.h"
#include "common/error.h"
#include "geometry/geom_to_lines.h"
#include "geometry/line_coordinates.h"
#include "gpx/corner_waypoints.h"
#include "gpx/write_gpx_file.h"

namespace navrik {

namespace {

const QString NO_OUTLINE = QStringLiteral("외곽선(라인)을 만들 수 없는 지오메트리입니다.");
const QString NO_VERTICES = QStringLiteral("추출된 꼭지점이 없습니다.");

std::vector<GeosGeometry> outline_lines(const GeosContext& context, const FeatureItem& item)
{
    const GeosGeometry geometry = GeosGeometry::from_wkb(context, item.geom_wgs84);
    return _geom_to_lines(context, geometry.get());
}

GpxDocument new_document()
{
    GpxDocument document;
    document.creator = APP_TITLE;
    return document;
}

void add_outline_track(const GeosContext& context, const FeatureItem& item,
                       const std::vector<GeosGeometry>& lines, GpxDocument& document)
{
    // This reference holds only until the next track is added, which may reallocate the vector;
    // the segment reference below is bound the same way.
    GpxTrack& track = document.tracks.emplace_back();
    track.name = item.name_raw;
    for (const GeosGeometry& line : lines) {
        GpxSegment& segment = track.segments.emplace_back();
        for (const XY& p : line_coordinates(context, line.get()))
            segment.points.push_back(GpxTrackPoint{p.y, p.x});
    }
}

}  // namespace

FeatureItem selected_item(const FeatureItems& items, qsizetype position)
{
    // With 3 items, positions 0 to 2 pass, while -1 and 3 throw.
    if (position < 0 || std::size_t(position) >= items.size())
        throw Error(QStringLiteral("선택 목록이 지번 목록과 맞지 않습니다. 지적도를 다시 로드하세요."));
    return items[position];
}

void _write_gpx_line_single(const QString& out_path, const FeatureItem& item)
{
    const GeosContext context;
    const auto lines = outline_lines(context, item);
    if (lines.empty())
        throw Error(NO_OUTLINE);
    GpxDocument document = new_document();
    add_outline_track(context, item, lines, document);
    write_gpx_file(out_path, document);
}

void _write_gpx_lines_merged(const QString& out_path, const FeatureItems& items,
                             const Positions& selection)
{
    const GeosContext context;
    GpxDocument document = new_document();
    for (const qsizetype position : selection) {
        const FeatureItem item = selected_item(items, position);
        const auto lines = outline_lines(context, item);
        // Unlike in the single writer, a parcel without lines is no error here; adding it anyway
        // would leave a track with no segments.
        if (!lines.empty())
            add_outline_track(context, item, lines, document);
    }
    write_gpx_file(out_path, document);
}

void _write_gpx_vertices_single(const QString& out_path, const FeatureItem& item,
                                double corner_angle, bool corners_only)
{
    GpxDocument document = new_document();
    // Throws by itself when there is no outline or no waypoint, so no count is checked here.
    document.waypoints = parcel_corner_waypoints(item, corner_angle, corners_only);
    write_gpx_file(out_path, document);
}

void _write_gpx_vertices_merged(const QString& out_path, const FeatureItems& items,
                                const Positions& selection, double corner_angle,
                                bool corners_only)
{
    const GeosContext context;
    GpxDocument document = new_document();
    long long total = 0;
    for (const qsizetype position : selection) {
        const FeatureItem item = selected_item(items, position);
        total += append_corner_waypoints(context, item, corner_angle, corners_only, document.waypoints);
    }
    // Parcels that yield nothing are accepted as long as another yields something: counts of 0, 4
    // and 0 are written, but all zeros, or an empty selection, throw.
    if (total == 0)
        throw Error(NO_VERTICES);
    write_gpx_file(out_path, document);
}

}  // namespace navrik
