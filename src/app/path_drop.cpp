#include "app/path_drop.h"

#include "cadastral/shapefile_archive.h"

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

class MapPathDrop final : public QObject {
public:
    MapPathDrop(QWidget* widget, std::function<void(const QString&)> on_path)
        : QObject(widget), on_path_(std::move(on_path))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData() || !dropped_map_path(*drag->mimeData()))
                return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::optional<QString> path = drop->mimeData() ? dropped_map_path(*drop->mimeData()) : std::nullopt;
            if (!path)
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            on_path_(*path);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const QString&)> on_path_;
};

}  // namespace

std::optional<QString> dropped_map_path(const QMimeData& data)
{
    if (!data.hasUrls())
        return std::nullopt;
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
    widget->installEventFilter(new MapPathDrop(widget, std::move(on_path)));
}

}  // namespace navrik
