#pragma once

#include "app/help_file.h"
#include "app/observable_value.h"
#include "cadastral/cadastral_layer.h"
#include "cadastral/cadastral_load.h"
#include "cadastral/feature_item.h"
#include "cadastral/presets.h"
#include "common/notice.h"
#include "lotlist/lot_workbook.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace navrik {

class Dialogs;
class DistrictExtents;
class LegalDongTable;
class LinkLabel;
class LotIndex;
class LotListDialog;
class MapPlane;
class ParcelListModel;
class ParcelListView;
class PreviewWindow;
class SheetPdfJob;
struct ExportRequest;

// The main window and the owner of all state of a run. Commands run on the event
// loop, each to its end, and report through the status line and modal boxes.
// State and commands are public so tests can drive the window as the events do.
class App : public QWidget {
    Q_OBJECT
public:
    // `dialogs` shows every box and the file dialog; the Qt one when null.
    explicit App(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~App() override;

    // Option values, bound to their widgets.
    TextVar shp_path_var;
    TextVar encoding_var{QStringLiteral("auto")};  // initial key of cmb_enc only
    TextVar epsg_var{QStringLiteral("AUTO")};      // initial key of cmb_epsg only
    TextVar name_field_var;
    TextVar search_var;
    TextVar status_var{QStringLiteral("SHP를 선택하세요.")};
    BoolVar merge_one_var{false};
    BoolVar corners_only_var{true};
    TextVar corner_angle_var{QStringLiteral("12")};

    // The loaded map, its parcels, and the positions behind the two lists.
    std::optional<CadastralLayer> _gdf;
    FeatureItems _items;
    Positions _left_idx;
    Positions _right_idx;

    // The .shp entry the user picked in an archive that holds several, kept for
    // reloads of that archive (another encoding or coordinate system) until the
    // path is written again.
    struct ArchivePick {
        QString archive_path;
        QString entry;
    };
    std::optional<ArchivePick> _archive_pick;

    // A load that runs longer than this shows its percentage in the status line.
    int progress_after_ms = 1000;
    // The parcel sheet paints pages for this long per turn of the event loop.
    int sheet_slice_ms = 40;
    // Off, the sheet is written exactly as painted, without its pages' georeferencing:
    // the pages' look with and without it can then be compared.
    bool sheet_georeferenced = true;

    // Where help.txt is looked for; tests point it at their own folders.
    std::function<HelpPlaces()> help_places = current_help_places;

    // After a load, the checks of the map's datum and of its PNUs against their
    // districts. Always on; the benchmark measures the load without them too.
    bool place_checks = true;

    QLineEdit* ent_shp = nullptr;
    QComboBox* cmb_enc = nullptr;
    QComboBox* cmb_epsg = nullptr;
    QComboBox* cmb_name = nullptr;
    QCheckBox* chk_merge = nullptr;
    QCheckBox* chk_corners = nullptr;
    QLineEdit* ent_angle = nullptr;
    QLineEdit* ent_search = nullptr;
    ParcelListView* lst_left = nullptr;
    ParcelListView* lst_right = nullptr;
    LinkLabel* lbl_home = nullptr;
    QLabel* lbl_status = nullptr;

    static void _set_combobox_by_key(QComboBox* cmb, const PresetTable& presets, const QString& key);
    static QString _get_key_from_combobox(const QComboBox* cmb, const PresetTable& presets);

    void on_browse_shp();
    void _auto_load_after_shp_change();

    void load_cadastral();
    void on_name_field_changed();

    void on_search();
    void _refresh_left(const Positions& indices);
    void _refresh_right();
    void on_add_to_right();
    void on_remove_from_right();
    void on_clear_right();

    void on_save_gpx();

    void on_open_homepage();
    void on_open_help();

    // The parcel preview (app_preview.cpp): opened on a row of either list.
    enum class ItemsChange { NewMap, NameColumn };
    void on_open_preview(ParcelListView* list, int row);
    // "지도에서 선택": the same window, on the row's parcel, or whole without a row.
    void on_open_map(ParcelListView* list, int row);

    // "지번 목록으로 추가" (app_lot_list.cpp): a list of lot numbers from the clipboard
    // or a file, matched against the map; the dialog stays open until it is closed.
    void on_paste_lot_list();
    void on_open_lot_list_file();
    LotListDialog* lot_list_dialog() const { return lot_list_dialog_; }

    // "다른 형식으로 저장" (app_export.cpp) in the context menu of "선택된 지번": the
    // selection for Google Earth, as a PDF parcel sheet, and as a CSV corner table.
    // The sheet is written while the window goes on; its action waits meanwhile.
    void on_save_kml();
    void on_save_sheet_pdf();
    void on_save_corner_csv();
    bool sheet_pdf_running() const;

private:
    void _build_ui();
    void _wire_events();

    QWidget* _build_top(QWidget* root);
    QWidget* _build_opt(QWidget* root);
    QWidget* _build_opt2(QWidget* root);
    QWidget* _build_sr(QWidget* root);
    QWidget* _build_mid(QWidget* root);
    QWidget* _build_bot(QWidget* root);
    QPushButton* _command_button(QWidget* frame, const QString& text, const char* name, int width,
                                 void (App::*command)());

    void _set_status(const QString& text);
    // What "추가 ▶▶" and "◀◀ 제거" do, for the rows of the found list or any other
    // positions (the picks on the map): `rows` index into `found`, and into `_right_idx`.
    void _add_to_right(const Positions& found, const std::vector<qsizetype>& rows);
    void _remove_from_right(std::vector<qsizetype> rows);
    void _show_box(const Box& box);
    void _show_outcome(const Outcome& outcome);
    void _set_name_entries(const QStringList& columns);
    bool _warn_if_outside_korea();
    void _warn_if_datum_unknown();
    void _warn_if_pnus_disagree();
    void _warn_about_place();
    std::shared_ptr<const DistrictExtents> _district_extents();
    std::optional<QString> _choose_archive_entry(const QString& archive_path, const QStringList& entries);
    ProgressFn _status_progress(int from_percent, int to_percent);

    void _wire_preview();
    qsizetype _position_of_row(const ParcelListView* list, int row) const;
    void _preview_follow(ParcelListView* list, int row);
    void _preview_list_refilled(ParcelListView* list);
    void _preview_before_load();
    void _preview_items_replaced(ItemsChange change);
    void _preview_options_changed();
    PreviewWindow* _preview_window();
    void _map_toggle(qsizetype position);
    void _map_add(const Positions& positions);
    std::shared_ptr<const MapPlane> _map_plane();
    std::shared_ptr<const LegalDongTable> _legal_dong_table();
    std::optional<QString> _parcel_address(qsizetype position);

    void _wire_export();
    ExportRequest _export_request() const;
    std::shared_ptr<const LegalDongTable> _export_legal_dongs();

    void _wire_lot_list();
    void _open_lot_list(const QString& text, Workbook workbook = {});
    void _open_lot_list_file(const QString& path);
    void _add_lot_list();
    void _lot_index_drop();

    std::unique_ptr<Dialogs> own_dialogs_;
    Dialogs* dialogs_;
    ParcelListModel* left_model_ = nullptr;
    ParcelListModel* right_model_ = nullptr;
    QElapsedTimer load_clock_;  // since the start of the current load
    int shown_percent_ = -1;    // the last percentage the status line showed
    PreviewWindow* preview_ = nullptr;          // made at its first opening
    ParcelListView* preview_source_ = nullptr;  // the list its parcel came from
    QString map_file_name_;                     // of the map `_items` came from
    std::shared_ptr<const LegalDongTable> legal_dongs_;  // read at the first need
    std::shared_ptr<const DistrictExtents> district_extents_;  // read at the first map with PNUs
    std::shared_ptr<const LotIndex> lot_index_;          // built at the first list
    LotListDialog* lot_list_dialog_ = nullptr;           // while it is open
    QPointer<SheetPdfJob> sheet_pdf_job_;                // while a parcel sheet is written
    QAction* act_save_sheet_pdf_ = nullptr;
};

// The homepage address (a build setting) and the host name the link label shows.
QString homepage_url();
QString homepage_host();

}  // namespace navrik
