/*
 * Builds the window first, since setting the map path reaches only the observers already
 * registered.
 */
#include "app/main_window.h"

namespace navrik {

std::unique_ptr<App> make_main_window(Dialogs* dialogs, const StartArgument& start)
{
    auto window = std::make_unique<App>(dialogs);
    if (start.map_path)
        window->shp_path_var.set(*start.map_path);
    return window;
}

}  // namespace navrik
