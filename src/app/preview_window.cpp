#include "app/preview_window.h"

#include "app/preview_map_view.h"
#include "places/legal_dong_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace navrik {

namespace {

QLabel* text_label(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("preview_window"));
    setWindowTitle(QStringLiteral("필지 미리보기"));
    setMinimumSize(480, 420);
    resize(720, 680);

    map_ = new PreviewMapView(preview_, this);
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
    grid->addWidget(lbl_name_, 1, 0);
    grid->addWidget(btn_fit_, 1, 1, Qt::AlignRight);
    grid->addWidget(lbl_address_, 2, 0, 1, 2);
    grid->addWidget(lbl_measures_, 3, 0, 1, 2);
    grid->addWidget(lbl_corners_, 4, 0, 1, 2);
    grid->addWidget(txt_attributes_, 5, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    show_details();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::set_items(const FeatureItems& items, const QString& note)
{
    preview_.set_items(items, note);
    map_->parcel_changed();
    show_details();
}

void PreviewWindow::set_selection(const Positions& selection)
{
    preview_.set_selection(selection);
    map_->update();
}

void PreviewWindow::set_corner_options(const QString& angle_text, bool corners_only)
{
    preview_.set_corner_options(angle_text, corners_only);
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
}

void PreviewWindow::show_nothing(const QString& note)
{
    preview_.show_nothing(note);
    map_->parcel_changed();
    show_details();
}

void PreviewWindow::release_index()
{
    preview_.release_index();
}

void PreviewWindow::show_details()
{
    lbl_name_->setText(preview_.name());
    const std::optional<QString> address = preview_.address();
    lbl_address_->setText(address.value_or(QString()));
    lbl_address_->setVisible(address.has_value());
    lbl_measures_->setText(preview_.measures_text());
    lbl_corners_->setText(preview_.corner_note());
    txt_attributes_->setPlainText(preview_.attribute_lines().join(u'\n'));
    txt_attributes_->moveCursor(QTextCursor::Start);
}

}  // namespace navrik
