#pragma once

#include "preview/preview_scene.h"
#include "preview/view_transform.h"

#include "cadastral/feature_item.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

class QMenu;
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
// wheel, drags and keys into changes of the view, and clicks, the rubber band and
// keys into picks, which it hands on as signals: the window decides what a pick does
// to the selection. North up, in metres.
class PreviewMapView final : public QWidget {
    Q_OBJECT
public:
    PreviewMapView(ParcelPreview& preview, QWidget* parent = nullptr);

    ViewTransform& view() { return view_; }
    const ViewTransform& view() const { return view_; }

    // Shows the current parcel whole again (the Home key and the fit button).
    void fit_current();
    // Shows every parcel of the map (Ctrl+Home); the map then stays drawn without a
    // current parcel until hide_map.
    void fit_whole_map();
    void hide_map();
    // Whether the map is drawn: a parcel is current, or the whole map was asked for.
    bool drawing_map() const;
    // The preview's parcel or corners changed: a new parcel is fitted; the screen
    // reader's description follows the corners.
    void parcel_changed();
    void corners_changed();
    // Something the frame shows changed (the selection, the found parcels, another
    // current parcel in the same view): the next paint builds the frame again.
    void scene_changed();
    // The index went: the frame on screen stays right, the next one builds it again.
    void index_released() { scene_stale_ = true; }

    // Where the mouse is over the map, in lon/lat, or the keyboard crosshair's place
    // once the keys moved the view (until the mouse moves again); none when the mouse
    // is off the map and the keys did not move it, or the map shows nothing.
    std::optional<XY> cursor_lon_lat() const;
    // The rubber band while Shift+drag or Shift+arrows draw it, in widget pixels.
    std::optional<QRectF> rubber_band() const;
    // The keyboard crosshair in the middle of the map, while it is drawn (the map has
    // the keyboard focus and shows parcels).
    std::optional<QPointF> crosshair() const;

    // The frame painted last, and how many were painted, for tests and benchmarks.
    const PreviewScene& last_scene() const { return scene_; }
    long long frames() const { return frames_; }

    QSize sizeHint() const override;

    // Colours of the map, so tests can look for them.
    static const QColor BACKGROUND, BLOB, NEIGHBOUR, NEIGHBOUR_TEXT, FOUND, FOUND_TEXT, SELECTED, CURRENT, CURRENT_FILL,
        WAYPOINT, WAYPOINT_TEXT, REFUSAL, BAND, CROSSHAIR;

Q_SIGNALS:
    // A click on a parcel, Enter on the crosshair's, or "이 필지로 이동": it is to
    // become the current parcel.
    void current_requested(qsizetype position);
    // Ctrl+click, Ctrl+Enter, Space on the current parcel, or the menu: in the
    // selection or out.
    void toggle_requested(qsizetype position);
    // The rubber band was let go (or Enter ended the keyboard's): the parcels meeting
    // it, in file order.
    void add_requested(const Positions& positions);
    // The place under the mouse changed (it moved, or the map moved under it).
    void cursor_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paint_banner(QPainter& painter, const QString& text, const QColor& colour) const;
    // The view moved: the frame is built again and the place under the mouse changed.
    void view_changed();
    // The parcel under a widget point, -1 over land no parcel covers.
    qsizetype parcel_under(QPointF at);
    void show_parcel_menu(qsizetype position, const QPoint& global);
    // The middle of the map, where the keyboard picks.
    QPointF middle() const { return {width() / 2.0, height() / 2.0}; }
    // The band's parcels go to the window: the mouse's and the keyboard's alike.
    void pick_band(const QRectF& band);
    void cancel_key_band();
    // "이 필지로 이동": a parcel not wholly on screen is moved to the middle, or
    // fitted as Home fits it when it is larger than the view.
    void bring_into_view(qsizetype position);
    // The keys moved the view or picked: the cursor line follows the crosshair.
    void follow_crosshair();

    ParcelPreview& preview_;
    ViewTransform view_;
    PreviewScene scene_;
    long long frames_ = 0;
    enum class Fit { None, Current, Whole };
    void fit(Fit what);
    Fit fit_pending_ = Fit::Current;    // fit once the widget has its size
    bool scene_stale_ = true;           // the next paint builds the frame
    bool map_shown_ = false;            // drawn with no current parcel too
    QSize scene_size_;                  // the size the frame was built for
    std::optional<QPointF> press_at_;   // where the first button went down
    std::optional<QPointF> drag_from_;  // while the first button drags the map
    std::optional<QPointF> band_to_;    // while Shift+drag draws the rubber band
    bool band_ = false;                 // this press draws a rubber band
    std::optional<QPointF> cursor_;     // the mouse over the map
    bool crosshair_cursor_ = false;     // the cursor line reads the crosshair, not the mouse
    std::optional<XY> key_band_from_;   // the keyboard band's fixed corner; the crosshair is the other
    QPointer<QMenu> menu_;              // the parcel's menu while it is open
};

}  // namespace navrik
