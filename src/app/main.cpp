#include "app/application.h"
#include "app/diagnostic.h"
#include "app/dialogs.h"
#include "app/gdal_proj_env.h"
#include "app/interrupt.h"
#include "app/main_window.h"
#include "app/run_app.h"
#include "app/start_argument.h"
#include "cadastral/gdal_owners.h"

int main(int argc, char** argv)
{
    // The geodata libraries read their data paths once, when they start: the
    // variables must hold their final values before anything can touch them.
    navrik::_set_gdal_proj_env();
    navrik::ensure_gdal_drivers();

    navrik::Application app(argc, argv);
    navrik::quit_on_interrupt(app);
    // Unicode on every system (Windows' own command line, not the code page's argv).
    const navrik::StartArgument start = navrik::read_start_arguments(navrik::Application::arguments().mid(1));
    if (start.ignored)
        navrik::print_diagnostic(*start.ignored);
    navrik::QtDialogs dialogs;
    return navrik::run_app([&dialogs, &start] { return navrik::make_main_window(&dialogs, start); }, dialogs);
}
