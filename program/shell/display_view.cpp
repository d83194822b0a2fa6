// The display panel of the parameters tab.
#include "display_view.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "control_table.h"

namespace t5::shell {

// model_ and loc_ are kept by reference, so both must outlive the panel.
display_panel::display_panel(t5::archive::archive_model &model, t5::lang::localization &loc, QWidget *parent)
    : QWidget(parent), model_(model), loc_(loc)
{
    setObjectName(QStringLiteral("display_panel"));
    using p = display_panel;
    // Pool numbers 136 to 138 caption the three radio buttons and 145 and 146 the start and end
    // labels; the day, month and time controls and the interval list have no caption.
    static constexpr control_row<display_panel> rows[] = {
        {control<&p::arc_otobr_box>, "arc_otobr_box", 134},
        {control<&p::arc_selogr_gr>, "arc_selogr_gr", 135},
        {control<&p::arc_selogr_items, 0>, "arc_selogr_item_0", 136},
        {control<&p::arc_selogr_items, 1>, "arc_selogr_item_1", 137},
        {control<&p::arc_selogr_items, 2>, "arc_selogr_item_2", 138},
        {control<&p::arc_timed_sel_gr>, "arc_timed_sel_gr", 139},
        {control<&p::startdiap_label>, "startdiap_label", 145},
        {control<&p::enddiap_label>, "enddiap_label", 146},
        {control<&p::startdiap_chislo_edit>, "startdiap_chislo_edit"},
        {control<&p::enddiap_chislo_edit>, "enddiap_chislo_edit"},
        {control<&p::startdiap_month_combo>, "startdiap_month_combo"},
        {control<&p::enddiap_month_combo>, "enddiap_month_combo"},
        {control<&p::startdiap_time>, "startdiap_time"},
        {control<&p::enddiap_time>, "enddiap_time"},
        {control<&p::timediap_apply>, "timediap_apply", 147},
        {control<&p::arc_nshut_sel_gr>, "arc_nshut_sel_gr", 140},
        {control<&p::arc_noshut_list>, "arc_noshut_list"},
        {control<&p::err_realtime_checkb>, "err_realtime_checkb", 150},
    };
    const control_table<display_panel> controls(*this, rows);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(arc_otobr_box);
    // The whole box starts disabled; set_choosable enables it once the views have records.
    arc_otobr_box->setEnabled(false);
    auto *box = new QGridLayout(arc_otobr_box);

    auto *sel = new QVBoxLayout(arc_selogr_gr);
    // Each radio button's id is its index: 0 whole archive, 1 time range, 2 interval;
    // arc_selogr_grClick passes the id on as the display mode.
    arc_selogr_group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        arc_selogr_group->addButton(arc_selogr_items[static_cast<size_t>(i)], i);
        sel->addWidget(arc_selogr_items[static_cast<size_t>(i)]);
    }
    // Whole archive is checked at start, matching the range and interval boxes hidden below.
    arc_selogr_items[0]->setChecked(true);
    box->addWidget(arc_selogr_gr, 0, 0);

    auto *timed = new QGridLayout(arc_timed_sel_gr);
    // Days 1 to 31 fit any month; month_comboChange lowers the maximum to the chosen month's
    // length.
    for (QSpinBox *day : {startdiap_chislo_edit, enddiap_chislo_edit})
        day->setRange(1, 31);
    // Month names are pool texts 200 to 211, so a combo index is the month number less one.
    for (QComboBox *month : {startdiap_month_combo, enddiap_month_combo})
        for (int m = 0; m < 12; ++m)
            month->addItem(pool_qtext(loc_, 200 + m));
    // Times show hours and minutes only, as range_bounds holds no seconds.
    for (QTimeEdit *time : {startdiap_time, enddiap_time})
        time->setDisplayFormat(QStringLiteral("HH:mm"));
    timed->addWidget(startdiap_label, 0, 0);
    timed->addWidget(startdiap_chislo_edit, 0, 1);
    timed->addWidget(startdiap_month_combo, 0, 2);
    timed->addWidget(startdiap_time, 0, 3);
    timed->addWidget(enddiap_label, 1, 0);
    timed->addWidget(enddiap_chislo_edit, 1, 1);
    timed->addWidget(enddiap_month_combo, 1, 2);
    timed->addWidget(enddiap_time, 1, 3);
    timed->addWidget(timediap_apply, 2, 3);
    box->addWidget(arc_timed_sel_gr, 0, 1);
    arc_timed_sel_gr->setVisible(false);

    auto *nshut = new QVBoxLayout(arc_nshut_sel_gr);
    nshut->addWidget(arc_noshut_list);
    box->addWidget(arc_nshut_sel_gr, 0, 2);
    arc_nshut_sel_gr->setVisible(false);
    box->setColumnStretch(2, 1);

