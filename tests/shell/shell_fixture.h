// Shared set-up of the window tests: a dialog service that records and
// answers, a private registry, runtime folder and program folder per test,
// a fresh language state, and the program started without its splash.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialog_service.h"
#include "display_view.h"
#include "graph_view.h"
#include "lang/strings.h"
#include "library_table.h"
#include "lorvex_app.h"
#include "mainun.h"
#include "support/sim_process.h"
#include "table_view.h"
#include "text_view.h"

namespace shelltest {

using t5::shell::dialog_service;

struct shown_message {
    QString text;
    QString caption;
    dialog_service::icon kind;
    int buttons;
};

class scripted_dialogs : public dialog_service {
public:
    std::vector<shown_message> messages;
    std::deque<int> answers;               // next answers to messages; then the first offered button
    QString open_answer;                   // file name the open dialog returns
    std::vector<QString> executed;         // object names of windows run modally
    std::function<int(QDialog &)> on_exec;

    int message(QWidget *, const QString &text, const QString &caption, icon kind, int buttons) override
    {
        messages.push_back({text, caption, kind, buttons});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (buttons & ok) ? ok : (buttons & yes) ? yes : cancel;
    }
    QString open_file(QWidget *, const QString &, const QString &, const QString &) override { return open_answer; }
    QString save_file(QWidget *, const QString &, const QString &, const QString &, const QString &,
                      int *chosen) override
    {
        if (chosen)
            *chosen = 1;
        return {};
    }
    // Input boxes: "caption|prompt|initial text" of each; the next answer
    // (none: Cancel).
    std::vector<QString> inputs;
    std::deque<std::optional<QString>> input_answers;
    bool input(QWidget *, const QString &caption, const QString &prompt, QString &value) override
    {
        inputs.push_back(caption + QLatin1Char('|') + prompt + QLatin1Char('|') + value);
        std::optional<QString> a;
        if (!input_answers.empty()) {
            a = input_answers.front();
            input_answers.pop_front();
        }
        if (a)
            value = *a;
        return a.has_value();
    }
    int exec(QDialog &d) override
    {
        executed.push_back(d.objectName());
        return on_exec ? on_exec(d) : 0;
    }
};

inline QString ru(int32_t id) { return QString::fromStdString(t5::lang::pool_text(t5::lang::lorvex_pool(), id, 0)); }
inline QString en(int32_t id) { return QString::fromStdString(t5::lang::pool_text(t5::lang::lorvex_pool(), id, 1)); }

inline void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the event loop until pred holds or the limit passes.
inline bool wait_until(const std::function<bool()> &pred, int limit_ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Every file below a folder (relative paths).
inline std::vector<std::string> files_below(const std::string &dir)
{
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir))
        return out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out.push_back(std::filesystem::relative(e.path(), dir).string());
    return out;
}

// A control of a window by its object name; a missing one fails the test
// (the exception ends the test with the name).
template <typename T>
T *control(const QObject &root, const QString &name)
{
    T *c = root.findChild<T *>(name);
    if (!c)
        throw std::runtime_error("no control named " + name.toStdString());
    return c;
}

// Controls named by a pattern with a number, from first on.
template <typename T, size_t N>
std::array<T *, N> numbered_controls(const QObject &root, const char *pattern, size_t first = 0)
{
    std::array<T *, N> out {};
    for (size_t i = 0; i < N; ++i)
        out[i] = control<T>(root, QString::fromLatin1(pattern).arg(first + i));
    return out;
}

// The main window's controls that the tests drive, found by their object
// names.
struct main_controls {
    explicit main_controls(const QObject &window) : w(window) {}
    const QObject &w;
    template <typename T>
    T *find(const char *name) const
    {
        return control<T>(w, QString::fromLatin1(name));
    }

