#pragma once

// The saves of "다른 형식으로 저장" without their window: the refusals, the file name
// offered, the whole KML/KMZ and CSV saves, the parcel sheet's preparation, and the
// boxes and status texts that report them. The window asks for the file and shows
// what these return.

#include "cadastral/feature_item.h"
#include "cadastral/map_plane.h"
#include "common/notice.h"
#include "places/legal_dong_table.h"
#include "sheet/export_parcels.h"
#include "sheet/geo_pdf.h"
#include "sheet/sheet_layout.h"

#include <QDate>
#include <QString>
#include <optional>

namespace navrik {

enum class ExportFormat { Kmz, Kml, SheetPdf, CornerCsv };

// What the saves read of the window, as the GPX save reads it.
struct ExportRequest {
    FeatureItems items;
    Positions selection;
    QString shp_path_text;      // its folder is offered, its file name names the map
    QString corner_angle_text;  // read with read_corner_angle
    bool corners_only = true;
};

// The GPX save's refusals without a map or a selection, in its words; nothing when
// the save can go on.
std::optional<Outcome> export_refusal(const FeatureItems& items, const Positions& selection);

// The file offered: in the map's folder, named like the merged GPX pair, "{first
// lot}외" ("{lot}" for one parcel), with `suffix` (".kmz").
QString export_default_path(const ExportRequest& request, const QString& suffix);

// The map file's name as the path entry has it.
QString export_map_name(const QString& shp_path_text);

// KMZ unless the path ends in ".kml".
ExportFormat kml_format_of(const QString& out_path);

// The selection as the three formats take it, with the options of the request.
std::vector<ExportParcel> gather_request(const ExportRequest& request, const MapPlane* plane);

// Whole saves: gather, build, write atomically; every failure becomes the failure box.
Outcome save_kml(const ExportRequest& request, const LegalDongTable& legal_dongs, const QString& out_path);
Outcome save_corner_csv(const ExportRequest& request, const MapPlane& plane, const QString& out_path);

// The parcel sheet up to its painting: the parcels, the pages and where each page's
// map lies on the ground. Throws navrik::Error.
struct SheetPlan {
    std::vector<ExportParcel> parcels;
    std::vector<SheetPage> pages;
    SheetGeoreference geo;
};
SheetPlan plan_sheet(const ExportRequest& request, const MapPlane& plane, const LegalDongTable& legal_dongs,
                     const QDate& date);

// The reports: "저장 완료" with the path, or "저장 실패" naming the file and the message.
Outcome export_saved(ExportFormat format, const QString& out_path, const QString& detail);
Outcome export_failed(ExportFormat format, const QString& out_path, const QString& message);
// The sheet's "저장 완료": its parcels and pages, and the pages with a map that carry
// no georeferencing, with why.
Outcome sheet_saved(const SheetPlan& plan, const QString& out_path);
// "PDF 저장 중... {percent}%"
QString sheet_progress_status(int percent);

}  // namespace navrik