    // Checked before the toggled connection below exists, so this first state is not passed to the
    // model.
    err_realtime_checkb->setChecked(true);
    box->addWidget(err_realtime_checkb, 1, 0, 1, 3);

    // The range's day is named by its label, its month and time with it.
    startdiap_label->setBuddy(startdiap_chislo_edit);
    enddiap_label->setBuddy(enddiap_chislo_edit);
    controls.label(loc);
    // The month combos and time edits have no labels of their own, so their names come from the
    // range labels' texts, the times with pool text 854 added.
    register_name(loc, startdiap_month_combo, {145});
    register_name(loc, enddiap_month_combo, {146});
    register_name(loc, startdiap_time, {145, 854});
    register_name(loc, enddiap_time, {146, 854});
    register_name(loc, arc_noshut_list, {140});

    // idClicked fires only on clicks, not on the setChecked calls in show_whole_archive and
    // check_whole, so those never reach arc_selogr_grClick.
    connect(arc_selogr_group, &QButtonGroup::idClicked, this, [this](int) { arc_selogr_grClick(); });
    connect(arc_noshut_list, &QListWidget::itemClicked, this, [this] { arc_noshut_listClick(); });
    // Any edit of a day or time enables Apply unless fill_range_controls is writing the values.
    for (QSpinBox *s : {startdiap_chislo_edit, enddiap_chislo_edit})
        connect(s, &QSpinBox::valueChanged, this, [this] { chang_d(); });
    for (QTimeEdit *t : {startdiap_time, enddiap_time})
        connect(t, &QTimeEdit::timeChanged, this, [this] { chang_d(); });
    // A month change enables Apply and caps the day to that month's length.
    connect(startdiap_month_combo, &QComboBox::currentIndexChanged, this,
            [this] { month_comboChange(startdiap_month_combo, startdiap_chislo_edit); });
    connect(enddiap_month_combo, &QComboBox::currentIndexChanged, this,
            [this] { month_comboChange(enddiap_month_combo, enddiap_chislo_edit); });
    connect(timediap_apply, &QPushButton::clicked, this, &display_panel::timediap_applyClick);
    // The check goes straight to the model, with no rebuild.
    connect(err_realtime_checkb, &QCheckBox::toggled, this, [this](bool on) { model_.set_warn_clock_errors(on); });
}

void display_panel::set_choosable(bool on) { arc_otobr_box->setEnabled(on); }

// Range controls are refreshed before the interval list; each step skips itself when its choice is
// already in use.
void display_panel::follow_rebuild()
{
    fill_range_controls();
    refill_interval_list();
}

void display_panel::show_record_parts(bool date, bool time)
{
    for (QWidget *w : {static_cast<QWidget *>(startdiap_chislo_edit), static_cast<QWidget *>(startdiap_month_combo),
                       static_cast<QWidget *>(enddiap_chislo_edit), static_cast<QWidget *>(enddiap_month_combo)})
        w->setVisible(date);
    startdiap_time->setVisible(time);
    enddiap_time->setVisible(time);
}

// Does nothing when whole archive is already chosen; otherwise checks it, sets whole mode in the
// model and hides both detail boxes, without asking for a rebuild.
void display_panel::show_whole_archive()
{
    if (arc_selogr_group->checkedId() != 0) {
        arc_selogr_items[0]->setChecked(true);
        model_.set_display_mode(t5::archive::mode_whole);
        arc_timed_sel_gr->setVisible(false);
        arc_nshut_sel_gr->setVisible(false);
    }
}

// Unlike show_whole_archive, the model's mode and the boxes' visibility stay as they are.
void display_panel::check_whole()
{
    if (arc_selogr_group->checkedId() != 0)
        arc_selogr_items[0]->setChecked(true);
}

void display_panel::relabel_months()
{
    // Keeps the chosen month by its text before the change; the first month
    // when none matches.
    for (QComboBox *c : {startdiap_month_combo, enddiap_month_combo}) {
        const QString before = c->currentText();
        int chosen = 0;
        // Each month name is compared in Russian and in English, so a choice survives a switch
        // between the two; with several matches the last wins.
        for (int m = 0; m < 12; ++m)
            for (uint8_t lang : {t5::lang::russian, t5::lang::english})
                if (before == QString::fromStdString(loc_.text(200 + m, lang)))
                    chosen = m;
        // Signals are blocked so relabelling and restoring the index do not run month_comboChange
        // and enable Apply; the earlier blocking state is restored afterwards.
        const bool blocked = c->blockSignals(true);
        for (int m = 0; m < 12; ++m)
            c->setItemText(m, pool_qtext(loc_, 200 + m));
        c->setCurrentIndex(chosen);
        c->blockSignals(blocked);
    }
}

