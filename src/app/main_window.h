#pragma once

#include "app/app.h"
#include "app/start_argument.h"

#include <memory>

namespace navrik {

class Dialogs;

// The window as start-up makes it. A map named on the command line is written into
// "지적도(SHP)" as if typed there, once the window is wired: its load follows 50 ms
// later exactly as for a typed path, and changes nothing else.
std::unique_ptr<App> make_main_window(Dialogs* dialogs, const StartArgument& start);

}  // namespace navrik
