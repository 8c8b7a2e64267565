/*
 * Calls write_gpx_file with documents built in memory and checks what is left on disk. A success
 * must give schema-valid GPX whose values read back unchanged, apart from characters XML cannot
 * hold. A failure must throw Error with a message, keep an earlier file as it was and leave no
 * stray file. Many tests therefore put an old file at the target first, catch the message through
 * error_of, and then compare bytes and folder listing.
 */
#include "common/app_info.h"
#include "common/error.h"
#include "gpx/write_gpx_file.h"
#include "gpx_test_items.h"
#include "support/gpx_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
// Resource limits and permission bits are POSIX matters; Windows has its own tests
// (write_gpx_file_windows_test.cpp).
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace navrik {
namespace {

const QString RANGE_MESSAGE = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");

// Points are given as latitude, longitude, the reverse of the order in WKT.
GpxDocument one_track(std::vector<GpxTrackPoint> points)
{
    GpxDocument doc;
    doc.creator = APP_TITLE;
    doc.tracks.push_back(GpxTrack{QStringLiteral("t"), {GpxSegment{std::move(points)}}});
    return doc;
}

// The QFile closes at the end of the function, so the bytes are on disk before the caller goes on.
void put_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An empty result means that nothing was thrown. Exceptions of other types are not caught and fail
// the test.
QString error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

TEST(WriteGpxFile, ReplacesAnEarlierFileAndValidates)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("x.gpx");
    put_file(target, "old");
    // The limits themselves are allowed, except that GPX excludes longitude 180, so the largest
    // double below it is used. 1e-7 is there because the schema's decimal type permits no exponent
    // notation.
    GpxDocument doc = one_track({{90.0, -180.0}, {-90.0, 179.99999999999997}, {1e-7, -1e-7}});
    doc.waypoints.push_back(GpxWaypoint{37.5, 127.5, QStringLiteral("A&B<C>\"'")});
    write_gpx_file(target, doc);

    const auto schema = test::validate_gpx(target);
    EXPECT_TRUE(schema.valid) << schema.output.toStdString();
    const auto gpx = test::read_gpx(target);
    ASSERT_EQ(gpx.tracks.size(), 1u);
    // Compared exactly, so the file must carry enough digits to give back the same double.
    EXPECT_EQ(gpx.tracks[0].segments.at(0),
              (std::vector<std::pair<double, double>>{{90.0, -180.0}, {-90.0, 179.99999999999997}, {1e-7, -1e-7}}));
    ASSERT_EQ(gpx.waypoints.size(), 1u);
    EXPECT_EQ(gpx.waypoints[0].name, QStringLiteral("A&B<C>\"'"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.gpx"});
}

// Coordinates that cannot be longitude/latitude refuse the file before it is opened.
TEST(WriteGpxFile, CoordinatesOutOfRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first four are the nearest doubles beyond 90 and 180. NaN needs its own rows because
    // every ordered comparison with it is false, so a check of the form "lat > 90" would let it
    // pass.
    const std::vector<std::pair<double, double>> bad{
        {90.00000000000001, 0}, {-90.00000000000001, 0}, {0, 180.00000000000003}, {0, -180.00000000000003},
        {nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {450000.0, 200000.0},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath("x.gpx");
    put_file(target, "old");
    for (const auto& [lat, lon] : bad) {
        SCOPED_TRACE(testing::Message() << lat << ", " << lon);
        // The first point is valid and the second is not, so the check has to go past the start of
        // the track.
        EXPECT_EQ(error_of([&] { write_gpx_file(target, one_track({{37, 127}, {lat, lon}})); }), RANGE_MESSAGE);
        GpxDocument wpt_doc;
        wpt_doc.waypoints.push_back(GpxWaypoint{lat, lon, QStringLiteral("w")});
        EXPECT_EQ(error_of([&] { write_gpx_file(target, wpt_doc); }), RANGE_MESSAGE);
        EXPECT_EQ(test::file_bytes(target), QByteArray("old"));
    }
}

// Tests run as root, for whom permission bits stop nothing; these paths fail for root too.
TEST(WriteGpxFile, FileSystemFailuresCarryTheSystemMessageAndCreateNothing)
{
    QTemporaryDir dir;
    put_file(dir.filePath("plain"), "a regular file");
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.gpx"));
    const std::vector<QString> targets{
        dir.filePath("missing/x.gpx"),   // folder does not exist
        dir.filePath("plain/x.gpx"),     // "folder" is a regular file
        QStringLiteral("/proc/navrik-x.gpx"),  // a folder nobody may create files in
        dir.filePath("taken.gpx"),       // the name is a folder
    };
    const auto doc = one_track({{37, 127}, {37.1, 127.1}});
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const QString message = error_of([&] { write_gpx_file(target, doc); });
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(QFileInfo(target).isFile());
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.gpx")).isDir());
    // Neither the folder "missing" nor a temporary file may have appeared.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"plain", "taken.gpx"}));
}

#ifndef _WIN32
// A write that breaks off half way (here: the file size limit) keeps the earlier file
// whole and leaves no partial or temporary file behind.
TEST(WriteGpxFile, BrokenWriteKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("x.gpx");
    put_file(target, "earlier file");

    std::vector<GpxTrackPoint> many;
    // 20000 points take far more than the 4096 bytes allowed below, so the write breaks off after
    // it has begun.
    for (int i = 0; i < 20000; ++i)
        many.push_back({37.0 + i * 1e-6, 127.0 + i * 1e-6});
    const auto doc = one_track(std::move(many));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. Once it is ignored, the write fails with an error
    // code instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The hard limit is left alone, so the soft one can be raised again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = error_of([&] { write_gpx_file(target, doc); });
    // Restored before the checks, because the limit applies to the whole process, including output
    // of the test runner to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(test::file_bytes(target), QByteArray("earlier file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"x.gpx"});
}

// The temporary file behind the replacement is private; the GPX must not stay so.
TEST(WriteGpxFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirPermissions)
{
    const auto mode_of = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Keeps the nine permission bits and drops the file type.
        return st.st_mode & 0777;
    };
    QTemporaryDir dir;
    const auto doc = one_track({{37, 127}, {37.1, 127.1}});
    // The umask is process-wide, so it is put back right after the write. 0666 without the bits of
    // 027 is 0640.
    const mode_t saved = ::umask(027);
    write_gpx_file(dir.filePath("new.gpx"), doc);
    ::umask(saved);
    EXPECT_EQ(mode_of(dir.filePath("new.gpx")), 0640u);

    const QString kept = dir.filePath("kept.gpx");
    put_file(kept, "old");
    // 0604 is neither a private 0600 nor the 0640 from above, so finding it again shows that the
    // mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0604), 0);
    write_gpx_file(kept, doc);
    EXPECT_EQ(mode_of(kept), 0604u);
}

#endif

TEST(WriteGpxFile, NamesWithCharactersXmlCannotCarry)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("x.gpx");
    // A control character, half of a surrogate pair and a noncharacter, three kinds that XML 1.0
    // forbids even when escaped.
    const QString name = QString::fromUtf8("12\x01-3") + QChar(char16_t(0xD800)) + QChar(char16_t(0xFFFF));
    GpxDocument doc = one_track({{37, 127}, {37.1, 127.1}});
    doc.tracks[0].name = name;
    doc.waypoints.push_back(GpxWaypoint{37, 127, name + QStringLiteral("-1")});
    write_gpx_file(target, doc);

    const auto schema = test::validate_gpx(target);
    EXPECT_TRUE(schema.valid) << schema.output.toStdString();
    const QString fffd(QChar::ReplacementCharacter);
    // Each forbidden character turns into one U+FFFD and the rest of the name stays in place, for
    // waypoints as well as tracks.
    const QString expected = "12" + fffd + "-3" + fffd + fffd;
    const auto gpx = test::read_gpx(target);
    ASSERT_EQ(gpx.tracks.size(), 1u);
    EXPECT_EQ(gpx.tracks[0].name, expected);
    ASSERT_EQ(gpx.waypoints.size(), 1u);
    EXPECT_EQ(gpx.waypoints[0].name, expected + "-1");
}

}  // namespace
}  // namespace navrik
