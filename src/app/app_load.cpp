// Loading a cadastral map into the window, and rebuilding it for another name column.

#include "app/app.h"
#include "app/dialogs.h"
#include "app/resource_table.h"
#include "app/var_binding.h"
#include "app/vector_state.h"
#include "cadastral/datum_shift.h"
#include "cadastral/korea_extent.h"
#include "cadastral/memory_release.h"
#include "cadastral/pnu_districts.h"
#include "places/district_extents.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"
#include "sheet/export_save.h"
#include "common/whitespace.h"
#include "common/error.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace navrik {

ProgressFn App::_status_progress(int from_percent, int to_percent)
{
    // A load that ends within about a second shows no percentages at all. Only the
    // status label is repainted: no input is processed, so nothing else can run.
    return [this, from_percent, to_percent](int percent) {
        if (load_clock_.elapsed() < progress_after_ms)
            return;
        const int shown = from_percent + (to_percent - from_percent) * std::clamp(percent, 0, 100) / 100;
        // Only forward, and each number once, across the read and the build.
        if (shown <= shown_percent_)
            return;
        shown_percent_ = shown;
        _set_status(QStringLiteral("지적도 로드 중... %1%").arg(shown));
        lbl_status->repaint();
        clear_upper_vector_state();
    };
}

void App::_set_name_entries(const QStringList& columns)
{
    // Setting entries raises no pick event: only `activated` is wired.
    cmb_name->clear();
    cmb_name->addItems(columns);
    show_combo_text(cmb_name, name_field_var.get());
}

std::optional<QString> App::_choose_archive_entry(const QString& archive_path, const QStringList& entries)
{
    if (_archive_pick && _archive_pick->archive_path == archive_path && entries.contains(_archive_pick->entry))
        return _archive_pick->entry;
    const std::optional<int> row = dialogs_->choose_item(this, QStringLiteral("SHP 선택"), entries);
    if (!row || *row < 0 || *row >= entries.size())
        return std::nullopt;
    _archive_pick = ArchivePick{archive_path, entries[*row]};
    return entries[*row];
}

void App::load_cadastral()
{
    const QString encoding_key = _get_key_from_combobox(cmb_enc, ENC_PRESETS());
    const QString epsg_key = _get_key_from_combobox(cmb_epsg, EPSG_PRESETS());
    const QString path_text = shp_path_var.get();
    const LoadPrecheck check =
        precheck_shapefile_set(path_text, epsg_key, [this](const QString& archive, const QStringList& entries) {
            return _choose_archive_entry(archive, entries);
        });
    if (check.next == LoadPrecheck::Next::Nothing)
        return;
    if (check.next == LoadPrecheck::Next::Stop) {
        _show_outcome(check.stop);
        return;
    }

    _preview_before_load();
    _lot_index_drop();
    _set_status(QStringLiteral("지적도 로드 중..."));
    lbl_status->repaint();
    clear_upper_vector_state();
    load_clock_.start();
    shown_percent_ = -1;

    std::optional<CadastralLayer> layer;
    try {
        layer.emplace(_read_gdf_with_encoding(check.shp_path, encoding_key, _status_progress(0, 50)));
        if (const std::optional<QString> assumed = _restore_crs(*layer, epsg_key))
            _set_status(*assumed);
    } catch (const std::exception& e) {
        _show_box({BoxKind::Error, QStringLiteral("지적도 로드 실패"), error_text(e)});
        _set_status(QStringLiteral("지적도 로드 실패"));
        return;
    }
    _gdf = std::move(layer);

    const QStringList columns = _gdf->attribute_columns();
    if (columns.isEmpty()) {
        _show_box({BoxKind::Warning, QStringLiteral("속성 없음"),
                   QStringLiteral("속성 컬럼이 없습니다(DBF 필드 없음).")});
        _set_status(QStringLiteral("속성 컬럼 없음"));
        return;
    }
    _set_name_entries(columns);
    name_field_var.set(choose_name_column(columns, name_field_var.get()));

    try {
        _items = _build_items_from_gdf(*_gdf, name_field_var.get(), _status_progress(50, 100));
        // The file the user opened (an archive, not the set inside it), as the sheet names it.
        map_file_name_ = export_map_name(path_text);
        _preview_items_replaced(ItemsChange::NewMap);
        _lot_index_drop();
    } catch (const std::exception& e) {
        _show_box({BoxKind::Error, QStringLiteral("데이터 생성 실패"), error_text(e)});
        _set_status(QStringLiteral("데이터 생성 실패"));
        return;
    }

    _right_idx.clear();
    _refresh_right();
    on_search();
    _set_status(QStringLiteral("로드 완료: %1건 | CRS: %2").arg(_items.size()).arg(_gdf->crs_text()));
    // The previous map is gone now; what it held goes back to the system, so that
    // loading map after map does not make the window ever larger.
    release_free_memory();
    _warn_if_datum_unknown();
    _warn_about_place();
}

// These checks only warn: the user may know better, so parcels, lists and status
// stay as the load left them.

bool App::_warn_if_outside_korea()
{
    if (_items.empty() || !_gdf)
        return false;
    const std::optional<QString> text = korea_extent_warning(*_gdf);
    if (text)
        _show_box({BoxKind::Warning, QStringLiteral("좌표계 확인"), *text});
    return text.has_value();
}

void App::_warn_if_datum_unknown()
{
    if (!place_checks || !_gdf)
        return;
    if (const std::optional<QString> text = datum_shift_warning(*_gdf))
        _show_box({BoxKind::Warning, QStringLiteral("좌표계 확인"), *text});
}

void App::_warn_if_pnus_disagree()
{
    if (!place_checks || _items.empty() || !_gdf || !pnu_column(_gdf->attribute_columns()))
        return;
    if (const std::optional<PnuMismatch> mismatch = find_pnu_mismatch(*_gdf, *_district_extents()))
        _show_box({BoxKind::Warning, QStringLiteral("좌표계 확인"),
                   pnu_mismatch_warning(*mismatch, *_legal_dong_table(), *_district_extents())});
}

void App::_warn_about_place()
{
    // One box about where the map lies: a map outside Korea is told so, and its PNUs
    // could only repeat it.
    if (!_warn_if_outside_korea())
        _warn_if_pnus_disagree();
}

std::shared_ptr<const DistrictExtents> App::_district_extents()
{
    if (!district_extents_)
        district_extents_ = load_resource_table<DistrictExtents>(help_places(), QStringLiteral("sigungu-extents.tsv"));
    return district_extents_;
}

void App::on_name_field_changed()
{
    if (!_gdf || trim_ws(name_field_var.get()).isEmpty())
        return;
    // A failed build is left to the event loop's dispatch (standard error only):
    // the parcels, the selection, both lists and the status line stay as they were.
    _items = _build_items_from_gdf(*_gdf, name_field_var.get());
    _preview_items_replaced(ItemsChange::NameColumn);
    _lot_index_drop();
    _right_idx.clear();
    _refresh_right();
    on_search();
    _warn_about_place();
}

}  // namespace navrik
