// Saving where the disk says no: a full file system, a read-only one, a folder that
// went away after the map was loaded, a target name taken by a folder. Each gives its
// per-file or outer failure with the system's own message, leaves no temporary file
// behind and keeps an earlier file of the same name as it was.

#include "corpus/load_path.h"

#include "gpx/save_gpx.h"
#include "support/shapefile_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#ifdef __linux__
#include <sys/mount.h>
#endif
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace navrik::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

#ifdef _WIN32
// The system's text for what Windows reports where POSIX says `error`.
QString system_message(int error)
{
    const DWORD code = error == ENOENT ? ERROR_PATH_NOT_FOUND : DWORD(error);
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = QString::fromWCharArray(text, int(n)).trimmed();
    ::LocalFree(text);
    return message;
}
#else
QString system_message(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

// A parcel near Seoul whose outline has `vertices` points on a small circle, so its
// GPX files are as large as needed; at bend angle 12 every vertex is a corner.
FeatureItem circle_parcel(const QString& name, int vertices)
{
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2.0 * kPi * i / vertices;
        ring.emplace_back(127.0 + 0.001 * std::cos(a), 37.5 + 0.001 * std::sin(a));
    }
    ring.push_back(ring.front());
    return FeatureItem{name, name, polygon_wkb(ring)};
}

SaveOptions options_for(const QString& folder, bool merge)
{
    return SaveOptions{QDir(folder).filePath(QStringLiteral("map.shp")), QStringLiteral("12"), true, merge};
}

// The failure entries of a per-parcel outcome: its box text's "- " lines.
QStringList entries(const Outcome& outcome)
{
    QStringList out;
    for (const QString& line : outcome.box->text.split(u'\n'))
        if (line.startsWith(QLatin1String("- ")))
            out.append(line.mid(2));
    return out;
}

// Every selected parcel failed both files, each entry with `message` in it.
void expect_all_failed(const Outcome& outcome, const QStringList& names, const QString& message)
{
    ASSERT_TRUE(outcome.box.has_value());
    EXPECT_EQ(outcome.box->kind, BoxKind::Error);
    EXPECT_EQ(outcome.box->title, QStringLiteral("저장 실패"));
    EXPECT_EQ(outcome.status, QStringLiteral("GPX 저장 실패"));
    QStringList expected_prefixes;
    for (const QString& n : names)
        expected_prefixes << n + QStringLiteral("L: ") << n + QStringLiteral("P: ");
    const QStringList got = entries(outcome);
    ASSERT_EQ(got.size(), expected_prefixes.size()) << outcome.box->text.toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].startsWith(expected_prefixes[i])) << got[i].toStdString();
        EXPECT_TRUE(got[i].contains(message)) << got[i].toStdString() << " lacks " << message.toStdString();
    }
}

// Merged mode: the outer failure, whose whole text is the failure's message.
void expect_outer_failure(const Outcome& outcome, const QString& message)
{
    ASSERT_TRUE(outcome.box.has_value());
    EXPECT_EQ(outcome.box->kind, BoxKind::Error);
    EXPECT_EQ(outcome.box->title, QStringLiteral("저장 실패"));
    EXPECT_EQ(outcome.status, QStringLiteral("GPX 저장 실패"));
    EXPECT_TRUE(outcome.box->text.contains(message)) << outcome.box->text.toStdString();
}

#ifdef __linux__
// A tmpfs of its own, mounted over a temporary folder for the test's life. Needs
// root (CAP_SYS_ADMIN); elsewhere the test is skipped with the reason.
class MountedFolder : public testing::Test {
protected:
    void mount_tmpfs(const char* options)
    {
        ASSERT_TRUE(dir.isValid());
        if (::mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", 0, options) != 0) {
            const std::string reason = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
            std::cout << "    " << reason << "\n";
            GTEST_SKIP() << reason;
        }
        mounted = true;
    }

    void remount_read_only()
    {
        ASSERT_EQ(::mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs",
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0)
            << std::strerror(errno);
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }

    QTemporaryDir dir;
    bool mounted = false;
};

