#pragma once

#include "preview/preview_scene.h"
#include "preview/view_transform.h"

#include <QPointF>
#include <QWidget>
#include <optional>

class QPaintDevice;
class QPainter;

namespace navrik {

class ParcelPreview;

// The preview's painter, shared by the screen and the parcel sheet on paper: one
// frame with its scale bar and north arrow, in the scene's pixels. Waypoint names use
// `waypoint_font`, lot numbers `label_font`.
void paint_preview_scene(QPainter& painter, const PreviewScene& scene, const QFont& label_font,
                         const QFont& waypoint_font);
// The lot numbers' font, a little smaller than `base`.
QFont preview_label_font(const QFont& base);
// Text sizes for build_scene as these fonts come out on `device`.
SceneText preview_scene_text(const QFont& label_font, const QFont& waypoint_font, QPaintDevice* device);

// The map of the parcel preview: paints the frame the core builds and turns the
// wheel, drags and keys into changes of the view. North up, in metres.
class PreviewMapView final : public QWidget {
    Q_OBJECT
public:
    PreviewMapView(ParcelPreview& preview, QWidget* parent = nullptr);

    ViewTransform& view() { return view_; }
    const ViewTransform& view() const { return view_; }

    // Shows the current parcel whole again (the Home key and the fit button).
    void fit_current();
    // The preview's parcel or corners changed: a new parcel is fitted; the screen
    // reader's description follows the corners.
    void parcel_changed();
    void corners_changed();

    // The frame painted last, and how many were painted, for tests and benchmarks.
    const PreviewScene& last_scene() const { return scene_; }
    long long frames() const { return frames_; }

    QSize sizeHint() const override;

    // Colours of the map, so tests can look for them.
    static const QColor BACKGROUND, BLOB, NEIGHBOUR, NEIGHBOUR_TEXT, SELECTED, CURRENT, CURRENT_FILL,
        WAYPOINT, WAYPOINT_TEXT, REFUSAL;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paint_banner(QPainter& painter, const QString& text, const QColor& colour) const;

    ParcelPreview& preview_;
    ViewTransform view_;
    PreviewScene scene_;
    long long frames_ = 0;
    bool fit_pending_ = true;           // fit once the widget has its size
    std::optional<QPointF> drag_from_;  // while the first button drags the map
};

}  // namespace navrik
