#include "cadastral/geodata_dirs.h"
#include "cadastral/spatial_ref.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <thread>

using navrik::use_geodata_dirs;

namespace {

// GDAL keeps a PROJ context and a file finder per thread, made at a thread's first
// use: a new thread sees the paths as they are now.
template <typename F>
auto on_new_thread(F f)
{
    decltype(f()) result{};
    std::thread([&] { result = f(); }).join();
    return result;
}

bool epsg_5186_found()
{
    try {
        navrik::spatial_ref_from_epsg(5186);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Puts the search paths and GDAL_DATA back as the other tests expect them.
struct RestorePaths {
    CPLStringList proj{OSRGetPROJSearchPaths(), true};
    CPLString gdal_data{CPLGetConfigOption("GDAL_DATA", "")};
    bool had_gdal_data = CPLGetConfigOption("GDAL_DATA", nullptr) != nullptr;
    ~RestorePaths()
    {
        OSRSetPROJSearchPaths(proj.List());
        CPLSetConfigOption("GDAL_DATA", had_gdal_data ? gdal_data.c_str() : nullptr);
    }
};

}  // namespace

// A portable copy unpacked into a folder named in Hangul (and an emoji, which no
// code page holds): PROJ must open proj.db there, GDAL must find its files there.
TEST(GeodataDirs, FoldersNamedOutsideTheCodePageAreFound)
{
    RestorePaths restore;
    const CPLStringList system_paths(OSRGetPROJSearchPaths(), true);
    QString system_db;
    for (int i = 0; i < system_paths.size() && system_db.isEmpty(); ++i) {
        const QString candidate = QString::fromUtf8(system_paths[i]) + QStringLiteral("/proj.db");
        if (QFile::exists(candidate))
            system_db = candidate;
    }
    for (const char* name : {"PROJ_DATA", "PROJ_LIB"}) {
        const QString candidate = qEnvironmentVariable(name) + QStringLiteral("/proj.db");
        if (system_db.isEmpty() && qEnvironmentVariableIsSet(name) && QFile::exists(candidate))
            system_db = candidate;
    }
    for (const char* dir : {"/usr/share/proj", "/usr/local/share/proj"}) {
        const QString candidate = QString::fromLatin1(dir) + QStringLiteral("/proj.db");
        if (system_db.isEmpty() && QFile::exists(candidate))
            system_db = candidate;
    }
    ASSERT_FALSE(system_db.isEmpty()) << "no proj.db to copy";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString place = dir.path() + QStringLiteral("/현장 도구 🧭");
    ASSERT_TRUE(QDir().mkpath(place + QStringLiteral("/proj")));
    ASSERT_TRUE(QDir().mkpath(place + QStringLiteral("/gdal")));
    ASSERT_TRUE(QDir().mkpath(place + QStringLiteral("/empty")));
    ASSERT_TRUE(QFile::copy(system_db, place + QStringLiteral("/proj/proj.db")));
    QFile probe(place + QStringLiteral("/gdal/navrik-probe.txt"));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.close();

    // A folder without proj.db: the CRS cannot be made, so the path given is the one used.
    use_geodata_dirs(std::nullopt, place + QStringLiteral("/empty"));
    EXPECT_FALSE(on_new_thread(epsg_5186_found));

    use_geodata_dirs(place + QStringLiteral("/gdal"), place + QStringLiteral("/proj"));
    EXPECT_TRUE(on_new_thread(epsg_5186_found));
    const QString found = on_new_thread([] {
        const char* path = CPLFindFile("gdal", "navrik-probe.txt");
        return path ? QString::fromUtf8(path) : QString();
    });
    EXPECT_TRUE(!found.isEmpty() && QFile::exists(found)) << found.toStdString();
}
