/*
 * Saves the current selection as GPX with the window's options as they stand at that moment, and
 * shows the outcome.
 */
#include "app/app.h"
#include "gpx/save_gpx.h"

namespace navrik {

void App::on_save_gpx()
{
    SaveOptions options;
    options.shp_path_text = shp_path_var.get();
    options.corner_angle_text = corner_angle_var.get();
    options.corners_only = corners_only_var.get();
    options.merge_one = merge_one_var.get();
    _show_outcome(save_gpx(_items, _right_idx, options));
}

}  // namespace navrik
