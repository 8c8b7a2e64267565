// The map window: opened from the lists' context menus ("미리보기" on a parcel,
// "지도에서 선택" also on the whole map) and by a double click in the selected list,
// it then follows the current row of the list with the focus. Its picks go through
// the same add and remove as the buttons, so the lists and the map never disagree.

#include "app/app.h"
#include "app/legal_dong_file.h"
#include "app/parcel_list_model.h"
#include "app/parcel_list_view.h"
#include "app/preview_map_view.h"
#include "app/preview_window.h"
#include "cadastral/map_plane.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"
#include "preview/parcel_address.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <numeric>

namespace navrik {

namespace {

const QString CHOOSE = QStringLiteral(" 목록에서 필지를 고르세요.");
const QString WHOLE_MAP = QStringLiteral("지도에서 필지를 누르면 그 필지를 보여 줍니다.");

QString items_note(App::ItemsChange change)
{
    return (change == App::ItemsChange::NewMap ? QStringLiteral("새 지적도를 읽었습니다.")
                                               : QStringLiteral("Name 컬럼이 바뀌었습니다.")) +
           CHOOSE;
}

}  // namespace

void App::_wire_preview()
{
    for (ParcelListView* list : {lst_left, lst_right}) {
        connect(list, &ParcelListView::preview_requested, this, [this, list](int row) { on_open_preview(list, row); });
        connect(list, &ParcelListView::map_requested, this, [this, list](int row) { on_open_map(list, row); });
        list->set_map_available([this] { return !_items.empty(); });
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list](const QModelIndex& current) { _preview_follow(list, current.row()); });
    }
    // The found list's double click stays "추가 ▶▶"; the selected list's opens the preview.
    connect(lst_right, &ParcelListView::row_double_clicked, this, [this](int row) { on_open_preview(lst_right, row); });
    connect(left_model_, &QAbstractItemModel::modelReset, this, [this] { _preview_list_refilled(lst_left); });
    connect(right_model_, &QAbstractItemModel::modelReset, this, [this] { _preview_list_refilled(lst_right); });
    corner_angle_var.observe([this](const QString&) { _preview_options_changed(); });
    corners_only_var.observe([this](bool) { _preview_options_changed(); });
    const auto address = [this](qsizetype position) { return _parcel_address(position); };
    left_model_->set_tool_tip(address);
    right_model_->set_tool_tip(address);
}

qsizetype App::_position_of_row(const ParcelListView* list, int row) const
{
    const Positions& rows = (list == lst_left ? left_model_ : right_model_)->rows();
    return row >= 0 && std::size_t(row) < rows.size() ? rows[std::size_t(row)] : -1;
}

PreviewWindow* App::_preview_window()
{
    if (!preview_) {
        preview_ = new PreviewWindow(this);
        preview_->set_legal_dongs(_legal_dong_table());
        preview_->set_items(_items, CHOOSE.trimmed(), map_file_name_);
        preview_->set_plane(_map_plane());
        preview_->set_selection(_right_idx);
        preview_->set_found(left_model_->rows());
        preview_->set_corner_options(corner_angle_var.get(), corners_only_var.get());
        connect(preview_->map(), &PreviewMapView::toggle_requested, this, &App::_map_toggle);
        // A parcel picked on the map comes from no list: emptying a list leaves it shown.
        connect(preview_->map(), &PreviewMapView::current_requested, this, [this] { preview_source_ = nullptr; });
        connect(preview_->map(), &PreviewMapView::add_requested, this, &App::_map_add);
    }
    return preview_;
}

void App::on_open_preview(ParcelListView* list, int row)
{
    PreviewWindow* window = _preview_window();
    preview_source_ = list;
    window->show_parcel(_position_of_row(list, row));
    window->show();
    window->raise();
    window->activateWindow();
}

void App::on_open_map(ParcelListView* list, int row)
{
    if (_items.empty())
        return;
    PreviewWindow* window = _preview_window();
    preview_source_ = list;
    const qsizetype position = _position_of_row(list, row);
    if (position >= 0)
        window->show_parcel(position);
    else
        window->show_whole_map(WHOLE_MAP);
    window->show();
    window->raise();
    window->activateWindow();
    window->map()->setFocus(Qt::OtherFocusReason);
}

void App::_map_toggle(qsizetype position)
{
    // The window shows what the map picked now, not a list's row: taking the last
    // parcel out of the list it was opened from leaves the map as it is.
    preview_source_ = nullptr;
    // A parcel in the selection comes out of its row, one that is not goes in: the
    // buttons' own paths, so the texts and the list's refill are theirs.
    const auto at = std::find(_right_idx.begin(), _right_idx.end(), position);
    if (at == _right_idx.end())
        _add_to_right(Positions{position}, {0});
    else
        _remove_from_right({qsizetype(at - _right_idx.begin())});
}

void App::_map_add(const Positions& positions)
{
    preview_source_ = nullptr;
    std::vector<qsizetype> rows(positions.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    _add_to_right(positions, rows);
}

std::shared_ptr<const MapPlane> App::_map_plane()
{
    // The cursor line's X and Y only: a map without a system of its own (or one whose
    // way back from WGS84 cannot be made) shows latitude and longitude alone.
    if (!_gdf || _items.empty())
        return nullptr;
    try {
        return std::make_shared<const MapPlane>(*_gdf, _items);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void App::_preview_follow(ParcelListView* list, int row)
{
    // Only the list the user is in: a list refilled behind the user's back moves nothing.
    if (!preview_ || !preview_->isVisible() || focusWidget() != list || row < 0)
        return;
    preview_source_ = list;
    preview_->show_parcel(_position_of_row(list, row));
}

void App::_preview_list_refilled(ParcelListView* list)
{
    if (!preview_)
        return;
    if (list == lst_right)
        preview_->set_selection(_right_idx);
    else
        preview_->set_found(left_model_->rows());
    if (list == preview_source_ && list->model()->rowCount() == 0 && preview_->preview().showing())
        preview_->show_nothing(QStringLiteral("목록이 비었습니다.") + CHOOSE);
}

void App::_preview_before_load()
{
    // The index of the map shown so far would only add to the load's peak memory.
    if (preview_)
        preview_->release_index();
}

void App::_preview_items_replaced(ItemsChange change)
{
    // The window keeps nothing of the earlier map: no parcel, no selection, no found
    // parcels, no system; it shows the new one when asked.
    if (!preview_)
        return;
    preview_->set_items(_items, items_note(change), map_file_name_);
    preview_->set_plane(_map_plane());
}

void App::_preview_options_changed()
{
    if (preview_)
        preview_->set_corner_options(corner_angle_var.get(), corners_only_var.get());
}

std::shared_ptr<const LegalDongTable> App::_legal_dong_table()
{
    if (!legal_dongs_)
        legal_dongs_ = load_legal_dong_table(help_places());
    return legal_dongs_;
}

std::optional<QString> App::_parcel_address(qsizetype position)
{
    // Maps without a PNU column never load the table.
    if (!pnu_column(_items.attribute_columns()))
        return std::nullopt;
    return parcel_address(*_legal_dong_table(), _items, position);
}

}  // namespace navrik