    // menus and speed buttons
    QAction *file_item = find<QAction>("file_item"), *open_item = find<QAction>("open_item"),
            *saveas_item = find<QAction>("saveas_item"), *ruslang_item = find<QAction>("ruslang_item"),
            *englang_item = find<QAction>("englang_item"), *sod_item = find<QAction>("sod_item"),
            *about_item = find<QAction>("about_item"), *recent_separator = find<QAction>("recent_separator");
    std::array<QAction *, 4> recent_items = numbered_controls<QAction, 4>(w, "item%1", 1);
    QToolButton *speedopen = find<QToolButton>("speedopen"), *speedsaveas = find<QToolButton>("speedsaveas"),
                *speedexit = find<QToolButton>("speedexit");
    QLabel *dataarc_label = find<QLabel>("dataarc_label");
    QComboBox *arcsel_combo = find<QComboBox>("arcsel_combo");
    QTabWidget *pagecontrol1 = find<QTabWidget>("pagecontrol1");
    QWidget *load_page = find<QWidget>("load_page"), *pars_sheet = find<QWidget>("pars_sheet"),
            *table_sheet = find<QWidget>("table_sheet"), *text_sheet = find<QWidget>("text_sheet"),
            *graph_sheet = find<QWidget>("graph_sheet"), *nastr_sheet = find<QWidget>("nastr_sheet");
    // loading tab
    QLabel *port_label = find<QLabel>("port_label"), *sost_label = find<QLabel>("sost_label");
    QComboBox *port_combo = find<QComboBox>("port_combo"), *speed_combo = find<QComboBox>("speed_combo");
    QPushButton *askbutton = find<QPushButton>("askbutton"), *break_button = find<QPushButton>("break_button");
    QLineEdit *state_obmen_edit = find<QLineEdit>("state_obmen_edit");
    QGroupBox *GroupBox_connecttype = find<QGroupBox>("GroupBox_connecttype");
    std::array<QRadioButton *, 3> radio_connecttype = numbered_controls<QRadioButton, 3>(w, "radio_connecttype_%1");
    // parameters tab
    QLabel *par_totv_label = find<QLabel>("par_totv_label");
    QLineEdit *vtot_edit = find<QLineEdit>("vtot_edit"), *dtime_edit = find<QLineEdit>("dtime_edit"),
              *timenar_edit = find<QLineEdit>("timenar_edit"), *zamerid_edit = find<QLineEdit>("zamerid_edit"),
              *sreda_edit = find<QLineEdit>("sreda_edit"), *serial2_edit = find<QLineEdit>("serial2_edit");
    QPushButton *createdir_button = find<QPushButton>("createdir_button");
    // the display panel of the parameters tab
    t5::shell::display_panel *display_view = find<t5::shell::display_panel>("display_panel");
    QGroupBox *arc_otobr_box = find<QGroupBox>("arc_otobr_box"), *arc_timed_sel_gr = find<QGroupBox>("arc_timed_sel_gr"),
              *arc_nshut_sel_gr = find<QGroupBox>("arc_nshut_sel_gr");
    std::array<QRadioButton *, 3> arc_selogr_items = numbered_controls<QRadioButton, 3>(w, "arc_selogr_item_%1");
    QSpinBox *startdiap_chislo_edit = find<QSpinBox>("startdiap_chislo_edit"),
             *enddiap_chislo_edit = find<QSpinBox>("enddiap_chislo_edit");
    QComboBox *startdiap_month_combo = find<QComboBox>("startdiap_month_combo"),
              *enddiap_month_combo = find<QComboBox>("enddiap_month_combo");
    QTimeEdit *startdiap_time = find<QTimeEdit>("startdiap_time"), *enddiap_time = find<QTimeEdit>("enddiap_time");
    QPushButton *timediap_apply = find<QPushButton>("timediap_apply");
    QListWidget *arc_noshut_list = find<QListWidget>("arc_noshut_list");
    QCheckBox *err_realtime_checkb = find<QCheckBox>("err_realtime_checkb");
    // the table, text and graph tabs
    QLabel *serial_label = find<QLabel>("serial_label");
    t5::shell::table_panel *table_view = find<t5::shell::table_panel>("table_panel");
    t5::shell::text_panel *text_view = find<t5::shell::text_panel>("text_panel");
    t5::shell::graph_panel *graph_view = find<t5::shell::graph_panel>("graph_panel");
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_ = dir_.file("registry");
        runtime_ = dir_.file("run");
        program_ = dir_.file("program");
        std::filesystem::create_directories(registry_);
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(program_);
        ::setenv("TOVRA_REGISTRY", registry_.c_str(), 1);
        // Downloads and opened files go into a history of the test's own.
        ::setenv("TOVRA_HISTORY", dir_.file("history.sqlite").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        // lang.ini and vamilors.ini of the user.
        ::setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        config_ = dir_.file("config") + "/tovra";
        std::filesystem::create_directories(config_);
        // Without a settings key the archive folder is the documents folder
        // of the home folder; the text view writes its file there.
        home_ = dir_.file("home");
        std::filesystem::create_directories(home_ + "/Documents");
        ::setenv("HOME", home_.c_str(), 1);
        dialog_service::install(&dialogs_);
        t5::shell::bind_library(lib_, &t5_export_by_ordinal);
        // The settings as the window's own defaults: COM1 (which the tests'
        // simulators sit behind), 600 bit/s, the documents folder.
        make_settings_key("arcdir=" + home_ + "/Documents\nspeed=600\ncomport=COM1\n");
    }

    void TearDown() override
    {
        if (!t5_comwork_finished()) {
            t5_break_obmen();
            wait_until([] { return t5_comwork_finished(); }, 30000);
        }
        app_.reset();
        for (int h = 0; h <= 100; ++h)
            t5_free_data(static_cast<uint8_t>(h));
        t5_set_port_device(0, nullptr);
        t5_change_language(0);
        dialog_service::install(nullptr);
    }

    // Starts the program (no splash) with its lang.ini in the program folder.
    bool start(const QStringList &arguments = {})
    {
        app_ = std::make_unique<t5::shell::lorvex_app>(lib_, loc_);
        t5::shell::start_options o;
        o.program_dir = QString::fromStdString(program_);
        o.arguments = arguments;
        o.splash = false;
        return app_->start(o);
    }
    t5::shell::Tmainform &window() { return app_->main_window(); }
    main_controls controls() { return main_controls(window()); }

    // A simulator on a pseudo-terminal that COM1 leads to.
    void start_sim(std::vector<std::string> args = {})
    {
        sim_ = std::make_unique<testsupport::sim_process>(std::move(args));
        t5_set_port_device(0, sim_->device().c_str());
    }

    // Makes the key of the program's settings with the given lines.
    void make_settings_key(const std::string &lines)
    {
        const std::string dir = registry_ + "/hkey_local_machine/software/tovra/unit_42";
        std::filesystem::create_directories(dir);
        write_file(dir + "/vamilor.reg", lines);
    }
    std::string settings_key_file() const { return registry_ + "/hkey_local_machine/software/tovra/unit_42/vamilor.reg"; }

    testsupport::temp_dir dir_;
    std::string registry_, runtime_, program_, home_, config_;
    scripted_dialogs dialogs_;
    t5::shell::library_table lib_;
    t5::lang::localization loc_ {t5::lang::lorvex_pool()};
    std::unique_ptr<testsupport::sim_process> sim_;
    std::unique_ptr<t5::shell::lorvex_app> app_;
};

}  // namespace shelltest
