// The widget tree of the main window: six bands in the content frame, each a grid.

#include "app/app.h"
#include "app/grid_cell.h"
#include "app/link_label.h"
#include "app/parcel_list_model.h"
#include "app/parcel_list_view.h"
#include "app/var_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace navrik {
namespace {

// Creates the widgets of the main window and ties them to the state kept in App. The constructor
// calls _build_ui before _wire_events, which connects signals of the widgets made here, so those
// member pointers must be set by then. Each band function makes a frame, fills its grid and
// returns it, and _build_ui places the six frames in rows 0 to 5. Option widgets are bound to
// observable values, which the commands read instead of the widgets; the encoding and coordinate
// system combos are the exception, set once from their values and afterwards read directly.
QLabel* caption(QWidget* frame, const QString& text)
{
    auto* label = new QLabel(frame);
    // Left to itself, QLabel guesses from the content whether a text is rich text; here it is
    // shown exactly as given.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Widgets are found by their member name and read out by their caption.
template <typename W>
W* named(W* widget, const char* member, const QString& accessible_name)
{
    widget->setObjectName(QString::fromLatin1(member));
    widget->setAccessibleName(accessible_name);
    // Handed back in its own type, so that creating, naming and assigning a widget to its member
    // fit in one expression.
    return widget;
}

// The frame comes without a layout; the caller puts a grid on it.
QWidget* band(QWidget* parent, const char* name)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

// The entries keep the order of the table, because _set_combobox_by_key uses a preset's index in
// the table as the index in the combo. The way back goes through the shown label, from which
// _get_key_from_combobox looks up the key.
QComboBox* preset_combo(QWidget* frame, const PresetTable& presets)
{
    auto* combo = new QComboBox(frame);  // not editable: read-only
    for (const Preset& preset : presets)
        combo->addItem(preset.label);
    return combo;
}

// In opt and opt2 the empty column 12 takes the spare width, so the widgets stay left.
constexpr int SPARE_COLUMN = 12;

}  // namespace

// The caption also serves as the accessible name. The lambda takes no argument, so the checked
// flag that `clicked` carries is dropped and a plain App command without parameters can be used.
QPushButton* App::_command_button(QWidget* frame, const QString& text, const char* name,
                                  int width, void (App::*command)())
{
    auto* button = named(new QPushButton(text, frame), name, text);
    button->setAutoDefault(false);
    set_width_chars(button, width);
    connect(button, &QPushButton::clicked, this, [this, command] { (this->*command)(); });
    return button;
}

void App::_build_ui()
{
    QGridLayout* window_grid = bare_grid(this);
    // The window's own grid has a single cell, and root fills it.
    window_grid->setRowStretch(0, 1);
    window_grid->setColumnStretch(0, 1);

    QWidget* root = band(this, "root");
    QGridLayout* grid = bare_grid(root);
    grid->setContentsMargins(8, 8, 8, 8);
    // Row 4 holds the two lists. It alone has a stretch, so extra height goes to them and the
    // other bands keep theirs.
    grid->setRowStretch(4, 1);
    // The content widens with the window: the status line can be long, since it
    // carries the map's coordinate system.
    grid->setColumnStretch(0, 1);
    place(window_grid, root, 0, 0);

    // Built in layout order, which is also the keyboard's tab order.
    place(grid, _build_top(root), 0, 0, {}, cell::EW);
    place(grid, _build_opt(root), 1, 0, gap_y(6, 2), cell::EW);
    place(grid, _build_opt2(root), 2, 0, gap_y(2, 6), cell::EW);
    place(grid, _build_sr(root), 3, 0, {}, cell::EW);
    place(grid, _build_mid(root), 4, 0, gap_y(8, 0), cell::Fill);
    place(grid, _build_bot(root), 5, 0, gap_y(10, 0), cell::EW);
}

QWidget* App::_build_top(QWidget* root)
{
    QWidget* frame = band(root, "top");
    QGridLayout* grid = bare_grid(frame);
    // Column 1 is the path entry, which takes the spare width between its caption and the button.
    grid->setColumnStretch(1, 1);

    const QString text = QStringLiteral("지적도(SHP)");
    QLabel* label = caption(frame, text);
    ent_shp = named(new QLineEdit(frame), "ent_shp", text);
    label->setBuddy(ent_shp);
    // A write to shp_path_var also reaches the observer that _wire_events attaches, which
    // schedules a load for a .shp or ZIP path. That observer comes after this binding, so building
    // the entry starts no load.
    bind(shp_path_var, ent_shp);
    QPushButton* browse = _command_button(frame, QStringLiteral("찾기"), "btn_browse", 8, &App::on_browse_shp);

    place(grid, label, 0, 0, gap_x(0, 6), cell::W);
    place(grid, ent_shp, 0, 1, {}, cell::EW);
    place(grid, browse, 0, 2, gap_x(6, 0), cell::Centred);
    return frame;
}

QWidget* App::_build_opt(QWidget* root)
{
    QWidget* frame = band(root, "opt");
    QGridLayout* grid = bare_grid(frame);
    grid->setColumnStretch(SPARE_COLUMN, 1);

    QLabel* enc_label = caption(frame, QStringLiteral("한글코드"));
    // The accessible name is taken from the caption, so the two cannot drift apart.
    cmb_enc = named(preset_combo(frame, ENC_PRESETS()), "cmb_enc", enc_label->text());
    _set_combobox_by_key(cmb_enc, ENC_PRESETS(), encoding_var.get());
    set_width_chars(cmb_enc, 9);
    enc_label->setBuddy(cmb_enc);

    QLabel* epsg_label = caption(frame, QStringLiteral("입력좌표계"));
    cmb_epsg = named(preset_combo(frame, EPSG_PRESETS()), "cmb_epsg", epsg_label->text());
    _set_combobox_by_key(cmb_epsg, EPSG_PRESETS(), epsg_var.get());
    set_width_chars(cmb_epsg, 22);
    epsg_label->setBuddy(cmb_epsg);

    QLabel* name_label = caption(frame, QStringLiteral("Name 컬럼"));
    // Starts without entries; _set_name_entries fills it with the attribute columns once a map is
    // read.
    cmb_name = named(new QComboBox(frame), "cmb_name", name_label->text());
    // Qt's own width, but growing with the column names a map brings.
    cmb_name->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Leaves room for about eight characters even while the list is empty.
    cmb_name->setMinimumContentsLength(8);
    bind(name_field_var, cmb_name);
    name_label->setBuddy(cmb_name);

    const QString merge_text = QStringLiteral("한 파일로 저장(외*.gpx)");
    chk_merge = named(new QCheckBox(merge_text, frame), "chk_merge", merge_text);
    bind(merge_one_var, chk_merge);

    place(grid, enc_label, 0, 0, {}, cell::W);
    place(grid, cmb_enc, 0, 1, gap_x(6, 12), cell::W);
    place(grid, epsg_label, 0, 2, {}, cell::W);
    place(grid, cmb_epsg, 0, 3, gap_x(6, 12), cell::W);
    place(grid, name_label, 0, 4, {}, cell::W);
    place(grid, cmb_name, 0, 5, gap_x(6, 12), cell::W);
    place(grid, chk_merge, 0, 6, {}, cell::W);
    return frame;
}

QWidget* App::_build_opt2(QWidget* root)
{
    QWidget* frame = band(root, "opt2");
    QGridLayout* grid = bare_grid(frame);
    grid->setColumnStretch(SPARE_COLUMN, 1);

    QLabel* corner_label = caption(frame, QStringLiteral("꼭지점 옵션"));
    const QString corners_text = QStringLiteral("직선 중간점 제거(꺾이는 점만)");
    chk_corners = named(new QCheckBox(corners_text, frame), "chk_corners", corners_text);
    bind(corners_only_var, chk_corners);
    corner_label->setBuddy(chk_corners);

    QLabel* angle_label = caption(frame, QStringLiteral("꺾임 판정각(°)"));
    ent_angle = named(new QLineEdit(frame), "ent_angle", angle_label->text());
    set_width_chars(ent_angle, 6);
    // The angle remains text in corner_angle_var and is passed on to the export request in that
    // form.
    bind(corner_angle_var, ent_angle);
    angle_label->setBuddy(ent_angle);
    QLabel* hint = caption(frame, QStringLiteral("(추천 8~20)"));

    place(grid, corner_label, 0, 0, {}, cell::W);
    place(grid, chk_corners, 0, 1, gap_x(6, 0), cell::W);
    // Columns 2 and 3 hold nothing and take no width, so the left gap of 14 on this caption is
    // what sets the angle apart from the checkbox.
    place(grid, angle_label, 0, 4, gap_x(14, 0), cell::W);
    place(grid, ent_angle, 0, 5, gap_x(6, 0), cell::W);
    place(grid, hint, 0, 6, gap_x(6, 0), cell::W);
    return frame;
}

QWidget* App::_build_sr(QWidget* root)
{
    QWidget* frame = band(root, "sr");
    QGridLayout* grid = bare_grid(frame);
    grid->setColumnStretch(1, 1);

    const QString text = QStringLiteral("검색");
    QLabel* label = caption(frame, text);
    ent_search = named(new QLineEdit(frame), "ent_search", text);
    bind(search_var, ent_search);
    label->setBuddy(ent_search);
    // The button and the Enter key in ent_search, connected in _wire_events, run the same
    // on_search, which reads search_var and not the entry.
    QPushButton* search = _command_button(frame, text, "btn_search", 8, &App::on_search);

    place(grid, label, 0, 0, gap_x(0, 6), cell::W);
    place(grid, ent_search, 0, 1, {}, cell::EW);
    place(grid, search, 0, 2, gap_x(6, 0), cell::Centred);
    return frame;
}

QWidget* App::_build_mid(QWidget* root)
{
    QWidget* frame = band(root, "mid");
    QGridLayout* grid = bare_grid(frame);
    // Columns 0 and 2 hold the lists and share the spare width equally; the button column between
    // them keeps its own width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);

    QLabel* left_label = caption(frame, QStringLiteral("검색된 지번"));
    QLabel* right_label = caption(frame, QStringLiteral("선택된 지번"));

    // Both models point at the same _items member, which is assigned anew in place, so the pointer
    // stays valid across loads. Their rows are positions in it, though, and mean other parcels
    // after a new map; load_cadastral therefore clears the selection and searches again after
    // replacing the items.
    left_model_ = new ParcelListModel(&_items, this);
    lst_left = named(new ParcelListView(16, frame), "lst_left", left_label->text());
    lst_left->setModel(left_model_);
    left_label->setBuddy(lst_left);

    QWidget* buttons = band(frame, "btns");
    QGridLayout* button_grid = bare_grid(buttons);
    // Keeps the three buttons stacked at the top of the frame.
    button_grid->setRowStretch(3, 1);
    constexpr Qt::Alignment top_centre = Qt::AlignHCenter | Qt::AlignTop;
    place(button_grid,
          _command_button(buttons, QStringLiteral("추가 ▶▶"), "btn_add", 10, &App::on_add_to_right),
          0, 0, gap_y(0, 6), top_centre);
    place(button_grid,
          _command_button(buttons, QStringLiteral("◀◀ 제거"), "btn_remove", 10, &App::on_remove_from_right),
          1, 0, gap_y(0, 6), top_centre);
    place(button_grid,
          _command_button(buttons, QStringLiteral("비우기"), "btn_clear", 10, &App::on_clear_right),
          2, 0, {}, top_centre);

    right_model_ = new ParcelListModel(&_items, this);
    lst_right = named(new ParcelListView(16, frame), "lst_right", right_label->text());
    lst_right->setModel(right_model_);
    right_label->setBuddy(lst_right);

    place(grid, left_label, 0, 0, {}, cell::W);
    place(grid, right_label, 0, 2, {}, cell::W);
    place(grid, lst_left, 1, 0, {}, cell::Fill);
    place(grid, buttons, 1, 1, gap_x(10, 10), cell::NS);
    place(grid, lst_right, 1, 2, {}, cell::Fill);
    return frame;
}

QWidget* App::_build_bot(QWidget* root)
{
    QWidget* frame = band(root, "bot");
    QGridLayout* grid = bare_grid(frame);
    grid->setColumnStretch(0, 1);

    lbl_status = new QLabel(frame);
    // Given an object name only: a fixed accessible name would be read out in place of the
    // changing status text.
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    // The status carries text from the map, such as its coordinate system, which must not be taken
    // for markup.
    lbl_status->setTextFormat(Qt::PlainText);
    lbl_status->setWordWrap(false);
    lbl_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One line that never widens the window: a long text is cut at the right.
    lbl_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // load_cadastral sets the status and repaints this label in the next statement, while the
    // event loop stands still, so the binding has to update the label at once.
    bind_display(status_var, lbl_status);

    QPushButton* save = _command_button(frame, QStringLiteral("GPX 저장"), "btn_save", 18, &App::on_save_gpx);

    QWidget* right = band(frame, "right");
    QGridLayout* right_grid = bare_grid(right);
    // Only the host name is shown; a press opens the full address through on_open_homepage.
    const QString home_text = QStringLiteral("제작: ") + homepage_host();
    lbl_home = named(new LinkLabel(home_text, QColor(0x1a, 0x73, 0xe8), right), "lbl_home", home_text);
    connect(lbl_home, &LinkLabel::pressed, this, &App::on_open_homepage);
    QPushButton* help = _command_button(right, QStringLiteral("도움말"), "btn_help", 7, &App::on_open_help);
    place(right_grid, lbl_home, 0, 0, {}, cell::E);
    place(right_grid, help, 0, 1, gap_x(8, 0), cell::Centred);

    place(grid, lbl_status, 0, 0, {}, cell::EW);
    place(grid, save, 0, 1, {}, cell::E);
    place(grid, right, 0, 2, gap_x(10, 0), cell::E);
    return frame;
}

}  // namespace navrik
