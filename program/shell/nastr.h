// The settings tab: period, memory share and data selection of each of the
// three archives of a meter, how far back each archive will reach, and the
// button that writes the configuration into the meter. The widgets mirror
// the archive configuration; every change goes to the configuration first
// and the widgets then show what it made of it.
#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "arcconfig.h"
#include "arcwrite.h"
#include "lang/strings.h"

class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace t5::shell {

class Tstirform;

// What the write takes from the main window at the moment it starts.
struct write_link {
    t5::archive::write_calls calls;
    std::function<uint8_t()> port;        // port index
    std::function<uint16_t()> divisor;    // divisor of the chosen speed
    std::function<bool()> commutate;      // true when no device path is in use or the switching worked
};

class nastr_panel : public QWidget {
    Q_OBJECT
public:
    nastr_panel(t5::lang::localization &loc, QWidget *parent = nullptr);
    ~nastr_panel() override;

    void set_write_link(write_link link);

    t5::archive::archive_config &config() { return config_; }
    Tstirform &erase_window() { return *stirform_; }

    // After a successful download or load: the descriptors read with it.
    void fill(const std::array<t5_arcdescr, t5::archive::config_archives> &read);
    // After a language change: list items, then archives 1..3 recomputed.
    void relabel();

    // Handlers.
    void arc_sChange(int n);
    void arc_dolChange(int n);
    void arc_datselClick(int n, int item);
    void wdescrs_buttonClick();

    // True while a configuration write runs, from its question to its end.
    bool writing() const { return writing_; }
    // Stops a running write as the erase window's STOP does; nothing is
    // written after a stopped erase.
    void stop_writing();

signals:
    // A configuration write has ended, however it ended.
    void write_ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the configuration's controls and labels; the change signals of
    // the moved widgets are held back meanwhile.
    void show_config();

    t5::lang::localization &loc_;
    t5::archive::archive_config config_;
    write_link link_;
    Tstirform *stirform_ = nullptr;
    bool showing_ = false;
    bool writing_ = false;

    std::array<QLabel *, 3> nastr_a_labels {}, nastr_per_labels {}, nastr_hr_labels {}, nastr_min_labels {},
        nastr_sec_labels {};
    std::array<QSpinBox *, 3> arc_h_eds {}, arc_m_eds {}, arc_s_eds {};
    std::array<QScrollBar *, 3> arc_dols {};
    std::array<QLabel *, 3> arc_dcaps {}, arc_za_labels {};
    std::array<QListWidget *, 3> arc_datsels {};
    QPushButton *wdescrs_button = nullptr;
};

}  // namespace t5::shell
