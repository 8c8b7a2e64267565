// File names and folders as the system sees them: Unicode all the way (Hangul, spaces
// and characters outside every legacy code page), names the system refuses, and on
// Windows a target that another program holds open.

#include "common/error.h"
#include "gpx/output_path.h"
#include "gpx/write_gpx_file.h"
#include "gpx_test_items.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace navrik {
namespace {

GpxDocument small_track()
{
    GpxDocument doc;
    doc.tracks.push_back(GpxTrack{QStringLiteral("t"), {GpxSegment{{{37, 127}, {37.1, 127.1}}}}});
    return doc;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(WriteGpxFileNames, UnicodeFoldersAndNamesArrive)
{
    const QString names[] = {
        QStringLiteral("123-4L.gpx"),
        QStringLiteral("산 12-3 외L.gpx"),
        QString::fromUtf8("\xF0\x9F\x98\x80 똠방각하P.gpx"),  // an emoji: in no code page
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QString::fromUtf8("지적도 폴더 \xF0\x9F\x97\xBA"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        write_gpx_file(QDir(folder).filePath(name), small_track());
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).isFile());
    }
    QStringList expected(std::begin(names), std::end(names));
    expected.sort();
    QStringList got = entries(folder);
    got.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(entries(root.path()).size(), 1);
}

TEST(WriteGpxFileNames, NamesTheSystemRefusesFailAndWriteNothing)
{
    std::vector<QString> refused{QString(300, QLatin1Char('1')) + QStringLiteral("L.gpx")};  // too long
#ifdef _WIN32
    refused.push_back(QString::fromUtf8("12\x01-3L.gpx"));  // control characters
    refused.push_back(QString::fromUtf8("12\x1F-3P.gpx"));
    refused.push_back(QStringLiteral("NUL.gpx"));  // the null device, whatever the folder
    refused.push_back(QStringLiteral("nul.gpx"));
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        QString message;
        try {
            write_gpx_file(dir.filePath(name), small_track());
        } catch (const Error& e) {
            message = e.message();
        }
        EXPECT_FALSE(message.trimmed().isEmpty());
        EXPECT_EQ(entries(dir.path()), QStringList());
    }
}

#ifdef _WIN32
// A GPS tool that keeps the earlier file open (sharing reads only) blocks the
// replacement: the save says so and the earlier file stays whole.
TEST(WriteGpxFileNames, TargetHeldOpenByAnotherProgramStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("5-1L.gpx"));
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier file");
    }
    const std::wstring native = QDir::toNativeSeparators(target).toStdWString();
    const HANDLE held = ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    QString message;
    try {
        write_gpx_file(target, small_track());
    } catch (const Error& e) {
        message = e.message();
    }
    ::CloseHandle(held);
    EXPECT_FALSE(message.trimmed().isEmpty());
    const auto contents = [&] {
        QFile file(target);  // closed again at once: an open file blocks the replacement
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(), QByteArray("earlier file"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("5-1L.gpx")});

    // Once the other program lets go, the same save replaces it.
    write_gpx_file(target, small_track());
    EXPECT_TRUE(contents().startsWith("<?xml"));
}

// The folder a save writes into is the map's: Windows paths as users type, paste or
// pick them (backslashes, drives, network shares).
TEST(WriteGpxFileNames, OutputFolderOfWindowsPaths)
{
    const std::vector<std::pair<QString, QString>> folders{
        {QStringLiteral("C:\\지적도 자료\\경기 2024\\m.shp"), QStringLiteral("C:\\지적도 자료\\경기 2024")},
        {QStringLiteral("C:\\m.shp"), QStringLiteral("C:\\")},
        {QStringLiteral("C:m.shp"), QStringLiteral("C:")},
        {QStringLiteral("D:\\a\\\\b.shp"), QStringLiteral("D:\\a")},
        {QStringLiteral("C:/a/b.shp"), QStringLiteral("C:/a")},
        {QStringLiteral("\\\\server\\share\\m.shp"), QStringLiteral("\\\\server\\share")},
    };
    for (const auto& [path, folder] : folders) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(output_folder(path), folder);
    }
    EXPECT_EQ(join_output_path(QStringLiteral("C:\\"), QStringLiteral("xL.gpx")), QStringLiteral("C:\\xL.gpx"));
    EXPECT_EQ(join_output_path(QStringLiteral("C:"), QStringLiteral("xL.gpx")), QStringLiteral("C:xL.gpx"));
    // The file name is joined as the folder is written, so a reported path reads as one.
    EXPECT_EQ(join_output_path(QStringLiteral("C:\\a"), QStringLiteral("xL.gpx")), QStringLiteral("C:\\a\\xL.gpx"));
    EXPECT_EQ(join_output_path(QStringLiteral("C:/a"), QStringLiteral("xL.gpx")), QStringLiteral("C:/a/xL.gpx"));
}
#endif

}  // namespace
}  // namespace navrik
