#pragma once

// The command line. A desktop opens a map with the program by starting it with the
// map's path as its one argument (a double click, "연결 프로그램" / "Open with", a file
// dropped on the program's icon); nothing else is read from the command line.

#include <QString>
#include <QStringList>
#include <optional>

namespace navrik {

struct StartArgument {
    // The path to write into "지적도(SHP)", as if typed there.
    std::optional<QString> map_path;
    // One line for standard error when the arguments were not taken.
    std::optional<QString> ignored;
};

// `arguments` without the program's name (and without Qt's own options, which Qt
// has taken). One argument is taken when it is a .shp or .zip path, or a file: URL
// of one, as some file managers hand it over.
StartArgument read_start_arguments(const QStringList& arguments);

}  // namespace navrik
