#pragma once

// Where GDAL and PROJ find their data files, decided before either library starts.
//
// Packaged distribution: the program runs from one when the marker file
//     <resource directory>/navrik-distribution
// exists. Only an install writes that marker (cmake --install, the .deb, the
// tarball, the Windows folder and installer); the build tree has none, so an ordinary
// folder is never taken for a distribution. The resource directory is
// <folder of the executable>/../share/navrik (on Windows the executable's own folder,
// see program_place.h):
// it holds help.txt and, in the relocatable tarball, the distribution's own copies of
// GDAL's and PROJ's data (gdal/, proj/). Where those folders are absent (the .deb),
// the libraries keep the system's data.

#include "app/program_place.h"

#include <QString>
#include <functional>
#include <optional>

namespace navrik {

// An environment variable: absent (nullopt) is not the same as present but empty.
using EnvLookup = std::function<std::optional<QString>(const QString& name)>;
// Whether any file-system entry (folder, file, ...) has this path.
using ExistsFn = std::function<bool(const QString& path)>;

struct Packaging {
    bool packaged = false;
    QString resource_dir;  // meaningful only when packaged
};

// The values to write; an empty optional leaves that variable as it is.
struct GeodataEnv {
    std::optional<QString> gdal_data;
    std::optional<QString> proj_lib;
};

// The start-up rules as a pure function of the environment, the packaging facts and
// the file system, so they can be checked without touching the real process.
GeodataEnv geodata_env_changes(const EnvLookup& env, const Packaging& packaging,
                               const ExistsFn& exists);

// The existence test of the start-up rules: any entry counts, a plain file too.
bool path_exists(const QString& path);

// Packaging facts of the running program (see the top of this file).
Packaging detect_packaging();
Packaging detect_packaging(const QString& executable_dir, const ExistsFn& exists);

// Applies geodata_env_changes to this process. Call first in main, before the
// QApplication and before any GDAL or PROJ function.
void _set_gdal_proj_env();

}  // namespace navrik
