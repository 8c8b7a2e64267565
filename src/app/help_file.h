#pragma once

// Finding and reading help.txt. QtCore only, so it can be tested without a window.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace navrik {

struct HelpPlaces {
    QString base_dir;  // the resource directory when packaged, else the program's folder
    QString exe_dir;   // the program's own folder
    QString cwd;       // the current working directory
};

// The places of the running program.
HelpPlaces current_help_places();

// help.txt in base_dir, exe_dir and cwd, in that order (an empty folder is skipped).
QStringList help_candidates(const HelpPlaces& places);
// The same places for another file the program ships beside help.txt.
QStringList resource_candidates(const HelpPlaces& places, const QString& file_name);

// The first candidate that exists as any file-system entry, or nothing.
std::optional<QString> find_help_file(const HelpPlaces& places);

// Strict UTF-8 if the bytes are valid UTF-8, otherwise CP949 with U+FFFD for every
// byte sequence that is not CP949; CR LF and CR become LF.
QString decode_help_text(const QByteArray& bytes);

// The whole file decoded as above; nothing when it cannot be read.
std::optional<QString> read_help_text(const QString& path);

}  // namespace navrik
