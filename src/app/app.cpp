#include "app/app.h"

#include "app/accessible_pick.h"
#include "app/dialogs.h"
#include "app/parcel_list_view.h"
#include "app/path_drop.h"
#include "cadastral/shapefile_archive.h"
#include "common/whitespace.h"
#include "common/app_info.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace navrik {

App::App(Dialogs* dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    if (!dialogs_) {
        own_dialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = own_dialogs_.get();
    }
    setWindowTitle(APP_TITLE + QLatin1Char(' ') + APP_VERSION);
    setMinimumSize(900, 560);
    resize(960, 600);
    // The state values and data fields start with their member initialisers.
    _build_ui();
    _wire_events();
}

App::~App() = default;

void App::_wire_events()
{
    connect(ent_search, &QLineEdit::returnPressed, this, &App::on_search);
    connect(lst_left, &ParcelListView::left_double_clicked, this, &App::on_add_to_right);
    // `activated` comes from the user's pick only, also of the entry already shown;
    // the program's own setCurrentIndex raises none. A pick made through the
    // accessibility interface raises it too.
    for (QComboBox* combo : {cmb_enc, cmb_epsg, cmb_name})
        accept_accessible_picks(combo);
    connect(cmb_enc, &QComboBox::activated, this, [this] { load_cadastral(); });
    connect(cmb_epsg, &QComboBox::activated, this, [this] { load_cadastral(); });
    connect(cmb_name, &QComboBox::activated, this, [this] { on_name_field_changed(); });
    shp_path_var.observe([this](const QString&) { _auto_load_after_shp_change(); });
    // A map dragged from the file manager onto the window or the path entry is written
    // like a path picked with "찾기".
    for (QWidget* target : {static_cast<QWidget*>(this), static_cast<QWidget*>(ent_shp)})
        accept_map_path_drops(target, [this](const QString& path) { shp_path_var.set(path); });
    _wire_preview();
    _wire_lot_list();
    _wire_export();
}

void App::_set_combobox_by_key(QComboBox* cmb, const PresetTable& presets, const QString& key)
{
    cmb->setCurrentIndex(preset_index_of_key(presets, key));
}

QString App::_get_key_from_combobox(const QComboBox* cmb, const PresetTable& presets)
{
    return preset_key_of_label(presets, cmb->currentText());
}

void App::on_browse_shp()
{
    const std::optional<QString> chosen = dialogs_->open_file(
        this, QStringLiteral("지적도 SHP 선택"),
        {QStringLiteral("Shapefile (*.shp)"), QStringLiteral("All files (*.*)"),
         QStringLiteral("Shapefile ZIP (*.zip)")});
    if (chosen)
        shp_path_var.set(*chosen);
}

void App::_auto_load_after_shp_change()
{
    // A written path, even the same one again, asks afresh which set of an archive to read.
    _archive_pick.reset();
    const QString path = trim_ws(shp_path_var.get());
    // Each qualifying write gets its own run; the load reads the path when it runs.
    if (path.toLower().endsWith(QStringLiteral(".shp")) || is_zip_path(path))
        QTimer::singleShot(50, this, &App::load_cadastral);
}

void App::_set_status(const QString& text)
{
    status_var.set(text);
}

void App::_show_box(const Box& box)
{
    dialogs_->message(box.kind, box.title, box.text, this);
}

void App::_show_outcome(const Outcome& outcome)
{
    // The box first; its status only once the user has closed it.
    if (outcome.box)
        _show_box(*outcome.box);
    if (outcome.status)
        _set_status(*outcome.status);
}

}  // namespace navrik
