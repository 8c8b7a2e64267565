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
class PreviewMapView;

// The "필지 미리보기" window: the current parcel on its map among its neighbours, with
// the corners the save will write, and its details underneath. A top-level window of
// its own, not modal; it only shows what it is told.
class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* owner);
    ~PreviewWindow() override;

    ParcelPreview& preview() { return preview_; }
    PreviewMapView* map() const { return map_; }

    void set_items(const FeatureItems& items, const QString& note);
    void set_selection(const Positions& selection);
    void set_corner_options(const QString& angle_text, bool corners_only);
    void set_legal_dongs(std::shared_ptr<const LegalDongTable> table);
    // Shows the parcel at `position`, fitted; a position outside the list shows nothing.
    void show_parcel(qsizetype position);
    void show_nothing(const QString& note);
    // Frees the spatial index; the next frame that needs it builds it again.
    void release_index();

private:
    void show_details();

    ParcelPreview preview_;
    PreviewMapView* map_ = nullptr;
    QLabel* lbl_name_ = nullptr;
    QLabel* lbl_address_ = nullptr;
    QLabel* lbl_measures_ = nullptr;
    QLabel* lbl_corners_ = nullptr;
    QPlainTextEdit* txt_attributes_ = nullptr;
    QPushButton* btn_fit_ = nullptr;
};

}  // namespace navrik
