/*
 * Checks how GDAL_DATA and PROJ_LIB are chosen, and how a packaged installation is recognised. A
 * table of made-up environments and path sets runs through geodata_env_changes without touching
 * the real environment or disk. The later tests build temporary folders and use the real
 * path_exists, so they cover detection by marker file as well. The Unix and Windows layouts each
 * have their own test, which skips itself on the other platform.
 */
#include "app/gdal_proj_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace navrik {
namespace {

// One row of the table. The inputs are env, packaged and existing; the two optionals are the whole
// expected result, so an inherited value that stays in force is written as nullopt, not repeated.
struct EnvCase {
    const char* name;
    std::map<QString, QString> env;  // variables present (possibly empty)
    bool packaged = false;
    std::set<QString> existing;      // paths that exist
    std::optional<QString> gdal_data;  // expected write, nullopt: left alone
    std::optional<QString> proj_lib;
};

const QString RES = QStringLiteral("/opt/navrik/share/navrik");
const QString CONDA = QStringLiteral("/home/u/conda");
// Built from CONDA during static initialisation, so it must stay below it in this file.
const QString CONDA_GDAL = CONDA + QStringLiteral("/Library/share/gdal");
const QString CONDA_PROJ = CONDA + QStringLiteral("/Library/share/proj");

std::vector<EnvCase> cases()
{
    // The rows also fix precedence. With CONDA_PREFIX set and only RES/gdal present in the
    // package, GDAL_DATA becomes RES/gdal while PROJ_LIB still comes from the prefix. A prefix
    // leaves a variable that is already present alone, even an empty one, whereas a packaged
    // folder replaces it.
    return {
        {"not packaged, no prefix", {{"GDAL_DATA", "/usr/x"}}, false, {CONDA_GDAL, CONDA_PROJ}, {}, {}},
        {"empty prefix counts as absent", {{"CONDA_PREFIX", ""}}, false,
         {"/Library/share/gdal", "/Library/share/proj", "Library/share/gdal"}, {}, {}},
        {"prefix folders exist, variables absent", {{"CONDA_PREFIX", CONDA}}, false,
         {CONDA_GDAL, CONDA_PROJ}, CONDA_GDAL, CONDA_PROJ},
        {"prefix with a trailing slash", {{"CONDA_PREFIX", CONDA + "/"}}, false,
         {CONDA_GDAL, CONDA_PROJ}, CONDA_GDAL, CONDA_PROJ},
        {"prefix folders missing", {{"CONDA_PREFIX", CONDA}}, false, {CONDA}, {}, {}},
        {"only the PROJ folder exists", {{"CONDA_PREFIX", CONDA}}, false, {CONDA_PROJ}, {}, CONDA_PROJ},
        {"user's GDAL_DATA kept, PROJ_LIB from prefix",
         {{"CONDA_PREFIX", CONDA}, {"GDAL_DATA", "/mine"}}, false, {CONDA_GDAL, CONDA_PROJ}, {}, CONDA_PROJ},
        {"GDAL_DATA present but empty stays", {{"CONDA_PREFIX", CONDA}, {"GDAL_DATA", ""}, {"PROJ_LIB", ""}},
         false, {CONDA_GDAL, CONDA_PROJ}, {}, {}},
        {"packaged: share/gdal and PROJ_LIB folders", {}, true,
         {RES + "/share/gdal", RES + "/PROJ_LIB", RES + "/share/proj"}, RES + "/share/gdal", RES + "/PROJ_LIB"},
        {"packaged: gdal wins over share/gdal", {}, true, {RES + "/gdal", RES + "/share/gdal"}, RES + "/gdal", {}},
        {"packaged: GDAL_DATA folder before share/gdal", {}, true,
         {RES + "/GDAL_DATA", RES + "/share/gdal", RES + "/proj"}, RES + "/GDAL_DATA", RES + "/proj"},
        {"packaged replaces inherited values", {{"GDAL_DATA", "/inherited"}, {"PROJ_LIB", ""}}, true,
         {RES + "/gdal", RES + "/proj"}, RES + "/gdal", RES + "/proj"},
        {"packaged over a complete package environment", {{"CONDA_PREFIX", CONDA}}, true,
         {CONDA_GDAL, CONDA_PROJ, RES + "/gdal"}, RES + "/gdal", CONDA_PROJ},
        {"packaged, no PROJ candidate keeps the inherited value", {{"PROJ_LIB", "/inherited"}}, true,
         {RES + "/gdal"}, RES + "/gdal", {}},
        {"packaged, no candidate at all: as after the prefix", {{"CONDA_PREFIX", CONDA}}, true,
         {CONDA_GDAL, CONDA_PROJ}, CONDA_GDAL, CONDA_PROJ},
        {"prefix folders are not looked for under the resource directory", {}, true,
         {RES + "/Library/share/gdal"}, {}, {}},
    };
}

TEST(GeodataEnv, ResultTable)
{
    for (const EnvCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Absent and empty must stay distinct here: nullopt means the variable is not set, an
        // empty string that it is set to nothing. Merging them would break the row where an empty
        // GDAL_DATA stays.
        const EnvLookup env = [&c](const QString& name) -> std::optional<QString> {
            const auto it = c.env.find(name);
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        };
        // Paths match as exact strings, so spelling counts: for the prefix with a trailing slash,
        // a lookup of "/home/u/conda//Library/share/gdal" would find nothing and the row would
        // fail.
        const ExistsFn exists = [&c](const QString& path) { return c.existing.count(path) > 0; };
        Packaging packaging;
        packaging.packaged = c.packaged;
        packaging.resource_dir = RES;
        const GeodataEnv got = geodata_env_changes(env, packaging, exists);
        EXPECT_EQ(got.gdal_data, c.gdal_data);
        EXPECT_EQ(got.proj_lib, c.proj_lib);
    }
}

TEST(GeodataEnv, PlainFileNamedGdalCountsAsExisting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("gdal"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Opening for writing has already created the file; it stays empty, since only its existence
    // matters.
    file.close();
    Packaging packaging{true, dir.path()};
    // Every variable reads as absent, so the result can come only from the resource folder.
    const GeodataEnv got = geodata_env_changes([](const QString&) { return std::nullopt; }, packaging, path_exists);
    EXPECT_EQ(got.gdal_data, dir.filePath("gdal"));
    EXPECT_EQ(got.proj_lib, std::nullopt);
}

TEST(GeodataEnv, DistributionIsRecognisedByItsMarkerOnly)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the marker beside the program: WindowsDistributionIsTheProgramsFolder";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("bin"));
    // Made before the first check, so that the marker is the only thing lacking.
    ASSERT_TRUE(root.mkpath("share/navrik/gdal"));
    const QString bin = root.filePath("bin");

    // A folder that merely looks like a distribution is not one.
    EXPECT_FALSE(detect_packaging(bin, path_exists).packaged);

    QFile marker(root.filePath("share/navrik/navrik-distribution"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const Packaging p = detect_packaging(bin, path_exists);
    EXPECT_TRUE(p.packaged);
    // Compared as text, so a result spelled with "bin/.." would fail.
    EXPECT_EQ(p.resource_dir, root.filePath("share/navrik"));

    EXPECT_FALSE(detect_packaging(QString(), path_exists).packaged);
}

TEST(GeodataEnv, WindowsDistributionIsTheProgramsFolder)
{
#ifndef _WIN32
    GTEST_SKIP() << "the Unix layout is DistributionIsRecognisedByItsMarkerOnly";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    // The space and the Hangul in the folder name take detection through a path that is not plain
    // ASCII.
    ASSERT_TRUE(root.mkpath(QStringLiteral("NAVRIK 지적도/share/navrik")));
    const QString program = root.filePath(QStringLiteral("NAVRIK 지적도"));
    QFile elsewhere(root.filePath(QStringLiteral("NAVRIK 지적도/share/navrik/navrik-distribution")));
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    elsewhere.close();
    // The Unix place of the marker means nothing here.
    EXPECT_FALSE(detect_packaging(program, path_exists).packaged);

    QFile marker(QDir(program).filePath(QStringLiteral("navrik-distribution")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const Packaging p = detect_packaging(program, path_exists);
    EXPECT_TRUE(p.packaged);
    EXPECT_EQ(p.resource_dir, program);
}

TEST(GeodataEnv, ExecutableDirIsThisProgramsFolder)
{
    const QString dir = executable_dir();
    // Fatal, because QDir treats an empty path as the current directory and the checks below would
    // then look there.
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(dir));
#ifdef _WIN32
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("test_app.exe")));
#else
    // This is the test binary's own file name; renaming the build target means changing it here
    // too.
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("test_app")));
#endif
}

}  // namespace
}  // namespace navrik
