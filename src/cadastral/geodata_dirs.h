#pragma once

// Where GDAL and PROJ find their data files, handed to the libraries themselves.

#include <QString>

#include <optional>

namespace navrik {

// Points GDAL (GDAL_DATA) and PROJ (its search path, for proj.db) at these folders;
// nullopt leaves that library as it is. The start-up also writes the folders into
// the environment, but on Windows both libraries read the narrow environment, which
// holds only what the ANSI code page can write: a folder named in Hangul on an
// English Windows (or named with an emoji anywhere) reached them as question marks.
// Here the paths go over as UTF-8, which both take. Call before any GDAL or PROJ use.
void use_geodata_dirs(const std::optional<QString>& gdal_data, const std::optional<QString>& proj_lib);

}  // namespace navrik
