// The graph tab.
#include "graph_view.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "control_table.h"
#include "graph_paint.h"

namespace t5::shell {
namespace {

// fromStdString reads the bytes as UTF-8.
QString qtext(const std::string &s) { return QString::fromStdString(s); }

// Room above the image for the top value label, which sits 12 pixels above
// its level.
constexpr int image_top = 12;

}  // namespace

// ---- the drawing surface ----

graph_image_widget::graph_image_widget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("graph_im"));
    // Mouse tracking reports moves without a pressed button, so the read-out follows the pointer.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void graph_image_widget::set_image(QImage image)
{
    image_ = std::move(image);
    update();
}

void graph_image_widget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // White fills whatever the image, drawn at the top left, does not cover.
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, image_);
}

void graph_image_widget::mouseMoveEvent(QMouseEvent *event)
{
    // Only x is passed, cut to whole pixels; graph_imMouseMove turns it into the read-out.
    emit mouse_moved(static_cast<int>(event->position().x()));
    QWidget::mouseMoveEvent(event);
}

// ---- the tab ----

graph_panel::graph_panel(const t5::archive::archive_model &model, t5::lang::localization &loc, QWidget *parent)
    : QWidget(parent), model_(model), geometry_(model)
{
    setObjectName(QStringLiteral("graph_panel"));
    using p = graph_panel;
    // Pool texts 721 to 723 caption the parameter, mark time and scale labels; the two window
    // labels get their texts from geometry_ later.
    static constexpr control_row<graph_panel> rows[] = {
        {control<&p::grpar_label>, "grpar_label", 721},
        {control<&p::grpar_sel>, "grpar_sel"},
        {control<&p::gr_marktime_label>, "gr_marktime_label", 722},
        {control<&p::zas_t_combo>, "zas_t_combo"},
        {control<&p::gr_scale_label>, "gr_scale_label", 723},
        {control<&p::grmash_spin>, "grmash_spin"},
        {control<&p::grwin_size_lab>, "grwin_size_lab"},
        {control<&p::grwin_pos_lab>, "grwin_pos_lab"},
    };
    const control_table<graph_panel> controls(*this, rows);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *choices = new QHBoxLayout;
    grpar_sel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choices->addWidget(grpar_label);
    choices->addWidget(grpar_sel, 1);
    choices->addSpacing(8);
    choices->addWidget(gr_marktime_label);
    choices->addWidget(zas_t_combo);
    choices->addSpacing(8);
    choices->addWidget(gr_scale_label);
    choices->addWidget(grmash_spin);
    layout->addLayout(choices);

    auto *window_row = new QHBoxLayout;
    window_row->addWidget(grwin_size_lab, 1);
    window_row->addWidget(grwin_pos_lab, 1);
    layout->addLayout(window_row);

    // The canvas has no layout: place_canvas sets the geometry of the value labels, image, scroll
    // bar and read-out by hand on every resize.
    canvas_ = new QWidget(this);
    canvas_->setObjectName(QStringLiteral("graph_canvas"));
    canvas_->setMinimumSize(200, 120);
    canvas_->installEventFilter(this);
    layout->addWidget(canvas_, 1);
    // One label per scale level, named gr0p, gr10p, gr20p and so on from ten times the index.
    for (size_t i = 0; i < value_labels.size(); ++i) {
        value_labels[i] = new QLabel(canvas_);
        value_labels[i]->setObjectName(QStringLiteral("gr%1p").arg(i * 10));
    }
    graph_im = new graph_image_widget(canvas_);
    minpos_scroll = new QScrollBar(Qt::Horizontal, canvas_);
    minpos_scroll->setObjectName(QStringLiteral("minpos_scroll"));
    grinfo_lab = new QLabel(canvas_);
    grinfo_lab->setObjectName(QStringLiteral("grinfo_lab"));

    // Initialise: hour marks, scale 1..100 % at 100 %, an empty read-out and
    // a cleared image.
    geometry_.set_mark_kind(t5::archive::marks_hour);
    fill_mark_kinds();
    grinfo_lab->clear();
    grmash_spin->setRange(1, 100);
    grmash_spin->setValue(100);
    // The spin box's line edit is looked up among its children; when there is none, typing stays
    // possible.
    if (auto *edit = grmash_spin->findChild<QLineEdit *>())
        edit->setReadOnly(true);  // the arrows only
    // An empty scroll range until reset knows the records.
    minpos_scroll->setRange(0, 0);

    // activated fires on the operator's choice only, not on setCurrentIndex or setCurrentText.
    connect(grpar_sel, &QComboBox::activated, this, [this](int) { grpar_selChange(); });
    connect(grmash_spin, &QSpinBox::valueChanged, this, [this](int) { grmash_spinChange(); });
    connect(minpos_scroll, &QScrollBar::valueChanged, this, [this](int) { minpos_scrollChange(); });
    connect(zas_t_combo, &QComboBox::activated, this, [this](int) { zas_t_comboChange(); });
    connect(graph_im, &graph_image_widget::mouse_moved, this, &graph_panel::graph_imMouseMove);
    grpar_label->setBuddy(grpar_sel);
    gr_marktime_label->setBuddy(zas_t_combo);
    gr_scale_label->setBuddy(grmash_spin);
    controls.label(loc);
    register_name(loc, minpos_scroll, {130});
    // The first draw paints a graph at the canvas's current size, blank when there is nothing to
    // draw.
    draw();
}

