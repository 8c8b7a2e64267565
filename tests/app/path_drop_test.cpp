// A map dragged from the file manager onto the window or the path entry becomes the
// file's path, never the file: URL the drag carries as text.

#include "window_harness.h"

#include "app/path_drop.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace navrik {
namespace {

// What a file manager puts on a drag: the URLs, and their text.
void fill_like_a_file_manager(QMimeData& data, const QList<QUrl>& urls)
{
    data.setUrls(urls);
    QStringList lines;
    for (const QUrl& url : urls)
        lines << url.toString();
    data.setText(lines.join(QLatin1Char('\n')));
}


QString local(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

struct DropCase {
    const char* name;
    QList<QUrl> urls;
    std::optional<QString> path;  // nothing: the drop is not a map's
};

std::vector<DropCase> drop_cases()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/지적도 2024 (경기)");
    return {
        {"a .shp in a folder with Hangul and spaces", {QUrl::fromLocalFile(folder + "/연속 지적도.shp")},
         local(folder + "/연속 지적도.shp")},
        {"a whole set: its .shp", {QUrl::fromLocalFile(folder + "/a.dbf"), QUrl::fromLocalFile(folder + "/a.shp"),
                                   QUrl::fromLocalFile(folder + "/a.shx")},
         local(folder + "/a.shp")},
        {"a district archive, any case", {QUrl::fromLocalFile(folder + "/LSMD_CONT_LDREG_41.ZIP")},
         local(folder + "/LSMD_CONT_LDREG_41.ZIP")},
        {"an archive and a .shp: the .shp", {QUrl::fromLocalFile(folder + "/b.zip"), QUrl::fromLocalFile(folder + "/c.shp")},
         local(folder + "/c.shp")},
        {"a remote map", {QUrl(QStringLiteral("https://example.com/map.shp"))}, std::nullopt},
        {"another kind of file", {QUrl::fromLocalFile(folder + "/readme.txt")}, std::nullopt},
        {"the .dbf alone", {QUrl::fromLocalFile(folder + "/a.dbf")}, std::nullopt},
    };
}

TEST(PathDrop, MapPathOfADrag)
{
    for (const DropCase& c : drop_cases()) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        fill_like_a_file_manager(data, c.urls);
        EXPECT_EQ(dropped_map_path(data), c.path);
    }
    QMimeData text_only;
    text_only.setText(QStringLiteral("/tmp/map.shp"));
    EXPECT_EQ(dropped_map_path(text_only), std::nullopt);
}

TEST(PathDrop, WindowAndPathEntryTakeTheFilesPath)
{
    for (const char* target_name : {"window", "ent_shp"}) {
        const bool window = std::string(target_name) == "window";
        for (const DropCase& c : drop_cases()) {
            // Any other drop on the entry is its own drop of text (binding_paths_test).
            if (!window && !c.path)
                continue;
            SCOPED_TRACE(std::string(target_name) + ": " + c.name);
            test::Window w;
            QWidget* target = window ? static_cast<QWidget*>(w.app.get()) : static_cast<QWidget*>(w.app->ent_shp);
            w.app->shp_path_var.set(QStringLiteral("earlier.shp"));
            QMimeData data;
            fill_like_a_file_manager(data, c.urls);
            const bool taken = test::drag_and_drop(target, data);
            EXPECT_EQ(taken, c.path.has_value());
            const QString expected = c.path.value_or(QStringLiteral("earlier.shp"));
            EXPECT_EQ(w.app->shp_path_var.get(), expected);
            EXPECT_EQ(w.app->ent_shp->text(), expected);
            EXPECT_FALSE(w.app->ent_shp->text().contains(QStringLiteral("file:")));
        }
    }
}

}  // namespace
}  // namespace navrik
