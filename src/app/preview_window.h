#pragma once

#include "cadastral/feature_item.h"
#include "preview/parcel_preview.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace navrik {

class LegalDongTable;
class MapPlane;
class PreviewMapView;

// The map window: the whole map or the current parcel among its neighbours, with the
// corners the save will write, where the mouse is, and the parcel's details
// underneath. A top-level window of its own, not modal. It shows what it is told; a
// click makes a parcel current here, and every other pick goes to its owner through
// the map's signals, which changes the selection and tells the window back.
class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* owner);
    ~PreviewWindow() override;

    ParcelPreview& preview() { return preview_; }
    PreviewMapView* map() const { return map_; }

    // `map_name` is the map's file name, for the title.
    void set_items(const FeatureItems& items, const QString& note, const QString& map_name);
    // The map's own system for the cursor line's X and Y; none for a map without one.
    void set_plane(std::shared_ptr<const MapPlane> plane);
    void set_selection(const Positions& selection);
    void set_found(const Positions& found);
    void set_corner_options(const QString& angle_text, bool corners_only);
    void set_legal_dongs(std::shared_ptr<const LegalDongTable> table);
    // Shows the parcel at `position`, fitted; a position outside the list shows nothing.
    void show_parcel(qsizetype position);
    void show_nothing(const QString& note);
    // Every parcel of the map, none of them current.
    void show_whole_map(const QString& note);
    // Makes the parcel at `position` current where the map is now (a pick on the map
    // keeps the view where the user put it).
    void make_current(qsizetype position);
    // Frees the spatial index; the next frame that needs it builds it again.
    void release_index();

private:
    void show_details();
    void show_cursor();

    ParcelPreview preview_;
    PreviewMapView* map_ = nullptr;
    QLabel* lbl_name_ = nullptr;
    QLabel* lbl_address_ = nullptr;
    QLabel* lbl_measures_ = nullptr;
    QLabel* lbl_corners_ = nullptr;
    QLabel* lbl_cursor_ = nullptr;
    std::shared_ptr<const MapPlane> plane_;
    QPlainTextEdit* txt_attributes_ = nullptr;
    QPushButton* btn_fit_ = nullptr;
};

}  // namespace navrik