void graph_panel::fill_mark_kinds()
{
    // Refills the mark kinds in the current language and selects the hour marks, with signals
    // blocked during the refill.
    const bool blocked = zas_t_combo->blockSignals(true);
    zas_t_combo->clear();
    for (const std::string &item : geometry_.mark_kind_items())
        zas_t_combo->addItem(qtext(item));
    zas_t_combo->setCurrentIndex(t5::archive::marks_hour);
    zas_t_combo->blockSignals(blocked);
}

void graph_panel::show_window_texts()
{
    grwin_size_lab->setText(qtext(geometry_.window_width_text()));
    grwin_pos_lab->setText(qtext(geometry_.window_position_text()));
}

void graph_panel::reset()
{
    // Starts a new graph: closed_ is cleared and geometry_ reset before the parameter choices are
    // refilled.
    closed_ = false;
    geometry_.reset();

    const bool blocked = grpar_sel->blockSignals(true);
    grpar_sel->clear();
    for (const std::string &item : geometry_.parameter_items())
        grpar_sel->addItem(qtext(item));
    // The parameter is found by its model field's caption text, since the combo holds texts from
    // parameter_items; with none the combo shows nothing.
    if (geometry_.parameter() >= 0)
        grpar_sel->setCurrentText(qtext(model_.text(model_.field(static_cast<t5::archive::field_index>(geometry_.parameter())).caption_id)));
    else
        grpar_sel->setCurrentIndex(-1);
    grpar_sel->blockSignals(blocked);

    grinfo_lab->clear();
    if (geometry_.nothing_to_draw()) {
        // No records, or none of the plotted fields: nothing to place.
        grwin_size_lab->clear();
        grwin_pos_lab->clear();
        draw();
        return;
    }
    // Spin and scroll are set with signals blocked so their handlers do not redraw at each step;
    // the single draw at the end paints once.
    const bool spin_blocked = grmash_spin->blockSignals(true);
    grmash_spin->setValue(geometry_.scale_percent());
    grmash_spin->blockSignals(spin_blocked);
    const bool scroll_blocked = minpos_scroll->blockSignals(true);
    // A negative maximum from geometry_ is taken as 0.
    minpos_scroll->setRange(0, std::max(0, geometry_.scroll_maximum()));
    minpos_scroll->setValue(geometry_.position());
    minpos_scroll->blockSignals(scroll_blocked);
    // The mark kind is taken from the combo's text, so the kind chosen before the reset survives
    // it.
    geometry_.set_mark_kind_by_text(zas_t_combo->currentText().toStdString());
    show_window_texts();
    draw();
}

void graph_panel::close_graph()
{
    // closed_ makes the handlers ignore input and draw paint a blank graph until the next reset.
    closed_ = true;
    const bool blocked = grpar_sel->blockSignals(true);
    grpar_sel->clear();
    grpar_sel->blockSignals(blocked);
    grinfo_lab->clear();
    grwin_size_lab->clear();
    grwin_pos_lab->clear();
    draw();
}

void graph_panel::place_canvas()
{
    const QFontMetrics fm(value_labels[0]->font());
    // The labels' column is as wide as the widest label (at least a usual
    // one), so the image takes the rest of the tab.
    int label_width = fm.horizontalAdvance(QStringLiteral("0000.00 m3/h"));
    for (QLabel *l : value_labels)
        label_width = std::max(label_width, fm.horizontalAdvance(l->text()));
    // The image starts 5 pixels right of the label column plus a 4 pixel margin; labels 80 wide
    // put it at x = 89.
    const int left = label_width + 5 + 4;
    const int scroll_height = minpos_scroll->sizeHint().height();
    const int info_height = fm.height() + 4;
    const int w = std::max(1, canvas_->width() - left - 4);
    // The height is what is left below image_top after a 6 pixel gap, the scroll bar, 2 pixels and
    // the read-out; a 300 high canvas with a 16 high bar and a 20 high read-out leaves 300 - 12 -
    // 6 - 16 - 2 - 20 = 244.
    const int h = std::max(1, canvas_->height() - image_top - 6 - scroll_height - 2 - info_height);
    graph_im->setGeometry(left, image_top, w, h);
    minpos_scroll->setGeometry(left, image_top + h + 6, w, scroll_height);
    grinfo_lab->setGeometry(left, image_top + h + 6 + scroll_height + 2, w, info_height);
    // geometry_ learns the size before the labels ask where their levels lie.
    geometry_.set_size(w, h);
    for (int32_t i = 0; i < t5::archive::graph_view::level_count; ++i) {
        QLabel *l = value_labels[static_cast<size_t>(i)];
        const int tw = fm.horizontalAdvance(l->text());
        // Each label ends 5 pixels left of the image, at its level's top from geometry_ shifted
        // down by image_top.
        l->setGeometry(left - tw - 5, image_top + geometry_.label_top(i), tw + 1, fm.height());
    }
}

