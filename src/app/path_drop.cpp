/*
 * Picks a file path out of dragged data and hands it to a callback in place of the widget's own
 * drop handling. Each accept function turns on drops for a widget and installs an event filter,
 * giving it one of the two path finders. The filter runs that finder afresh on enter, move and
 * drop, keeping no state between events, so the finder alone decides what is taken.
 */
#include "app/path_drop.h"

#include "cadastral/shapefile_archive.h"
#include "lotlist/lot_workbook.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace navrik {

namespace {

bool is_map_file(const QString& path)
{
    return path.endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive) || is_zip_path(path);
}

using PathOf = std::optional<QString> (*)(const QMimeData&);

// Takes the drops whose path `path_of` finds; every other drop goes on as before.
class PathDrop final : public QObject {
public:
    // The widget is the filter's parent and deletes it, so whatever `on_path` captures must stay
    // valid as long as the widget lives.
    PathDrop(QWidget* widget, PathOf path_of, std::function<void(const QString&)> on_path)
        : QObject(widget), path_of_(path_of), on_path_(std::move(on_path))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData() || !path_of_(*drag->mimeData()))
                return false;
            // Copy, whatever the source proposes: after a move the source could remove its file.
            // accept() keeps this action, where acceptProposedAction() would put the proposed one
            // back.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::optional<QString> path = drop->mimeData() ? path_of_(*drop->mimeData()) : std::nullopt;
            if (!path)
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Runs inside the drop event, before the filter returns.
            on_path_(*path);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    PathOf path_of_;
    std::function<void(const QString&)> on_path_;
};

bool is_list_file(const QString& path)
{
    for (const char* suffix : {".txt", ".csv", ".tsv"})
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return is_workbook_path(path);
}

}  // namespace

std::optional<QString> dropped_map_path(const QMimeData& data)
{
    if (!data.hasUrls())
        return std::nullopt;
    // The first archive is only a fallback: a.zip, b.zip, c.shp gives c.shp, and without c.shp it
    // gives a.zip.
    std::optional<QString> archive;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (path.endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive))
            return path;
        if (!archive && is_map_file(path))
            archive = path;
    }
    return archive;
}

void accept_map_path_drops(QWidget* widget, std::function<void(const QString&)> on_path)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(new PathDrop(widget, dropped_map_path, std::move(on_path)));
}

std::optional<QString> dropped_list_path(const QMimeData& data)
{
    if (!data.hasUrls())
        return std::nullopt;
    // No suffix outranks another here; the order of the URLs decides.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && is_list_file(url.toLocalFile()))
            return QDir::toNativeSeparators(url.toLocalFile());
    return std::nullopt;
}

void accept_list_path_drops(QWidget* widget, std::function<void(const QString&)> on_path)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(new PathDrop(widget, dropped_list_path, std::move(on_path)));
}

}  // namespace navrik
