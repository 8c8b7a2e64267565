/*
 * Decides which data folders GDAL and PROJ should use and applies the decision to the running
 * process. The deciding part takes the environment, the packaging facts and an existence test as
 * arguments and returns only the values to change; the applying part supplies the real ones,
 * writes what was decided and hands the same pair to use_geodata_dirs. Folders under CONDA_PREFIX
 * come first and yield to a variable already set; folders of a packaged distribution come second
 * and override both.
 */
#include "app/gdal_proj_env.h"

#include "app/program_place.h"
#include "cadastral/geodata_dirs.h"

#include <QDir>
#include <QFileInfo>

namespace navrik {
namespace {

// Components are appended to the prefix as given: not made absolute, links kept.
QString join_path(const QString& base, const QString& rest)
{
    // A prefix such as "/opt/env/" already ends in a slash, and a second one would give
    // "/opt/env//Library".
    if (base.endsWith(QLatin1Char('/')))
        return base + rest;
    return base + QLatin1Char('/') + rest;
}

}  // namespace

GeodataEnv geodata_env_changes(const EnvLookup& env, const Packaging& packaging,
                               const ExistsFn& exists)
{
    GeodataEnv out;
    // What the variable holds after the changes decided so far.
    auto present = [&](const std::optional<QString>& decided, const QString& name) {
        return decided.has_value() || env(name).has_value();
    };

    const std::optional<QString> prefix = env(QStringLiteral("CONDA_PREFIX"));
    // An empty prefix counts as absent; joined, it would give "/Library/share/gdal", a path at the
    // file-system root.
    if (prefix && !prefix->isEmpty()) {
        const QString gdal = join_path(*prefix, QStringLiteral("Library/share/gdal"));
        const QString proj = join_path(*prefix, QStringLiteral("Library/share/proj"));
        // A variable the user set, even to an empty text, wins over the prefix.
        if (exists(gdal) && !present(out.gdal_data, QStringLiteral("GDAL_DATA")))
            out.gdal_data = gdal;
        if (exists(proj) && !present(out.proj_lib, QStringLiteral("PROJ_LIB")))
            out.proj_lib = proj;
    }

    if (!packaging.packaged)
        return out;

    // A distribution's own data replaces whatever was inherited or found above.
    auto first_existing = [&](std::initializer_list<const char*> names) -> std::optional<QString> {
        // The order of the names is the order of preference: with both gdal and share/gdal
        // present, gdal is taken.
        for (const char* name : names) {
            const QString candidate = join_path(packaging.resource_dir, QString::fromLatin1(name));
            if (exists(candidate))
                return candidate;
        }
        return std::nullopt;
    };
    // The two libraries are looked up independently, so a distribution that holds only proj/
    // leaves the GDAL decision from above untouched.
    if (auto gdal = first_existing({"gdal", "GDAL_DATA", "share/gdal"}))
        out.gdal_data = gdal;
    if (auto proj = first_existing({"proj", "PROJ_LIB", "share/proj"}))
        out.proj_lib = proj;
    return out;
}

Packaging detect_packaging(const QString& exe_dir, const ExistsFn& exists)
{
    Packaging p;
    if (exe_dir.isEmpty())
        return p;
    const QString resources = distribution_resource_dir(exe_dir);
    // Without the marker the result keeps its defaults, and resource_dir stays empty.
    if (exists(resources + QStringLiteral("/navrik-distribution"))) {
        p.packaged = true;
        p.resource_dir = resources;
    }
    return p;
}

bool path_exists(const QString& path)
{
    return QFileInfo::exists(path);
}

Packaging detect_packaging()
{
    return detect_packaging(executable_dir(), path_exists);
}

void _set_gdal_proj_env()
{
    const GeodataEnv changes = geodata_env_changes(environment_value, detect_packaging(), path_exists);
    if (changes.gdal_data)
        set_environment_value(QStringLiteral("GDAL_DATA"), *changes.gdal_data);
    if (changes.proj_lib)
        set_environment_value(QStringLiteral("PROJ_LIB"), *changes.proj_lib);
    // Called even when nothing was decided; an empty optional then stands for an unchanged
    // variable.
    use_geodata_dirs(changes.gdal_data, changes.proj_lib);
}

}  // namespace navrik
