// Search and the two list boxes: commands work on positions, never on shown texts.

#include "app/app.h"
#include "app/parcel_list_model.h"
#include "app/parcel_list_view.h"
#include "selection/parcel_search.h"
#include "selection/selection_ops.h"

namespace navrik {

// Searches the loaded parcels and moves hits between the found and the selected list. Both lists
// are kept as positions in _items and handed to their models after a change. A view row is an
// index into those positions: with _left_idx holding 4, 9, 15, row 2 means parcel 15.
void App::on_search()
{
    SearchResult result = search_parcels(_items, search_var.get());
    if (!result.loaded) {
        // Nothing loaded: the found list empties, its positions stay as they were.
        _refresh_left({});
    } else {
        _left_idx = std::move(result.positions);
        _refresh_left(_left_idx);
    }
    _set_status(result.status);
}

void App::_refresh_left(const Positions& indices)
{
    left_model_->set_rows(indices);
}

void App::_refresh_right()
{
    right_model_->set_rows(_right_idx);
}

void App::on_add_to_right()
{
    _add_to_right(_left_idx, lst_left->selected_rows());
}

void App::_add_to_right(const Positions& found, const std::vector<qsizetype>& rows)
{
    if (rows.empty())
        return;
    const qsizetype added = add_to_selection(found, rows, _right_idx);
    _refresh_right();
    // If nothing was added, the earlier status text stays.
    if (added > 0)
        _set_status(QStringLiteral("선택된 지번에 %1건 추가").arg(added));
}

void App::on_remove_from_right()
{
    _remove_from_right(lst_right->selected_rows());
}

void App::_remove_from_right(std::vector<qsizetype> rows)
{
    if (rows.empty())
        return;
    // The rows refer to _right_idx as currently shown, so the view is refilled right after, before
    // rows are read from it again.
    remove_from_selection(_right_idx, std::move(rows));
    _refresh_right();
    _set_status(QStringLiteral("선택된 지번에서 제거"));
}

void App::on_clear_right()
{
    _right_idx.clear();
    _refresh_right();
    _set_status(QStringLiteral("선택된 지번 비움"));
}

}  // namespace navrik
