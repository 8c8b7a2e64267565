// "다른 형식으로 저장": the selection in Google Earth (KML/KMZ), on paper (a PDF parcel
// sheet) and as a corner table (CSV), from the same parcels and corners as the GPX
// files. The core does the work; this asks for the file and shows the result.

#include "app/app.h"
#include "app/dialogs.h"
#include "app/parcel_list_view.h"
#include "app/preview_window.h"
#include "app/sheet_pdf_job.h"
#include "cadastral/map_plane.h"
#include "common/error.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"
#include "sheet/export_save.h"

#include <QAction>
#include <QDate>
#include <QMenu>

namespace navrik {

// Adds three save actions as a submenu to the context menu of the selected list and carries them
// out. Each command first lets export_refusal stop it with a box, then gathers the items,
// selection and options into a request, asks for a path and ends silently if the user cancels. KML
// and CSV are finished when the command returns. The PDF is only planned in the command and then
// handed to a SheetPdfJob, which reports through callbacks; sheet_pdf_job_ is the shared mark that
// one is under way.
void App::_wire_export()
{
    auto* menu = new QMenu(QStringLiteral("다른 형식으로 저장"), lst_right);
    menu->setObjectName(QStringLiteral("menu_save_as"));
    QAction* kml = menu->addAction(QStringLiteral("Google Earth(KML/KMZ)로 저장…"));
    kml->setObjectName(QStringLiteral("act_save_kml"));
    act_save_sheet_pdf_ = menu->addAction(QStringLiteral("필지 도면 PDF로 저장…"));
    act_save_sheet_pdf_->setObjectName(QStringLiteral("act_save_sheet_pdf"));
    QAction* csv = menu->addAction(QStringLiteral("꼭지점 좌표표(CSV)로 저장…"));
    csv->setObjectName(QStringLiteral("act_save_corner_csv"));
    connect(kml, &QAction::triggered, this, &App::on_save_kml);
    connect(act_save_sheet_pdf_, &QAction::triggered, this, &App::on_save_sheet_pdf);
    connect(csv, &QAction::triggered, this, &App::on_save_corner_csv);
    auto* separator = new QAction(lst_right);
    separator->setSeparator(true);
    lst_right->add_list_action(separator);
    lst_right->add_list_action(menu->menuAction());
}

// Reads the window's state at the moment of the call. The corner angle goes along as the typed
// text and is not parsed here.
ExportRequest App::_export_request() const
{
    ExportRequest request;
    request.items = _items;
    request.selection = _right_idx;
    request.shp_path_text = shp_path_var.get();
    request.corner_angle_text = corner_angle_var.get();
    request.corners_only = corners_only_var.get();
    return request;
}

// Without a PNU column the result is an empty table, not null, because the callers dereference it
// unchecked.
std::shared_ptr<const LegalDongTable> App::_export_legal_dongs()
{
    // Maps without a PNU column have no addresses and never load the table.
    return pnu_column(_items.attribute_columns()) ? _legal_dong_table() : std::make_shared<const LegalDongTable>();
}

void App::on_save_kml()
{
    // Asked before the dialog, so that the user does not choose a file for an export that is then
    // refused.
    if (const std::optional<Outcome> refusal = export_refusal(_items, _right_idx)) {
        _show_outcome(*refusal);
        return;
    }
    const ExportRequest request = _export_request();
    const std::optional<QString> path =
        dialogs_->save_file(this, QStringLiteral("Google Earth(KML/KMZ)로 저장"), export_default_path(request, ".kmz"),
                            {QStringLiteral("Google Earth KMZ (*.kmz)"), QStringLiteral("KML (*.kml)")});
    if (!path)
        return;
    _show_outcome(save_kml(request, *_export_legal_dongs(), *path));
}

void App::on_save_corner_csv()
{
    if (const std::optional<Outcome> refusal = export_refusal(_items, _right_idx)) {
        _show_outcome(*refusal);
        return;
    }
    // Made before the dialog, since the suggested file name is derived from the request.
    const ExportRequest request = _export_request();
    const std::optional<QString> path =
        dialogs_->save_file(this, QStringLiteral("꼭지점 좌표표(CSV)로 저장"), export_default_path(request, ".csv"),
                            {QStringLiteral("CSV (*.csv)")});
    if (!path)
        return;
    Outcome outcome;
    // An exception from the plane or the writer is turned into an ordinary outcome, so success and
    // failure both end in the one _show_outcome call below.
    try {
        const MapPlane plane(*_gdf, _items);
        outcome = save_corner_csv(request, plane, *path);
    } catch (const std::exception& e) {
        outcome = export_failed(ExportFormat::CornerCsv, *path, error_text(e));
    }
    _show_outcome(outcome);
}

// The QPointer becomes null by itself if the job object is destroyed, so the answer does not
// depend on on_finished alone.
bool App::sheet_pdf_running() const
{
    return !sheet_pdf_job_.isNull();
}

void App::on_save_sheet_pdf()
{
    if (const std::optional<Outcome> refusal = export_refusal(_items, _right_idx)) {
        _show_outcome(*refusal);
        return;
    }
    if (sheet_pdf_job_)
        return;  // one sheet at a time; its action is off meanwhile
    const ExportRequest request = _export_request();
    const std::optional<QString> path =
        dialogs_->save_file(this, QStringLiteral("필지 도면 PDF로 저장"), export_default_path(request, ".pdf"),
                            {QStringLiteral("PDF (*.pdf)")});
    if (!path)
        return;
    // Planned before the job exists: a failure here only shows its outcome, with the action still
    // enabled and sheet_pdf_job_ still null.
    SheetPlan plan;
    try {
        const MapPlane plane(*_gdf, _items);
        plan = plan_sheet(request, plane, *_export_legal_dongs(), QDate::currentDate());
    } catch (const std::exception& e) {
        _show_outcome(export_failed(ExportFormat::SheetPdf, *path, error_text(e)));
        return;
    }
    // The preview's index is the same map's: the sheet need not build another.
    std::shared_ptr<const ParcelIndex> index;
    // The index stays null when no preview window was made yet or when it has none, and the job is
    // then given null.
    if (preview_ && preview_->preview().has_index())
        index = preview_->preview().shared_index();
    // The plan and the index are moved into the job, so neither may be used after this line.
    auto* job = new SheetPdfJob(request, std::move(plan), *path, font(), std::move(index), this);
    sheet_pdf_job_ = job;
    act_save_sheet_pdf_->setEnabled(false);
    job->slice_ms = sheet_slice_ms;
    job->georeferenced = sheet_georeferenced;
    job->on_progress = [this](int percent) { _set_status(sheet_progress_status(percent)); };
    job->on_finished = [this](const Outcome& outcome) {
        // Cleared before the outcome is shown, so sheet_pdf_running() is already false while the
        // box is open.
        sheet_pdf_job_ = nullptr;
        act_save_sheet_pdf_->setEnabled(true);
        _show_outcome(outcome);
    };
    // Set before start(), so that it cannot overwrite a status the job reports.
    _set_status(sheet_progress_status(0));
    job->start();
}

}  // namespace navrik
