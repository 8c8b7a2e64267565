#pragma once

#include <QString>

namespace navrik {

// The folder part of a path text, as dirname-style splitting gives it: the text before
// the last "/", without trailing slashes unless only the root remains; empty when there
// is no "/" at all. On Windows "\\" separates too and a drive ("C:") is kept as a root.
QString output_folder(const QString& path);

// `name` inside `folder`; just `name` when the folder is empty (relative to the
// working directory).
QString join_output_path(const QString& folder, const QString& name);

}  // namespace navrik
