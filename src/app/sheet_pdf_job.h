#pragma once

#include "cadastral/feature_item.h"
#include "common/notice.h"
#include "preview/parcel_index.h"
#include "preview/parcel_preview.h"
#include "sheet/export_save.h"

#include <QBuffer>
#include <QFont>
#include <QObject>
#include <QTimer>
#include <functional>
#include <future>
#include <memory>

class QPainter;
class QPdfWriter;

namespace navrik {

// Writes the parcel sheet: the pages the core composed, painted into a PDF held in
// memory, each map by the preview's own painter, a few pages per turn of the event
// loop so the window goes on meanwhile. The finished document gets its pages'
// georeferencing and is written atomically like the GPX files, both on another thread.
// Deletes itself when done.
class SheetPdfJob final : public QObject {
    Q_OBJECT
public:
    // `face` gives the family of every text (the window's Hangul face, which the PDF
    // embeds). `index`, when given, is the spatial index over `request.items`;
    // otherwise one is built on another thread while the window goes on.
    SheetPdfJob(const ExportRequest& request, SheetPlan plan, const QString& out_path, const QFont& face,
                std::shared_ptr<const ParcelIndex> index, QObject* parent);
    ~SheetPdfJob() override;

    // Work per turn of the event loop before the window gets its events again (at
    // least one page).
    int slice_ms = 40;
    // Off: the document exactly as painted, no page georeferenced.
    bool georeferenced = true;
    std::function<void(int percent)> on_progress;   // each time the percentage grows
    std::function<void(const Outcome&)> on_finished;  // once, at the end

    void start();

private:
    void step();
    void paint_page(const SheetPage& page);
    void paint_table(const SheetTable& table);
    void finish();
    void await_written();

    SheetPlan plan_;
    QString out_path_;
    QFont face_;
    ParcelPreview preview_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::future<std::shared_ptr<const ParcelIndex>> index_build_;  // waited for when dropped
    std::future<void> written_;  // the georeferencing and the write; waited for when dropped
    QTimer timer_;
    std::size_t next_ = 0;
    int shown_percent_ = -1;
};

}  // namespace navrik
