#include "app/app.h"
#include "app/application.h"
#include "app/dialogs.h"
#include "app/gdal_proj_env.h"
#include "app/interrupt.h"
#include "app/run_app.h"
#include "cadastral/gdal_owners.h"

int main(int argc, char** argv)
{
    // The geodata libraries read their data paths once, when they start: the
    // variables must hold their final values before anything can touch them.
    navrik::_set_gdal_proj_env();
    navrik::ensure_gdal_drivers();

    navrik::Application app(argc, argv);
    navrik::quit_on_interrupt(app);
    navrik::QtDialogs dialogs;
    return navrik::run_app([&dialogs] { return std::make_unique<navrik::App>(&dialogs); }, dialogs);
}
