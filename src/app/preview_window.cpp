/*
 * Builds the map window and keeps its map, cursor line and detail labels in step with one shared
 * preview_. Each setter changes preview_ first and then tells the map what kind of change it was,
 * because the map reads the same object by reference and cannot notice a change by itself.
 * parcel_changed fits a new parcel, while corners_changed and scene_changed leave the view where
 * it is. show_details then refills the labels below the map, and show_cursor rewrites the cursor
 * line, which also follows the map's own cursor_changed signal.
 */
#include "app/preview_window.h"

#include "app/preview_map_view.h"
#include "cadastral/map_plane.h"
#include "places/legal_dong_table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

namespace navrik {

namespace {

// Plain text keeps names and addresses from the map's data from being read as markup; wrapping
// lets a long one grow downwards instead of widening the window.
QLabel* text_label(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// One entry of the legend: a swatch of the outline as the map draws it, and its name.
void add_legend_entry(QHBoxLayout* row, QWidget* parent, const QColor& colour, double width, const QBrush& fill,
                      const QString& text)
{
    const int side = parent->fontMetrics().height();
    const qreal ratio = parent->devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: with a font height of 16
    // and a ratio of 2 it holds 48 x 32 pixels and is drawn on as 24 x 16.
    QPixmap swatch(QSize(side * 3 / 2, side) * ratio);
    swatch.setDevicePixelRatio(ratio);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width));
    painter.setBrush(fill);
    // The inset of 2 leaves room for the outer half of the pen, 1.5 for the widest outline in the
    // legend, so no edge is cut off.
    painter.drawRect(QRectF(2, 2, side * 1.5 - 4, side - 4));
    // Painting has to end before the label takes its copy of the pixmap.
    painter.end();
    auto* mark = new QLabel(parent);
    mark->setPixmap(swatch);
    auto* name = new QLabel(text, parent);
    name->setTextFormat(Qt::PlainText);
    row->addWidget(mark);
    row->addWidget(name);
    row->addSpacing(side / 2);
}

// Colours come from the map's own constants, so a change there reaches the legend too; the pen
// widths and the fill are given here.
QWidget* legend(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("map_legend"));
    box->setAccessibleName(QStringLiteral("범례"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    add_legend_entry(row, box, PreviewMapView::FOUND, 2.0, QBrush(Qt::NoBrush), QStringLiteral("검색된 지번"));
    add_legend_entry(row, box, PreviewMapView::SELECTED, 2.0, QBrush(Qt::NoBrush), QStringLiteral("선택된 지번"));
    add_legend_entry(row, box, PreviewMapView::CURRENT, 3.0, QBrush(PreviewMapView::CURRENT_FILL), QStringLiteral("현재 필지"));
    return box;
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("preview_window"));
    setWindowTitle(QStringLiteral("필지 미리보기"));
    setMinimumSize(480, 420);
    resize(720, 680);

    map_ = new PreviewMapView(preview_, this);
    connect(map_, &PreviewMapView::current_requested, this, &PreviewWindow::make_current);
    connect(map_, &PreviewMapView::cursor_changed, this, &PreviewWindow::show_cursor);
    lbl_cursor_ = new QLabel(this);
    lbl_cursor_->setObjectName(QStringLiteral("lbl_cursor"));
    lbl_cursor_->setAccessibleName(QStringLiteral("커서 위치"));
    lbl_cursor_->setTextFormat(Qt::PlainText);
    lbl_cursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The line is empty while there is no place to show; one line of height is kept so that the
    // map does not change size as the text comes and goes.
    lbl_cursor_->setMinimumHeight(lbl_cursor_->fontMetrics().height());
    lbl_name_ = text_label(this, "lbl_preview_name");
    QFont bold = lbl_name_->font();
    bold.setBold(true);
    lbl_name_->setFont(bold);
    lbl_address_ = text_label(this, "lbl_address");
    lbl_measures_ = text_label(this, "lbl_measures");
    lbl_corners_ = text_label(this, "lbl_corners");
    btn_fit_ = new QPushButton(QStringLiteral("필지에 맞춤 (Home)"), this);
    btn_fit_->setObjectName(QStringLiteral("btn_fit"));
    btn_fit_->setAutoDefault(false);
    connect(btn_fit_, &QPushButton::clicked, map_, &PreviewMapView::fit_current);

    txt_attributes_ = new QPlainTextEdit(this);
    txt_attributes_->setObjectName(QStringLiteral("txt_attributes"));
    txt_attributes_->setAccessibleName(QStringLiteral("필지 속성"));
    txt_attributes_->setReadOnly(true);
    txt_attributes_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt_attributes_->setMaximumHeight(txt_attributes_->fontMetrics().lineSpacing() * 8 + 12);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(4);
    grid->addWidget(map_, 0, 0, 1, 2);
    grid->addWidget(lbl_cursor_, 1, 0);
    QWidget* legend_box = legend(this);
    grid->addWidget(legend_box, 1, 1, Qt::AlignRight);
    grid->addWidget(lbl_name_, 2, 0);
    grid->addWidget(btn_fit_, 2, 1, Qt::AlignRight);
    grid->addWidget(lbl_address_, 3, 0, 1, 2);
    grid->addWidget(lbl_measures_, 4, 0, 1, 2);
    grid->addWidget(lbl_corners_, 5, 0, 1, 2);
    grid->addWidget(txt_attributes_, 6, 0, 1, 2);
    // Extra height goes to the map's row alone, and extra width to the left column, so the legend
    // and the fit button keep to the right edge.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    // The cursor line and the legend come on top of the old height: the map keeps its size.
    resize(720, 680 + std::max(lbl_cursor_->sizeHint().height(), legend_box->sizeHint().height()) + grid->spacing());
    // Fills the labels from the still empty preview, which also settles whether the address row is
    // visible.
    show_details();
}

PreviewWindow::~PreviewWindow()
{
    // Closing takes the focus from the map, which then tells the cursor line: by then
    // the labels are going, so the map speaks to this window no more.
    disconnect(map_, nullptr, this, nullptr);
}

void PreviewWindow::set_items(const FeatureItems& items, const QString& note, const QString& map_name)
{
    // The old map's system goes with it; its owner gives the new one.
    plane_.reset();
    preview_.set_items(items, note);
    setWindowTitle(QStringLiteral("지도 - ") + map_name);
    // Ends a whole-map display left over from the previous map, which would otherwise stay drawn
    // with no current parcel.
    map_->hide_map();
    map_->parcel_changed();
    show_details();
    show_cursor();
}

// Call it after set_items, which drops the plane; with a null plane the cursor line leaves out X
// and Y.
void PreviewWindow::set_plane(std::shared_ptr<const MapPlane> plane)
{
    plane_ = std::move(plane);
    show_cursor();
}

// The layers decide which of overlapping parcels is on top, and so which one the
// cursor line names: it follows every change of them.
void PreviewWindow::set_selection(const Positions& selection)
{
    preview_.set_selection(selection);
    map_->scene_changed();
    show_cursor();
}

void PreviewWindow::set_found(const Positions& found)
{
    preview_.set_found(found);
    map_->scene_changed();
    show_cursor();
}

void PreviewWindow::set_corner_options(const QString& angle_text, bool corners_only)
{
    preview_.set_corner_options(angle_text, corners_only);
    // The view stays put, and only the corner note is set again, so the attribute box keeps its
    // scroll position.
    map_->corners_changed();
    lbl_corners_->setText(preview_.corner_note());
}

void PreviewWindow::set_legal_dongs(std::shared_ptr<const LegalDongTable> table)
{
    preview_.set_legal_dongs(std::move(table));
    show_details();
}

void PreviewWindow::show_parcel(qsizetype position)
{
    preview_.show(position);
    map_->parcel_changed();
    show_details();
    show_cursor();
}

void PreviewWindow::show_nothing(const QString& note)
{
    preview_.show_nothing(note);
    map_->parcel_changed();
    show_details();
    show_cursor();
}

void PreviewWindow::show_whole_map(const QString& note)
{
    preview_.show_nothing(note);
    // The parcel is not announced as new here, since fit_whole_map chooses the view.
    map_->corners_changed();
    map_->fit_whole_map();
    show_details();
}

// Differs from show_parcel in the map call alone: corners_changed does not fit the parcel, so the
// view stays where the user clicked.
void PreviewWindow::make_current(qsizetype position)
{
    preview_.show(position);
    map_->corners_changed();
    show_details();
    show_cursor();
}

void PreviewWindow::show_cursor()
{
    // Latitude first, as Korean maps and GPS units write it; the map's own X north
    // and Y east as the parcel sheet has them; the lot number under the mouse.
    QString text;
    if (const std::optional<XY> at = map_->cursor_lon_lat()) {
        // XY holds the longitude in x and the latitude in y, so they are swapped for display: x
        // 127, y 37.5 reads "위도 37.5000000, 경도 127.0000000". The seventh decimal is about a
        // centimetre of latitude.
        text = QStringLiteral("위도 %1, 경도 %2").arg(at->y, 0, 'f', 7).arg(at->x, 0, 'f', 7);
        if (plane_ && plane_->projected()) {
            // The conversion works on lists, so one point goes in; a point without a result just
            // leaves X and Y out.
            const std::vector<std::optional<PlanePoint>> plane = plane_->from_wgs84({LonLatPoint{at->x, at->y}});
            if (!plane.empty() && plane.front())
                text += QStringLiteral(" · X %1, Y %2")
                            .arg(plane.front()->x_north, 0, 'f', 2)
                            .arg(plane.front()->y_east, 0, 'f', 2);
        }
        const qsizetype under = preview_.parcel_at(at->x, at->y);
        if (under >= 0)
            text += QStringLiteral(" · ") + preview_.items().name_raw(under);
    }
    // The mouse can move without changing the text; text and accessible description are set
    // together, so both are current already.
    if (text == lbl_cursor_->text())
        return;
    lbl_cursor_->setText(text);
    // Qt 6.4 gives a label with a name its name alone on the accessibility bus.
    lbl_cursor_->setAccessibleDescription(text);
}

void PreviewWindow::release_index()
{
    // Nothing is repainted here: the map only marks its frame as stale for the next paint.
    preview_.release_index();
    map_->index_released();
}

void PreviewWindow::show_details()
{
    lbl_name_->setText(preview_.name());
    const std::optional<QString> address = preview_.address();
    lbl_address_->setText(address.value_or(QString()));
    // A parcel without an address gives up the row altogether instead of leaving a blank line.
    lbl_address_->setVisible(address.has_value());
    lbl_measures_->setText(preview_.measures_text());
    lbl_corners_->setText(preview_.corner_note());
    txt_attributes_->setPlainText(preview_.attribute_lines().join(u'\n'));
    // New attributes are shown from their first line, however far the last ones were scrolled.
    txt_attributes_->moveCursor(QTextCursor::Start);
}

}  // namespace navrik