void graph_panel::draw()
{
    // A closed graph or one with nothing to draw gets empty labels and a blank image.
    const bool blank = closed_ || geometry_.nothing_to_draw();
    for (size_t i = 0; i < value_labels.size(); ++i)
        value_labels[i]->setText(blank ? QString() : qtext(geometry_.scale_labels()[i]));
    // Labels get their texts before placing, since their widths decide where the image starts.
    place_canvas();
    // Painted at the screen's pixel density: sharp on a scaled screen, the
    // painter keeps the graph's own coordinates.
    const qreal ratio = std::max<qreal>(1.0, graph_im->devicePixelRatioF());
    // A 400 by 200 graph at ratio 1.5 becomes a 600 by 300 image; each side is at least 1.
    QImage image(std::max(1, static_cast<int>(std::lround(geometry_.width() * ratio))),
                 std::max(1, static_cast<int>(std::lround(geometry_.height() * ratio))), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    paint_graph(p, geometry_, blank);
    p.end();
    graph_im->set_image(std::move(image));
}

bool graph_panel::eventFilter(QObject *watched, QEvent *event)
{
    // Every canvas resize redraws, which also places the children again.
    if (watched == canvas_ && event->type() == QEvent::Resize)
        draw();
    return QWidget::eventFilter(watched, event);
}

// ---- handlers ----

void graph_panel::grpar_selChange()
{
    if (closed_)
        return;
    // An unknown text leaves geometry_ and the graph unchanged.
    if (!geometry_.choose_parameter(grpar_sel->currentText().toStdString()))
        return;
    const auto f = static_cast<t5::archive::field_index>(geometry_.parameter());
    const bool blocked = grpar_sel->blockSignals(true);
    // The combo is set back to the chosen parameter's caption with signals blocked, so the shown
    // text matches what geometry_ took.
    grpar_sel->setCurrentText(qtext(model_.text(model_.field(f).caption_id)));
    grpar_sel->blockSignals(blocked);
    draw();
    // parameter_chosen is emitted only after the graph is redrawn.
    emit parameter_chosen();
}

void graph_panel::grmash_spinChange()
{
    if (grmash_spin->value() == 0)
        grmash_spin->setValue(1);
    if (closed_ || geometry_.nothing_to_draw())
        return;
    // Only the window width text changes with the scale; the position text stays.
    geometry_.set_scale_percent(grmash_spin->value());
    grwin_size_lab->setText(qtext(geometry_.window_width_text()));
    draw();
}

void graph_panel::minpos_scrollChange()
{
    if (closed_ || geometry_.nothing_to_draw())
        return;
    // Scrolling moves the window, so only the position text changes.
    geometry_.set_position(minpos_scroll->value());
    grwin_pos_lab->setText(qtext(geometry_.window_position_text()));
    draw();
}

void graph_panel::zas_t_comboChange()
{
    geometry_.set_mark_kind_by_text(zas_t_combo->currentText().toStdString());
    const bool blocked = zas_t_combo->blockSignals(true);
    // The combo is set to the kind geometry_ actually took, in case the text matched none.
    zas_t_combo->setCurrentIndex(geometry_.mark_kind());
    zas_t_combo->blockSignals(blocked);
    draw();
}

void graph_panel::graph_imMouseMove(int x)
{
    // The read-out is empty on a closed graph.
    grinfo_lab->setText(closed_ ? QString() : qtext(geometry_.readout(x)));
}

void graph_panel::language_changed()
{
    // The kinds are refilled in the new language, which selects hour marks again, and
    // zas_t_comboChange applies that choice and redraws; window texts are rewritten only when
    // there is a graph.
    fill_mark_kinds();
    zas_t_comboChange();
    if (!closed_ && !geometry_.nothing_to_draw())
        show_window_texts();
}

}  // namespace t5::shell