void display_panel::arc_selogr_grClick()
{
    const int item = arc_selogr_group->checkedId();
    // A checked id of -1 (none checked) is sent as 0, whole archive.
    model_.set_display_mode(item < 0 ? 0 : item);
    switch (item) {
    case 1:
        arc_nshut_sel_gr->setVisible(false);
        arc_timed_sel_gr->setVisible(true);
        // With range_applied at -1 during the rebuild, fill_range_controls loads the model's
        // bounds into the controls; after it Apply is disabled and range_applied set to 0.
        model_.set_range_applied(-1);
        emit rebuild_requested();
        timediap_apply->setEnabled(false);
        model_.set_range_applied(0);
        break;
    case 2:
        arc_nshut_sel_gr->setVisible(true);
        arc_timed_sel_gr->setVisible(false);
        // A chosen interval of -1 makes refill_interval_list reload the list during the rebuild;
        // then the first interval, if any, is chosen as if clicked.
        model_.set_chosen_interval(-1);
        emit rebuild_requested();
        if (arc_noshut_list->count() > 0) {
            arc_noshut_list->setCurrentRow(0);
            arc_noshut_listClick();
        }
        break;
    // Whole archive and any other id: both boxes hidden, the range marked unapplied.
    default:
        arc_nshut_sel_gr->setVisible(false);
        arc_timed_sel_gr->setVisible(false);
        model_.set_range_applied(-1);
        emit rebuild_requested();
        break;
    }
}

void display_panel::arc_noshut_listClick()
{
    const int row = arc_noshut_list->currentRow();
    if (row < 0)
        return;
    // The row index is the interval's number in the model.
    model_.set_chosen_interval(row);
    emit rebuild_requested();
    // The row is set again so the clicked interval stays current even if the rebuild refilled the
    // list.
    arc_noshut_list->setCurrentRow(row);
}

void display_panel::fill_range_controls()
{
    // Bounds are loaded only while the range is unapplied (-1), so an applied range keeps the
    // operator's values.
    if (model_.selection().range_applied != -1)
        return;
    const t5::archive::range_bounds &b = model_.selection().bounds;
    // filling_range_ keeps chang_d from enabling Apply while these setters fire valueChanged,
    // timeChanged and currentIndexChanged.
    filling_range_ = true;
    startdiap_chislo_edit->setValue(b.start_day);
    startdiap_month_combo->setCurrentIndex(b.start_month);
    startdiap_time->setTime(QTime(b.start_hour, b.start_minute));
    enddiap_chislo_edit->setValue(b.end_day);
    enddiap_month_combo->setCurrentIndex(b.end_month);
    enddiap_time->setTime(QTime(b.end_hour, b.end_minute));
    filling_range_ = false;
}

void display_panel::refill_interval_list()
{
    // The list is reloaded when no interval is chosen or the list is empty; a chosen interval with
    // a filled list keeps the list and its selection.
    if (model_.selection().chosen_interval != -1 && arc_noshut_list->count() > 0)
        return;
    const bool blocked = arc_noshut_list->blockSignals(true);
    arc_noshut_list->clear();
    for (const std::string &s : model_.interval_list())
        arc_noshut_list->addItem(QString::fromStdString(s));
    arc_noshut_list->blockSignals(blocked);
}

void display_panel::chang_d()
{
    if (!filling_range_)
        timediap_apply->setEnabled(true);
}

void display_panel::month_comboChange(QComboBox *month, QSpinBox *day)
{
    chang_d();
    const int m = month->currentIndex() + 1;
    // Index 1 gives m = 2, February, capped at 29 days in any year; index 3 gives April and 30, so
    // a day of 31 becomes 30.
    const int last = m == 2 ? 29 : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
    day->setMaximum(last);  // a larger day is lowered to it
}

void display_panel::timediap_applyClick()
{
    // Apply is disabled first, then the controls' values become the model's bounds.
    timediap_apply->setEnabled(false);
    t5::archive::range_bounds b;
    b.start_day = static_cast<uint8_t>(startdiap_chislo_edit->value());
    b.end_day = static_cast<uint8_t>(enddiap_chislo_edit->value());
    // An empty combo's index -1 becomes month 0.
    b.start_month = static_cast<uint8_t>(std::max(0, startdiap_month_combo->currentIndex()));
    b.end_month = static_cast<uint8_t>(std::max(0, enddiap_month_combo->currentIndex()));
    b.start_hour = static_cast<uint8_t>(startdiap_time->time().hour());
    b.start_minute = static_cast<uint8_t>(startdiap_time->time().minute());
    b.end_hour = static_cast<uint8_t>(enddiap_time->time().hour());
    b.end_minute = static_cast<uint8_t>(enddiap_time->time().minute());
    model_.set_range_bounds(b);
    // range_applied 0 marks the bounds applied, so later rebuilds leave the controls alone.
    model_.set_range_applied(0);
    emit rebuild_requested();
}

}  // namespace t5::shell
