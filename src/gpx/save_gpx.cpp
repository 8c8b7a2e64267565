/*
 * Carries out a GPX save and reports it as an Outcome, a box plus an optional status. save_gpx
 * refuses empty input, derives the folder and bend angle from the option texts, then writes either
 * one merged pair of files or one outline and one vertex file per selected parcel. Per-parcel
 * write failures are collected so the remaining files are still tried; an exception in the merged
 * save ends it and becomes an error box in save_gpx.
 */
#include "gpx/save_gpx.h"

#include "common/whitespace.h"
#include "common/error.h"
#include "gpx/gpx_writers.h"
#include "gpx/output_path.h"

#include <QSet>
#include <QStringList>

namespace navrik {

namespace {

const QString SAVE_FAILED_STATUS = QStringLiteral("GPX 저장 실패");
// Limits only the entries listed in the box: with 15 failures it lists 12, while the partial-save
// text still counts 15.
constexpr qsizetype LISTED_FAILURES = 12;

Outcome refusal(const QString& text)
{
    return Outcome{Box{BoxKind::Warning, QStringLiteral("저장 불가"), text}, std::nullopt};
}

Outcome save_merged(const FeatureItems& items, const Positions& selection, const QString& folder,
                    double corner_angle, bool corners_only)
{
    // The first selected parcel names both files, so the selection must not be empty; save_gpx has
    // checked that. Base "12-3" gives "12-3외L.gpx" and "12-3외P.gpx".
    const QString base = safe_filename(selected_item(items, selection.front()).name_raw);
    const QString outline_file = base + QStringLiteral("외L.gpx");
    const QString vertex_file = base + QStringLiteral("외P.gpx");
    const QString outline_path = join_output_path(folder, outline_file);
    const QString vertex_path = join_output_path(folder, vertex_file);

    _write_gpx_lines_merged(outline_path, items, selection);
    _write_gpx_vertices_merged(vertex_path, items, selection, corner_angle, corners_only);

    return Outcome{Box{BoxKind::Information, QStringLiteral("저장 완료"),
                       QStringLiteral("GPX 저장 완료: 2개\n\n- %1\n- %2").arg(outline_path, vertex_path)},
                   QStringLiteral("GPX 저장 완료: %1 / %2").arg(outline_file, vertex_file)};
}

// Two parcels whose lot numbers give the same base would otherwise write over each
// other's files while both were counted as saved; later ones get "_2", "_3", ...
QString unused_base(const QString& base, QSet<QString>& used)
{
    QString candidate = base;
    // Generated names are reserved as well, so the bases "7", "7", "7_2" in that order give "7",
    // "7_2" and "7_2_2".
    for (int n = 2; used.contains(candidate); ++n)
        candidate = base + u'_' + QString::number(n);
    used.insert(candidate);
    return candidate;
}

Outcome save_per_parcel(const FeatureItems& items, const Positions& selection, const QString& folder,
                        double corner_angle, bool corners_only)
{
    int outline_count = 0;
    int vertex_count = 0;
    QStringList failures;
    QSet<QString> used_bases;

    for (const qsizetype position : selection) {
        const FeatureItem item = selected_item(items, position);
        // The base is claimed before anything is written and stays taken even if both writes fail.
        // This stands outside the try blocks, so an exception here ends the whole save through
        // save_gpx's catch.
        const QString base = unused_base(safe_filename(item.name_raw), used_bases);
        const QString outline_path = join_output_path(folder, base + QStringLiteral("L.gpx"));
        const QString vertex_path = join_output_path(folder, base + QStringLiteral("P.gpx"));

        // The two files have separate try blocks: a failed outline does not stop the vertex file
        // of the same parcel, and the L or P in the entry tells which one failed.
        try {
            _write_gpx_line_single(outline_path, item);
            ++outline_count;
        } catch (const std::exception& e) {
            failures.append(item.name_raw + QStringLiteral("L: ") + error_text(e));
        }
        try {
            _write_gpx_vertices_single(vertex_path, item, corner_angle, corners_only);
            ++vertex_count;
        } catch (const std::exception& e) {
            failures.append(item.name_raw + QStringLiteral("P: ") + error_text(e));
        }
    }

    const QString outlines = QString::number(outline_count);
    const QString vertices = QString::number(vertex_count);
    const QString entries = failures.mid(0, LISTED_FAILURES).join(QStringLiteral("\n- "));
    const QString failure_count = QString::number(failures.size());

    // The counts are files, not parcels: three parcels with one failed vertex file give L 3, P 2
    // and one failure, which is the partial case below. The multi-argument arg() fills all markers
    // in one pass, so a "%1" inside a folder name or error text is left alone.
    if (outline_count + vertex_count > 0 && failures.isEmpty()) {
        return Outcome{
            Box{BoxKind::Information, QStringLiteral("저장 완료"),
                QStringLiteral("GPX 저장 완료\n\n- 외곽선(L): %1개\n- 꼭지점(P): %2개\n\n저장 위치:\n%3")
                    .arg(outlines, vertices, folder)},
            QStringLiteral("GPX 저장 완료: L %1 / P %2").arg(outlines, vertices)};
    }
    if (outline_count + vertex_count > 0) {
        return Outcome{
            Box{BoxKind::Warning, QStringLiteral("일부 저장"),
                QStringLiteral("저장 성공\n- 외곽선(L): %1개\n- 꼭지점(P): %2개\n\n저장 실패: %3개\n\n- %4")
                    .arg(outlines, vertices, failure_count, entries)},
            QStringLiteral("일부 저장: L %1 / P %2 (실패 %3)").arg(outlines, vertices, failure_count)};
    }
    // Reached when no file was written. As the selection is not empty, there is at least one
    // failure to list.
    return Outcome{Box{BoxKind::Error, QStringLiteral("저장 실패"),
                       QStringLiteral("저장에 실패했습니다.\n\n- ") + entries},
                   SAVE_FAILED_STATUS};
}

}  // namespace

Outcome save_gpx(const FeatureItems& items, const Positions& selection, const SaveOptions& options)
{
    if (items.empty())
        return refusal(QStringLiteral("지적도를 먼저 로드하세요."));
    if (selection.empty())
        return refusal(QStringLiteral("오른쪽(선택된 지번)에 1개 이상 추가하세요."));

    // The entry as it reads now, not necessarily the file the parcels came from.
    const QString folder = output_folder(trim_ws(options.shp_path_text));
    const double corner_angle = read_corner_angle(options.corner_angle_text);

    // Catches what the merged save throws, and what the per-parcel save throws outside its own try
    // blocks.
    try {
        if (options.merge_one)
            return save_merged(items, selection, folder, corner_angle, options.corners_only);
        return save_per_parcel(items, selection, folder, corner_angle, options.corners_only);
    } catch (const std::exception& e) {
        return Outcome{Box{BoxKind::Error, QStringLiteral("저장 실패"), error_text(e)}, SAVE_FAILED_STATUS};
    }
}

}  // namespace navrik
