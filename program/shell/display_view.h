// The display panel of the parameters tab: which records of the shown
// archive the views show (the whole archive, a time range, or one interval
// without power cuts), the range controls, the list of intervals and the
// check of clock errors. It changes the archive model's selection and asks
// the window to rebuild the views.
#pragma once

#include <array>

#include <QWidget>

#include "arcshow.h"
#include "lang/strings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace t5::shell {

class display_panel : public QWidget {
    Q_OBJECT
public:
    display_panel(t5::archive::archive_model &model, t5::lang::localization &loc, QWidget *parent = nullptr);

    // The selection can be changed only while the views have records.
    void set_choosable(bool on);
    // After a rebuild of the model: the range controls show the bounds of a
    // range not yet applied, the interval list the intervals.
    void follow_rebuild();
    // The range controls show the parts of the time the records hold.
    void show_record_parts(bool date, bool time);
    // New records are shown whole: the range and interval choices start over.
    void show_whole_archive();
    // Checks "whole archive" without applying it (the caller applies it).
    void check_whole();
    // The month names in the current language, keeping the chosen month.
    void relabel_months();

    // Handlers.
    void arc_selogr_grClick();
    void arc_noshut_listClick();
    void chang_d();
    void month_comboChange(QComboBox *month, QSpinBox *day);
    void timediap_applyClick();

signals:
    // The selection changed: the window rebuilds the views.
    void rebuild_requested();

private:
    void fill_range_controls();
    void refill_interval_list();

    t5::archive::archive_model &model_;
    const t5::lang::localization &loc_;
    bool filling_range_ = false;

    QGroupBox *arc_otobr_box = nullptr, *arc_selogr_gr = nullptr, *arc_timed_sel_gr = nullptr,
              *arc_nshut_sel_gr = nullptr;
    std::array<QRadioButton *, 3> arc_selogr_items {};
    QButtonGroup *arc_selogr_group = nullptr;
    QLabel *startdiap_label = nullptr, *enddiap_label = nullptr;
    QSpinBox *startdiap_chislo_edit = nullptr, *enddiap_chislo_edit = nullptr;
    QComboBox *startdiap_month_combo = nullptr, *enddiap_month_combo = nullptr;
    QTimeEdit *startdiap_time = nullptr, *enddiap_time = nullptr;
    QPushButton *timediap_apply = nullptr;
    QListWidget *arc_noshut_list = nullptr;
    QCheckBox *err_realtime_checkb = nullptr;
};

}  // namespace t5::shell
