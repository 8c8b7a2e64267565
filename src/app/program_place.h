#pragma once

// Where the running program lies and how its environment is read and written: the
// facts of start-up that differ between systems, all decided in program_place.cpp.

#include <QString>
#include <optional>

namespace navrik {

// The folder that holds the running executable, absolute with links resolved;
// empty where the system does not tell.
QString executable_dir();

// The resource directory of a packaged distribution whose executable lies in
// `exe_dir`: <exe_dir>/../share/navrik in the Unix layout, the executable's own
// folder on Windows (where an installed program is one folder).
QString distribution_resource_dir(const QString& exe_dir);

// An environment variable as text; absent (nullopt) is not the same as empty.
std::optional<QString> environment_value(const QString& name);

// Sets an environment variable of this process (paths stay Unicode on every system).
void set_environment_value(const QString& name, const QString& value);

}  // namespace navrik
