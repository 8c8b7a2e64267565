/*
 * Runs an export from the window's request to the message box that reports it. The KML and CSV
 * saves are whole: they gather the parcels, build the document or table, write it, and turn an
 * exception into a failure outcome. The sheet is split instead: plan_sheet computes the pages and
 * their georeferencing and lets exceptions through, and sheet_saved words the result after the PDF
 * is written. export_refusal has to pass first, because the default path reads the first selected
 * parcel.
 */
#include "sheet/export_save.h"

#include "common/error.h"
#include "common/whitespace.h"
#include "gpx/corner_table.h"
#include "gpx/gpx_writers.h"
#include "gpx/output_path.h"
#include "gpx/save_gpx.h"
#include "gpx/write_kml_file.h"
#include "preview/parcel_address.h"
#include "sheet/export_corner_table.h"
#include "sheet/export_kml.h"

namespace navrik {

namespace {

QString format_name(ExportFormat format)
{
    // There is no default label, so a compiler that checks enum switches can point here when a
    // format is added.
    switch (format) {
    case ExportFormat::Kmz: return QStringLiteral("KMZ");
    case ExportFormat::Kml: return QStringLiteral("KML");
    case ExportFormat::SheetPdf: return QStringLiteral("PDF");
    case ExportFormat::CornerCsv: return QStringLiteral("CSV");
    }
    return {};
}

QString file_name_of(const QString& path)
{
    const QString folder = output_folder(path);
    // Cuts by the length of the folder text, which therefore has to be a prefix of `path`.
    // Separators left at the front are then dropped: with the folder "D:/map", "D:/map/a.shp"
    // leaves "/a.shp" and then "a.shp".
    QString name = path.mid(folder.size());
    while (!name.isEmpty() && (name.front() == u'/' || name.front() == u'\\'))
        name.remove(0, 1);
    return name;
}

std::size_t corner_count(const std::vector<ExportParcel>& parcels)
{
    std::size_t n = 0;
    for (const ExportParcel& p : parcels)
        n += p.corners.size();
    return n;
}

}  // namespace

std::optional<Outcome> export_refusal(const FeatureItems& items, const Positions& selection)
{
    const auto refusal = [](const QString& text) {
        return Outcome{Box{BoxKind::Warning, QStringLiteral("저장 불가"), text}, std::nullopt};
    };
    if (items.empty())
        return refusal(QStringLiteral("지적도를 먼저 로드하세요."));
    if (selection.empty())
        return refusal(QStringLiteral("오른쪽(선택된 지번)에 1개 이상 추가하세요."));
    return std::nullopt;
}

QString export_default_path(const ExportRequest& request, const QString& suffix)
{
    const QString folder = output_folder(trim_ws(request.shp_path_text));
    // Needs a selection that is not empty, since front() is read without a check.
    QString base = safe_filename(selected_item(request.items, request.selection.front()).name_raw);
    if (request.selection.size() > 1)
        base += QStringLiteral("외");
    return join_output_path(folder, base + suffix);
}

QString export_map_name(const QString& shp_path_text)
{
    return file_name_of(trim_ws(shp_path_text));
}

ExportFormat kml_format_of(const QString& out_path)
{
    return out_path.endsWith(QStringLiteral(".kml"), Qt::CaseInsensitive) ? ExportFormat::Kml : ExportFormat::Kmz;
}

std::vector<ExportParcel> gather_request(const ExportRequest& request, const MapPlane* plane)
{
    return gather_export_parcels(request.items, request.selection, read_corner_angle(request.corner_angle_text),
                                 request.corners_only, plane);
}

Outcome save_kml(const ExportRequest& request, const LegalDongTable& legal_dongs, const QString& out_path)
{
    // Worked out before the try block because the failure box names the format too.
    const ExportFormat format = kml_format_of(out_path);
    try {
        // No map plane is passed, so the `plane` entries of these parcels are all empty and only
        // longitude and latitude can be used.
        const std::vector<ExportParcel> parcels = gather_request(request, nullptr);
        const KmlDocument document =
            kml_document(parcels, request.items, export_map_name(request.shp_path_text), legal_dongs);
        if (format == ExportFormat::Kml)
            write_kml_file(out_path, document);
        else
            write_kmz_file(out_path, document);
        return export_saved(format, out_path,
                            QStringLiteral("필지 %1개, 꼭지점 %2개").arg(parcels.size()).arg(corner_count(parcels)));
    } catch (const std::exception& e) {
        return export_failed(format, out_path, error_text(e));
    }
}

Outcome save_corner_csv(const ExportRequest& request, const MapPlane& plane, const QString& out_path)
{
    try {
        const std::vector<ExportParcel> parcels = gather_request(request, &plane);
        const CornerTable table = corner_table(parcels, plane.system());
        write_corner_table_csv(out_path, table);
        return export_saved(ExportFormat::CornerCsv, out_path, QStringLiteral("꼭지점 %1개").arg(table.rows.size()));
    } catch (const std::exception& e) {
        return export_failed(ExportFormat::CornerCsv, out_path, error_text(e));
    }
}

SheetPlan plan_sheet(const ExportRequest& request, const MapPlane& plane, const LegalDongTable& legal_dongs,
                     const QDate& date)
{
    SheetPlan plan;
    // The order matters: the pages refer to parcels by their index in plan.parcels, and the
    // georeferencing reads both. Changing the list after compose_sheet would tie pages to the
    // wrong parcels.
    plan.parcels = gather_request(request, &plane);
    SheetInputs inputs;
    inputs.map_name = export_map_name(request.shp_path_text);
    inputs.system = plane.system();
    inputs.date = date;
    // One entry per gathered parcel, even when there is no address, because compose_sheet matches
    // addresses to parcels by index. The lookup itself goes by `position`, the index into the
    // items.
    for (const ExportParcel& parcel : plan.parcels)
        inputs.addresses.push_back(parcel_address(legal_dongs, request.items, parcel.position));
    plan.pages = compose_sheet(plan.parcels, inputs);
    plan.geo = georeference_sheet(plan.pages, plan.parcels, plane);
    return plan;
}

Outcome export_saved(ExportFormat format, const QString& out_path, const QString& detail)
{
    const QString name = format_name(format);
    // The texts go into one arg() call, which replaces all the markers in a single pass. With
    // chained calls, a path containing "%1" would itself be taken for a marker.
    return Outcome{Box{BoxKind::Information, QStringLiteral("저장 완료"),
                       QStringLiteral("%1 저장 완료: %2\n\n- %3").arg(name, detail, out_path)},
                   QStringLiteral("%1 저장 완료: %2").arg(name, file_name_of(out_path))};
}

Outcome export_failed(ExportFormat format, const QString& out_path, const QString& message)
{
    const QString name = format_name(format);
    return Outcome{Box{BoxKind::Error, QStringLiteral("저장 실패"),
                       QStringLiteral("%1 파일을 저장하지 못했습니다.\n\n- %2\n\n%3").arg(name, out_path, message)},
                   QStringLiteral("%1 저장 실패").arg(name)};
}

Outcome sheet_saved(const SheetPlan& plan, const QString& out_path)
{
    Outcome outcome = export_saved(ExportFormat::SheetPdf, out_path,
                                   QStringLiteral("필지 %1개, %2쪽").arg(plan.parcels.size()).arg(plan.pages.size()));
    // The save still counts as done when pages lack a map position; the note is added to the box
    // only, and the status text stays as it was.
    if (!plan.geo.without.empty() && outcome.box) {
        QStringList numbers;
        for (const std::size_t page : plan.geo.without)
            numbers << QString::number(page + 1);
        outcome.box->text += QStringLiteral("\n\n지도 위치 정보(지오PDF)가 없는 쪽: %1\n%2")
                                 .arg(numbers.join(QStringLiteral(", ")), plan.geo.why);
    }
    return outcome;
}

QString sheet_progress_status(int percent)
{
    // The last percent sign has no digit after it, so arg() leaves it as text: 40 gives "40%".
    return QStringLiteral("PDF 저장 중... %1%").arg(percent);
}

}  // namespace navrik