TEST_F(MountedFolder, FullDiskKeepsTheEarlierFileAndLeavesNoTemporaryFile)
{
    mount_tmpfs("size=64k,mode=0755");
    if (!mounted)
        return;
    const QString earlier = dir.filePath(QStringLiteral("big-1L.gpx"));
    write_file(earlier, "an earlier export");
    // About 4000 points: each file needs far more than the 64 KiB there are.
    const FeatureItems items{circle_parcel(QStringLiteral("big-1"), 4000)};

    const Outcome per_parcel = save_gpx(items, {0}, options_for(dir.path(), false));
    expect_all_failed(per_parcel, {QStringLiteral("big-1")}, system_message(ENOSPC));
    EXPECT_EQ(read_file(earlier), QByteArray("an earlier export"));
    EXPECT_EQ(folder_entries(dir.path()), QStringList{"big-1L.gpx"});

    const Outcome merged = save_gpx(items, {0}, options_for(dir.path(), true));
    expect_outer_failure(merged, system_message(ENOSPC));
    EXPECT_EQ(folder_entries(dir.path()), QStringList{"big-1L.gpx"});

    // The space is all free again: a small parcel still saves.
    const FeatureItems small{circle_parcel(QStringLiteral("small"), 8)};
    const Outcome ok = save_gpx(small, {0}, options_for(dir.path(), false));
    ASSERT_TRUE(ok.box.has_value());
    EXPECT_EQ(ok.box->kind, BoxKind::Information) << ok.box->text.toStdString();
    EXPECT_EQ(folder_entries(dir.path()), (QStringList{"big-1L.gpx", "smallL.gpx", "smallP.gpx"}));
}

// Permission bits stop nothing for root; a file system mounted read-only stops everyone.
TEST_F(MountedFolder, ReadOnlyFileSystemFailsEveryFileWithTheSystemMessage)
{
    mount_tmpfs("size=1m,mode=0755");
    if (!mounted)
        return;
    const QString earlier = dir.filePath(QStringLiteral("1P.gpx"));
    write_file(earlier, "an earlier export");
    remount_read_only();
    const FeatureItems items{circle_parcel(QStringLiteral("1"), 8), circle_parcel(QStringLiteral("2"), 8)};

    expect_all_failed(save_gpx(items, {0, 1}, options_for(dir.path(), false)),
                      {QStringLiteral("1"), QStringLiteral("2")}, system_message(EROFS));
    expect_outer_failure(save_gpx(items, {0, 1}, options_for(dir.path(), true)), system_message(EROFS));
    EXPECT_EQ(read_file(earlier), QByteArray("an earlier export"));
    EXPECT_EQ(folder_entries(dir.path()), QStringList{"1P.gpx"});
}

#endif  // __linux__

// The map's folder is deleted while its parcels are still listed; the save must not
// make the folder again, and says why it failed.
TEST(WriteFailure, FolderRemovedAfterLoading)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("map")));
    const QString folder = root.filePath(QStringLiteral("map"));
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    setup.rows = {{{QStringLiteral("5-1")}, square_wkt(200000, 550000, 10)},
                 {{QStringLiteral("5-2")}, square_wkt(200020, 550000, 10)}};
    const QString shp = write_shapefile_set(folder, setup);
    const LoadResult loaded = run_load_path(shp);
    ASSERT_EQ(loaded.end, LoadResult::End::Built) << loaded.message.toStdString();
    ASSERT_EQ(loaded.items.size(), 2u);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    const SaveOptions per_parcel{shp, QStringLiteral("12"), true, false};
    expect_all_failed(save_gpx(loaded.items, {0, 1}, per_parcel), {QStringLiteral("5-1"), QStringLiteral("5-2")},
                      system_message(ENOENT));
    SaveOptions merged = per_parcel;
    merged.merge_one = true;
    expect_outer_failure(save_gpx(loaded.items, {1, 0}, merged), system_message(ENOENT));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(folder_entries(root.path()).isEmpty());
}

// Merged mode with the outline's name taken by a folder: the outer failure, the vertex
// file is not attempted, and the folder is left as it was.
TEST(WriteFailure, MergedTargetThatIsAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("7외L.gpx/inside")));
    const FeatureItems items{circle_parcel(QStringLiteral("7"), 8)};
    const Outcome outcome = save_gpx(items, {0}, options_for(dir.path(), true));
    ASSERT_TRUE(outcome.box.has_value());
    EXPECT_EQ(outcome.box->kind, BoxKind::Error);
    EXPECT_EQ(outcome.status, QStringLiteral("GPX 저장 실패"));
    EXPECT_FALSE(outcome.box->text.trimmed().isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("7외L.gpx"))).isDir());
    EXPECT_EQ(folder_entries(dir.filePath(QStringLiteral("7외L.gpx"))), QStringList{"inside"});
    EXPECT_EQ(folder_entries(dir.path()), QStringList{"7외L.gpx"});
}

}  // namespace
}  // namespace navrik::test
