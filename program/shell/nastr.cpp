// The settings tab.
#include "nastr.h"

#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "control_table.h"
#include "dialog_service.h"
#include "lang_updaters.h"
#include "stform.h"

namespace t5::shell {

namespace {

using t5::archive::datsel_bits;
using t5::archive::datsel_item;
using t5::archive::datsel_item_count;

// The window's side of the configuration write.
class window_write : public t5::archive::write_ui {
public:
    // Holds only references to the owner, the button, the localization and the link, so it must
    // not outlive them. wdescrs_buttonClick keeps it local to one write.
    window_write(QWidget &owner, QPushButton &button, const t5::lang::localization &loc, const write_link &link)
        : owner_(owner), button_(button), loc_(loc), link_(link)
    {
    }
    bool confirm() override
    {
        // Text 304 with CRLF line ends turned into LF, under caption 305. Only Yes returns true.
        QString question = pool_qtext(loc_, 304);
        question.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return dialog_service::current().message(&owner_, question, pool_qtext(loc_, 305),
                                                 dialog_service::icon::warning,
                                                 dialog_service::yes | dialog_service::no) == dialog_service::yes;
    }
    // Turns the settings write button on or off.
    void enable_write(bool on) override { button_.setEnabled(on); }
    // With no switching callback set, the line counts as switched.
    bool commutate() override { return !link_.commutate || link_.commutate(); }
    // Every message from the write is shown with the error icon.
    void message(int32_t id, std::string_view caption) override
    {
        show_message(&owner_, pool_qtext(loc_, id), box_caption_qtext(loc_, caption), dialog_service::icon::error);
    }
    // The window lives on while the erase runs: painting, the timer that
    // shows the exchange state, the erase window's STOP.
    void pump() override
    {
        // Each call blocks its caller for about 20 ms while events are processed.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QWidget &owner_;
    QPushButton &button_;
    const t5::lang::localization &loc_;
    const write_link &link_;
};

}  // namespace

nastr_panel::nastr_panel(t5::lang::localization &loc, QWidget *parent)
    : QWidget(parent), loc_(loc), config_(loc)
{
    setObjectName(QStringLiteral("nastr_panel"));
    using p = nastr_panel;
    // Each row names a control member and its index in an array, the control's object name, and
    // optionally text ids. controls.label later applies those texts.
    static constexpr control_row<nastr_panel> rows[] = {
        {control<&p::nastr_a_labels, 0>, "nastr_a1_label", 800},
        {control<&p::nastr_a_labels, 1>, "nastr_a2_label", 801},
        {control<&p::nastr_a_labels, 2>, "nastr_a3_label", 802},
        {control<&p::nastr_per_labels, 0>, "nastr_per1_label", 803},
        {control<&p::nastr_per_labels, 1>, "nastr_per2_label", 803},
        {control<&p::nastr_per_labels, 2>, "nastr_per3_label", 803},
        {control<&p::arc_h_eds, 0>, "arc1h_ed"},
        {control<&p::arc_m_eds, 0>, "arc1m_ed"},
        {control<&p::arc_s_eds, 0>, "arc1s_ed"},
        {control<&p::arc_h_eds, 1>, "arc2h_ed"},
        {control<&p::arc_m_eds, 1>, "arc2m_ed"},
        {control<&p::arc_s_eds, 1>, "arc2s_ed"},
        {control<&p::arc_h_eds, 2>, "arc3h_ed"},
        {control<&p::arc_m_eds, 2>, "arc3m_ed"},
        {control<&p::arc_s_eds, 2>, "arc3s_ed"},
        {control<&p::nastr_hr_labels, 0>, "nastr_hr1_label", 804},
        {control<&p::nastr_hr_labels, 1>, "nastr_hr2_label", 804},
        {control<&p::nastr_hr_labels, 2>, "nastr_hr3_label", 804},
        {control<&p::nastr_min_labels, 0>, "nastr_min1_label", 805},
        {control<&p::nastr_min_labels, 1>, "nastr_min2_label", 805},
        {control<&p::nastr_min_labels, 2>, "nastr_min3_label", 805},
        {control<&p::nastr_sec_labels, 0>, "nastr_sec1_label", 806},
        {control<&p::nastr_sec_labels, 1>, "nastr_sec2_label", 806},
        {control<&p::nastr_sec_labels, 2>, "nastr_sec3_label", 806},
        {control<&p::arc_datsels, 0>, "arc1_datsel"},
        {control<&p::arc_datsels, 1>, "arc2_datsel"},
        {control<&p::arc_datsels, 2>, "arc3_datsel"},
        {control<&p::arc_dols, 0>, "arc1dol"},
        {control<&p::arc_dols, 1>, "arc2dol"},
        {control<&p::arc_dols, 2>, "arc3dol"},
        {control<&p::arc_dcaps, 0>, "arc1_dcap"},
        {control<&p::arc_dcaps, 1>, "arc2_dcap"},
        {control<&p::arc_dcaps, 2>, "arc3_dcap"},
        {control<&p::arc_za_labels, 0>, "arc1za_label"},
        {control<&p::arc_za_labels, 1>, "arc2za_label"},
        {control<&p::arc_za_labels, 2>, "arc3za_label"},
        {control<&p::wdescrs_button>, "wdescrs_button", 807, 808},
    };
    const control_table<nastr_panel> controls(*this, rows);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    // Each archive gets one column: title, period, the period spin boxes with their unit labels,
    // the datsel check list, the share scroll bar, its caption and the reach label. Column a sits
    // in grid row 0. n is the 1-based archive number that config_ and the handlers use.
    for (int a = 0; a < t5::archive::config_archives; ++a) {
        const auto k = static_cast<size_t>(a);
        const int n = a + 1;
        auto *column = new QVBoxLayout;
        column->addWidget(nastr_a_labels[k]);
        column->addWidget(nastr_per_labels[k]);
        auto *period = new QHBoxLayout;
        const std::array<std::pair<QSpinBox *, QLabel *>, 3> parts = {
            {{arc_h_eds[k], nastr_hr_labels[k]}, {arc_m_eds[k], nastr_min_labels[k]}, {arc_s_eds[k], nastr_sec_labels[k]}}};
        for (const auto &[spin, unit] : parts) {
            period->addWidget(spin);
            // A unit is never cut short: "seconds" needs all its letters.
            unit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            period->addWidget(unit);
            // Periods change by the arrows only: typed characters are swallowed.
            spin->installEventFilter(this);
            spin->setContextMenuPolicy(Qt::NoContextMenu);
        }
        period->addStretch(1);
        column->addLayout(period);
        // The period ranges and the share range come from the archive library's limits.
        arc_h_eds[k]->setRange(0, t5::archive::max_period_hours);
        arc_m_eds[k]->setRange(0, t5::archive::max_period_minutes);
        arc_s_eds[k]->setRange(0, t5::archive::max_period_seconds);

        QListWidget *list = arc_datsels[k];
        // Each datsel bit gets one unchecked, user-checkable item captioned from the pool.
        for (const t5::archive::datsel_bit &b : datsel_bits()) {
            auto *item = new QListWidgetItem(pool_qtext(loc, b.caption_id), list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        column->addWidget(list);

        arc_dols[k]->setOrientation(Qt::Horizontal);
        arc_dols[k]->setRange(0, t5::archive::share_units);
        column->addWidget(arc_dols[k]);
        column->addWidget(arc_dcaps[k]);
        column->addWidget(arc_za_labels[k]);
        column->addStretch(1);
        grid->addLayout(column, 0, a);

        // A change in any of the three spin boxes resends the whole period.
        for (QSpinBox *spin : {arc_h_eds[k], arc_m_eds[k], arc_s_eds[k]})
            connect(spin, &QSpinBox::valueChanged, this, [this, n] { arc_sChange(n); });
        connect(arc_dols[k], &QScrollBar::valueChanged, this, [this, n] { arc_dolChange(n); });
        // Both the check change and a double click go to arc_datselClick, which reads the item's
        // current check state.
        connect(list, &QListWidget::itemChanged, this,
                [this, n, list](QListWidgetItem *item) { arc_datselClick(n, list->row(item)); });
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, n, list](QListWidgetItem *item) { arc_datselClick(n, list->row(item)); });
    }
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(wdescrs_button);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // An archive's title leads to its period; each field is named by the
    // archive and what it holds.
    for (size_t k = 0; k < nastr_a_labels.size(); ++k)
        nastr_a_labels[k]->setBuddy(arc_h_eds[k]);
    controls.label(loc);
    for (size_t k = 0; k < nastr_a_labels.size(); ++k) {
        // Title ids 800 + k match the title labels' ids in rows. Each period field's name joins
        // the title, 803 and its unit id (804 to 806).
        const int32_t archive = 800 + static_cast<int32_t>(k);
        register_name(loc, arc_h_eds[k], {archive, 803, 804});
        register_name(loc, arc_m_eds[k], {archive, 803, 805});
        register_name(loc, arc_s_eds[k], {archive, 803, 806});
        register_name(loc, arc_datsels[k], {archive});
        register_name(loc, arc_dols[k], {archive});
    }
    // The erase window gets its break function only later, in set_write_link.
    stirform_ = new Tstirform(loc, this);
    connect(wdescrs_button, &QPushButton::clicked, this, &nastr_panel::wdescrs_buttonClick);
    show_config();
}

nastr_panel::~nastr_panel() = default;

void nastr_panel::set_write_link(write_link link)
{
    // The library's break_obmen also becomes the erase window's break.
    link_ = std::move(link);
    stirform_->set_break(link_.calls.break_obmen);
}

bool nastr_panel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key presses that carry text, Delete and Paste are swallowed. Arrow keys carry no text
        // and pass.
        if (!key->text().isEmpty() || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void nastr_panel::show_config()
{
    // showing_ makes the change handlers return at once while this method sets widgets. Without
    // it, each setValue would write back into config_ and call show_config again. The widgets show
    // config_'s values, which may differ from what was entered.
    showing_ = true;
    for (int n = 1; n <= t5::archive::config_archives; ++n) {
        const auto k = static_cast<size_t>(n - 1);
        const t5::archive::archive_controls &c = config_.controls(n);
        arc_h_eds[k]->setValue(c.hours);
        arc_m_eds[k]->setValue(c.minutes);
        arc_s_eds[k]->setValue(c.seconds);
        arc_dols[k]->setValue(c.share);
        for (int i = 0; i < datsel_item_count; ++i)
            arc_datsels[k]->item(i)->setCheckState(c.items[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        arc_dcaps[k]->setText(QString::fromStdString(config_.share_label(n)));
        arc_za_labels[k]->setText(QString::fromStdString(config_.reach_label(n)));
    }
    showing_ = false;
}

void nastr_panel::fill(const std::array<t5_arcdescr, t5::archive::config_archives> &read)
{
    // Called with descriptors 1 to 3 after every successful download or load.
    config_.fill(read);
    show_config();
}

void nastr_panel::relabel()
{
    // setText on a list item fires itemChanged, so showing_ keeps arc_datselClick from running
    // during relabeling. Recomputing then refreshes the share and reach labels in the new
    // language.
    showing_ = true;
    for (QListWidget *list : arc_datsels)
        for (int i = 0; i < datsel_item_count; ++i)
            list->item(i)->setText(pool_qtext(loc_, datsel_bits()[static_cast<size_t>(i)].caption_id));
    showing_ = false;
    config_.recompute_all();
    show_config();
}

void nastr_panel::arc_sChange(int n)
{
    if (showing_)
        return;
    const auto k = static_cast<size_t>(n - 1);
    // The period is passed as three parts; show_config then shows whatever config_ made of them.
    config_.set_period(n, arc_h_eds[k]->value(), arc_m_eds[k]->value(), arc_s_eds[k]->value());
    show_config();
}

void nastr_panel::arc_dolChange(int n)
{
    if (showing_)
        return;
    config_.set_share(n, arc_dols[static_cast<size_t>(n - 1)]->value());
    show_config();
}

void nastr_panel::arc_datselClick(int n, int item)
{
    // Out-of-range rows, such as -1 from a row lookup, are ignored.
    if (showing_ || item < 0 || item >= datsel_item_count)
        return;
    const QListWidgetItem *it = arc_datsels[static_cast<size_t>(n - 1)]->item(item);
    config_.set_item(n, static_cast<datsel_item>(item), it->checkState() == Qt::Checked);
    show_config();
}

void nastr_panel::wdescrs_buttonClick()
{
    // Port and divisor are read through callbacks when the button is pressed, so the current
    // choice in the main window is used.
    if (!link_.calls.erase_arc || !link_.port || !link_.divisor)
        return;  // not connected to a library
    window_write ui(*this, *wdescrs_button, loc_, link_);
    // writing_ is true only during write_configuration, which runs with events processed through
    // pump. The main window asks writing() to learn whether a job runs. write_ended is connected
    // to its close_if_asked.
    writing_ = true;
    t5::archive::write_configuration(link_.calls, config_.working(), link_.port(), link_.divisor(), ui, *stirform_);
    writing_ = false;
    emit write_ended();
}

void nastr_panel::stop_writing()
{
    // Only a write whose erase window is in running mode is stopped, by pressing that window's
    // stop button.
    if (writing_ && stirform_->state().current() == t5::archive::erase_window_state::mode::running)
        stirform_->stopok_buttonClick();
}

}  // namespace t5::shell
